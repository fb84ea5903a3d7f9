// Many rows into one table with few statements. Through ODBC most of what one inserted row
// costs is the statement around it: the call through the driver manager, the driver's
// own pass over the text, the database parsing it, a round trip to a server. So:
//  - PostgreSQL: "Insert into T (c, ...) Values (...), (...), ... RETURNING Id", a
//    thousand rows per statement, one round trip each;
//  - SQLite: one prepared insert, executed over arrays of a thousand rows of bound values
//    (parsing a long Values list costs SQLite more than inserting its rows).
#include "platform/ado/ado.h"
#include "platform/ado/handles.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace platform::ado {
namespace {

constexpr long kWrongArguments = 3001;          // ADO's "arguments are of the wrong type ..."
constexpr long kProviderError = -2147467259;    // 0x80004005
constexpr qsizetype kStatementChars = 1 << 18;  // a statement ends after the row that passes this
const QString kSavepoint = QStringLiteral("tarn_insert_rows");

[[noreturn]] void raiseArguments(const QString& detail) {
    throw Error({ErrorRecord{kWrongArguments,
                             QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                            "conflict with one another: ") +
                                 detail,
                             {},
                             0}});
}

// One value as the database is to get it.
struct Scalar {
    enum Shape { Null, Boolean, Integer, Number, Text } shape = Null;
    qint64 integer = 0;  // Boolean (0/1) and Integer
    QString text;        // Number (digits) and Text (as stored)
};

Scalar scalarOf(const QVariant& value) {
    Scalar s;
    if (value.isNull() && value.typeId() != QMetaType::QString) {
        return s;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            s.shape = Scalar::Boolean;
            s.integer = value.toBool() ? 1 : 0;
            return s;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            s.shape = Scalar::Integer;
            s.integer = value.toLongLong();
            return s;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            s.shape = Scalar::Number;
            s.text = QString::number(value.toULongLong());
            return s;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            if (!std::isfinite(d)) {
                raiseArguments(QStringLiteral("a number that is not finite"));
            }
            s.shape = Scalar::Number;
            s.text = QString::number(d, 'g', 17);
            return s;
        }
        case QMetaType::QString:
            s.shape = Scalar::Text;
            s.text = value.toString();
            return s;
        // Dates and times as the dialect translation writes the add-in's literals.
        case QMetaType::QDate:
            s.shape = Scalar::Text;
            s.text = value.toDate().toString(Qt::ISODate);
            return s;
        case QMetaType::QTime:
            s.shape = Scalar::Text;
            s.text = value.toTime().toString(QStringLiteral("HH:mm:ss"));
            return s;
        case QMetaType::QDateTime:
            s.shape = Scalar::Text;
            s.text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return s;
        default:
            raiseArguments(
                QStringLiteral("a value of type %1 has no literal").arg(QString::fromLatin1(value.typeName())));
    }
}

// The literal of one value, as the add-in writes its row-by-row literals once translated:
// texts between apostrophes with each apostrophe doubled (nothing else is escaped:
// PostgreSQL sessions run with standard strings, see connection.cpp), yes/no as
// true/false.
void appendLiteral(QString& out, const QVariant& value) {
    const Scalar s = scalarOf(value);
    switch (s.shape) {
        case Scalar::Null:
            out += u"Null";
            return;
        case Scalar::Boolean:
            out += s.integer ? u"true" : u"false";
            return;
        case Scalar::Integer:
            out += QString::number(s.integer);
            return;
        case Scalar::Number:
            out += s.text;
            return;
        case Scalar::Text: {
            out += u'\'';
            qsizetype copied = 0;
            for (qsizetype q = s.text.indexOf(u'\''); q >= 0; q = s.text.indexOf(u'\'', q + 1)) {
                out += QStringView(s.text).mid(copied, q + 1 - copied);
                out += u'\'';
                copied = q + 1;
            }
            out += QStringView(s.text).mid(copied);
            out += u'\'';
            return;
        }
    }
}

}  // namespace

std::size_t Connection::insertStatement(const QString& table, const QStringList& columns, std::size_t count,
                                        const RowSource& row, std::size_t from, const QString& numberColumn,
                                        std::vector<qint64>& ids, std::vector<QVariant>& values) {
    QString sql;
    sql.reserve(200 * kRowsPerInsert);
    sql += QStringLiteral("Insert into ") + table + QStringLiteral(" (") + columns.join(u',') +
           QStringLiteral(") Values ");
    std::size_t to = from;
    while (to < count && to - from < std::size_t(kRowsPerInsert) && sql.size() < kStatementChars) {
        values.clear();
        row(to, values);
        if (values.size() != static_cast<std::size_t>(columns.size())) {
            raiseArguments(QStringLiteral("row %1 for %2 has %3 values for %4 columns")
                               .arg(to + 1)
                               .arg(table)
                               .arg(values.size())
                               .arg(columns.size()));
        }
        sql += to > from ? QStringLiteral(",(") : QStringLiteral("(");
        for (std::size_t c = 0; c < values.size(); ++c) {
            if (c > 0) {
                sql += u',';
            }
            appendLiteral(sql, values[c]);
        }
        sql += u')';
        ++to;
    }
    const std::size_t n = to - from;
    std::vector<qint64> made;
    made.reserve(n);
    if (dialect() == Dialect::PostgreSQL) {
        Recordset inserted = run(sql + QStringLiteral(" RETURNING Id"), nullptr, false);
        for (; !inserted.eof(); inserted.moveNext()) {
            made.push_back(inserted.field(0).toLongLong());
        }
        // The rows of one insert are numbered in the order of its Values, but RETURNING
        // does not promise to give them back in that order.
        std::sort(made.begin(), made.end());
    } else {
        // The SQLite driver gives no rows back from RETURNING. The rows of one insert get
        // consecutive ids, each one past the largest the table has had (nothing else
        // writes while the transaction holds the database), so the last id tells them
        // all; the numbering update or a count below confirms it.
        run(sql, nullptr, false);
        const qint64 last = run(QStringLiteral("Select last_insert_rowid()"), nullptr, false).field(0).toLongLong();
        for (std::size_t r = 0; r < n; ++r) {
            made.push_back(last - qint64(n) + 1 + qint64(r));
        }
        if (numberColumn.isEmpty() && run(QStringLiteral("Select count(*) from %1 where Id between %2 and %3")
                                              .arg(table)
                                              .arg(made.front())
                                              .arg(made.back()),
                                          nullptr, false)
                                              .field(0)
                                              .toLongLong() != qint64(n)) {
            idsNotTold(table, n, QStringLiteral("they are not consecutive"));
        }
    }
    numberRows(table, numberColumn, made, to - from);
    ids.insert(ids.end(), made.begin(), made.end());
    return to;
}

void Connection::idsNotTold(const QString& table, std::size_t rows, const QString& found) {
    errors_ = {ErrorRecord{
        kProviderError,
        QStringLiteral("The ids of %1 rows inserted into %2 could not be told: %3.").arg(rows).arg(table, found),
        {},
        0}};
    throw Error(errors_);
}

void Connection::numberRows(const QString& table, const QString& numberColumn, const std::vector<qint64>& made,
                            std::size_t rows) {
    if (made.size() != rows) {
        idsNotTold(table, rows, QStringLiteral("%1 ids came back").arg(made.size()));
    }
    if (numberColumn.isEmpty()) {
        return;
    }
    QString where;
    if (made.back() - made.front() + 1 == qint64(rows)) {
        where = QStringLiteral("Id between %1 and %2").arg(made.front()).arg(made.back());
    } else {
        QStringList list;
        list.reserve(static_cast<qsizetype>(made.size()));
        for (const qint64 id : made) {
            list << QString::number(id);
        }
        where = QStringLiteral("Id in (") + list.join(u',') + u')';
    }
    long numbered = -1;
    run(QStringLiteral("Update %1 set %2 = Id where %3").arg(table, numberColumn, where), &numbered, false);
    if (numbered != long(rows)) {
        idsNotTold(table, rows, QStringLiteral("%1 rows numbered").arg(numbered));
    }
}

std::vector<qint64> Connection::insertRows(const QString& table, const QStringList& columns,
                                           const std::vector<std::vector<QVariant>>& rows,
                                           const QString& numberColumn) {
    return insertRows(
        table, columns, rows.size(),
        [&rows](std::size_t index, std::vector<QVariant>& values) { values = rows[index]; }, numberColumn);
}

std::vector<qint64> Connection::insertRows(const QString& table, const QStringList& columns, std::size_t count,
                                           const RowSource& row, const QString& numberColumn) {
    errors_.clear();
    if (columns.isEmpty()) {
        raiseArguments(QStringLiteral("no columns to insert into %1").arg(table));
    }
    if (count == 0) {
        return {};
    }
    // All or nothing: a transaction of our own, or a savepoint inside the caller's.
    const bool own = !inTransaction();
    if (own) {
        beginTrans();
    } else {
        run(QStringLiteral("SAVEPOINT ") + kSavepoint, nullptr, false);
    }
    std::vector<qint64> ids;
    ids.reserve(count);
    try {
        // The databases name the value or constraint a row fails on, not the statement, so
        // a failing row raises the same error here as inserted on its own.
        std::vector<QVariant> values;
        values.reserve(static_cast<std::size_t>(columns.size()));
        for (std::size_t next = 0; next < count;) {
            next = insertStatement(table, columns, count, row, next, numberColumn, ids, values);
        }
    } catch (...) {
        // Whatever went wrong (a refused row, or the caller's row source), the rows of the
        // call go; the first error is the one reported.
        std::vector<ErrorRecord> first;
        try {
            throw;
        } catch (const Error& e) {
            first = e.records();
        } catch (...) {
        }
        try {
            if (own) {
                rollbackTrans();
            } else {
                run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint, nullptr, false);
                run(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint, nullptr, false);
            }
        } catch (const Error&) {
            // The error that made us undo is the one to report.
        }
        errors_ = first;
        throw;
    }
    if (own) {
        commitTrans();
    } else {
        run(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint, nullptr, false);
    }
    return ids;
}

}  // namespace platform::ado
