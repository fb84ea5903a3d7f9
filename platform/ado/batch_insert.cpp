// Many rows into one table with few statements. Through ODBC most of what one inserted row
// costs is the statement around it: the call through the driver manager, the driver's
// own pass over the text, the database parsing it, a round trip to a server. So the rows
// go as literals, many to an "Insert into T (c, ...) Values (...), (...), ..." statement
// ("RETURNING Id" added on PostgreSQL), and one update numbers each statement's rows. The
// SQLite driver compiles a prepared statement with bound values again at every execution,
// so binding would save no parsing there (arrays of values were measured slower than
// literals).
#include "platform/ado/ado.h"
#include "platform/ado/handles.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::ado {
namespace {

constexpr long kWrongArguments = 3001;          // ADO's "arguments are of the wrong type ..."
constexpr long kProviderError = -2147467259;    // 0x80004005
constexpr qsizetype kStatementLength = 1 << 18;  // a statement ends after the row that passes this
const QString kSavepoint = QStringLiteral("tarn_insert_rows");

[[noreturn]] void raiseArguments(const QString& detail) {
    throw Error({ErrorRecord{kWrongArguments,
                             QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in "
                                            "conflict with one another: ") +
                                 detail,
                             {},
                             0}});
}

}  // namespace

// The text of one insert statement, written straight into one buffer that serves every
// statement of the call (no QString per value or per statement): the UTF-8 bytes a driver
// that reads UTF-8 on its narrow calls gets, or UTF-16 for the wide calls. Either is what
// the whole statement written as a QString and converted would give.
class Connection::InsertText {
public:
    explicit InsertText(bool wide) : wide_(wide) {}
    void clear() { used_ = 0; }
    qsizetype size() const { return used_; }  // in characters of the encoding
    QByteArrayView utf8() const { return QByteArrayView(narrow_.constData(), used_); }
    // Valid until the next write.
    QString utf16() const { return QString::fromRawData(wideText_.constData(), used_); }

    // ASCII characters.
    void put(std::string_view ascii) {
        const auto n = qsizetype(ascii.size());
        if (wide_) {
            QChar* out = wideRoom(n);
            for (const char c : ascii) {
                *out++ = QLatin1Char(c);
            }
        } else {
            std::memcpy(narrowRoom(n), ascii.data(), ascii.size());
        }
        used_ += n;
    }
    template <typename Integer>
    void putNumber(Integer value) {
        char digits[24];
        put(std::string_view(digits, std::to_chars(digits, digits + sizeof digits, value).ptr));
    }
    // A text as it stands (the table's and the columns' names).
    void putText(QStringView text) { putText(text, false); }

    // The literal of one value, as the add-in writes its row-by-row literals once
    // translated: texts between apostrophes with each apostrophe doubled (nothing else is
    // escaped: PostgreSQL sessions run with standard strings, see connection.cpp), yes/no
    // as true/false, dates and times as the dialect translation writes them.
    void putLiteral(const QVariant& value) {
        // Texts first: most values are, and a null text is an empty one, not Null.
        const int type = value.typeId();
        if (type == QMetaType::QString) {
            putQuoted(*static_cast<const QString*>(value.constData()));
            return;
        }
        if (value.isNull()) {
            put("Null");
            return;
        }
        switch (type) {
            case QMetaType::Bool:
                put(value.toBool() ? "true" : "false");
                return;
            case QMetaType::Int:
                putNumber(*static_cast<const int*>(value.constData()));
                return;
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                putNumber(value.toLongLong());
                return;
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                putNumber(value.toULongLong());
                return;
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = value.toDouble();
                if (!std::isfinite(d)) {
                    raiseArguments(QStringLiteral("a number that is not finite"));
                }
                putText(QString::number(d, 'g', 17));
                return;
            }
            case QMetaType::QDate:
                putQuoted(value.toDate().toString(Qt::ISODate));
                return;
            case QMetaType::QTime:
                putQuoted(value.toTime().toString(QStringLiteral("HH:mm:ss")));
                return;
            case QMetaType::QDateTime:
                putQuoted(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                return;
            default:
                raiseArguments(
                    QStringLiteral("a value of type %1 has no literal").arg(QString::fromLatin1(value.typeName())));
        }
    }

private:
    // Room for n more characters at the end; a buffer grows by half again at least, so a
    // call with many statements settles on one allocation.
    static qsizetype grown(qsizetype size, qsizetype needed) { return std::max(needed, size + size / 2 + 4096); }
    char* narrowRoom(qsizetype n) {
        if (narrow_.size() - used_ < n) {
            narrow_.resize(grown(narrow_.size(), used_ + n));
        }
        return narrow_.data() + used_;
    }
    QChar* wideRoom(qsizetype n) {
        if (wideText_.size() - used_ < n) {
            wideText_.resize(grown(wideText_.size(), used_ + n));
        }
        return wideText_.data() + used_;
    }

    void putQuoted(QStringView text) {
        put("'");
        putText(text, true);
        put("'");
    }
    void putText(QStringView text, bool doubleApostrophes) {
        if (wide_) {
            QChar* out = wideRoom(2 * text.size());
            for (const QChar c : text) {
                *out++ = c;
                if (c == u'\'' && doubleApostrophes) {
                    *out++ = c;
                }
            }
            used_ = out - wideText_.constData();
            return;
        }
        // At most three bytes for each UTF-16 unit.
        char* out = narrowRoom(3 * text.size());
        const char16_t* p = text.utf16();
        const char16_t* const end = p + text.size();
        while (p < end) {
#if defined(__SSE2__)
            // Most texts are ASCII without apostrophes: eight such characters are copied at
            // once; a group holding any other character goes one by one.
            if (end - p >= 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFF80))),
                                                      _mm_setzero_si128());
                const __m128i apostrophes = _mm_cmpeq_epi16(units, _mm_set1_epi16(short(u'\'')));
                if (_mm_movemask_epi8(_mm_andnot_si128(apostrophes, ascii)) == 0xFFFF) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
                    p += 8;
                    out += 8;
                    continue;
                }
            }
            const char16_t* const stop = std::min(p + 8, end);
#else
            const char16_t* const stop = end;
#endif
            while (p < stop) {
                out = putCharacter(out, p, end, doubleApostrophes);
            }
        }
        used_ = out - narrow_.constData();
    }

    // The UTF-8 of the character at p (moved past it), replacing half of a character on
    // its own by "?" as QString::toUtf8 does.
    static char* putCharacter(char* out, const char16_t*& p, const char16_t* end, bool doubleApostrophes) {
        const char16_t c = *p++;
        if (c < 0x80) {
            *out++ = char(c);
            if (c == u'\'' && doubleApostrophes) {
                *out++ = '\'';
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = '?';
        }
        return out;
    }

    bool wide_;
    qsizetype used_ = 0;
    QByteArray narrow_;
    QString wideText_;
};

// Runs one statement that gives no rows, its text already the UTF-8 that a driver taking
// UTF-8 on its narrow calls reads (see handles.h), handed over as it stands.
void Connection::runUtf8(QByteArrayView sql) {
    errors_.clear();
    if (h_->exec == SQL_NULL_HSTMT && !succeeded(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &h_->exec))) {
        h_->exec = SQL_NULL_HSTMT;
        raise(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("No statement could be allocated."));
    }
    const SQLRETURN rc = SQLExecDirect(h_->exec, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.data())),
                                       static_cast<SQLINTEGER>(sql.size()));
    if (rc != SQL_NO_DATA && !succeeded(rc)) {
        try {
            raise(SQL_HANDLE_STMT, h_->exec, QStringLiteral("The statement failed: %1").arg(QString::fromUtf8(sql)));
        } catch (...) {
            SQLFreeStmt(h_->exec, SQL_CLOSE);
            throw;
        }
    }
    SQLFreeStmt(h_->exec, SQL_CLOSE);
}

std::size_t Connection::insertStatement(InsertText& sql, const QString& table, const QStringList& columns,
                                        std::size_t count, const RowSource& row, std::size_t from,
                                        const QString& numberColumn, std::vector<qint64>& ids,
                                        std::vector<QVariant>& values) {
    sql.clear();
    sql.put("Insert into ");
    sql.putText(table);
    sql.put(" (");
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            sql.put(",");
        }
        sql.putText(columns[c]);
    }
    sql.put(") Values ");
    std::size_t to = from;
    while (to < count && to - from < std::size_t(kRowsPerInsert) && sql.size() < kStatementLength) {
        values.clear();
        row(to, values);
        if (values.size() != static_cast<std::size_t>(columns.size())) {
            raiseArguments(QStringLiteral("row %1 for %2 has %3 values for %4 columns")
                               .arg(to + 1)
                               .arg(table)
                               .arg(values.size())
                               .arg(columns.size()));
        }
        sql.put(to > from ? ",(" : "(");
        for (std::size_t c = 0; c < values.size(); ++c) {
            if (c > 0) {
                sql.put(",");
            }
            sql.putLiteral(values[c]);
        }
        sql.put(")");
        ++to;
    }
    const std::size_t n = to - from;
    std::vector<qint64> made;
    made.reserve(n);
    if (dialect() == Dialect::PostgreSQL) {
        // psqlODBC takes statements on its wide calls (see connection.cpp).
        sql.put(" RETURNING Id");
        Recordset inserted = run(sql.utf16(), nullptr, false);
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
        if (h_->utf8) {
            runUtf8(sql.utf8());
        } else {
            run(sql.utf16(), nullptr, false);  // a driver of no known dialect takes the wide calls
        }
        const qint64 last = lastInsertId();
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
        InsertText sql(!h_->utf8);
        std::vector<QVariant> values;
        values.reserve(static_cast<std::size_t>(columns.size()));
        for (std::size_t next = 0; next < count;) {
            next = insertStatement(sql, table, columns, count, row, next, numberColumn, ids, values);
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
