/*
 * Walks a query result held in memory and converts its values the way ADO does. columns_ describes
 * the fields, rows_ holds the cells and position_ is the current row, which field() combines into
 * a Field. Calls that need an open recordset or a current row raise an Error with ADO's number,
 * while the descriptive ones answer with a neutral value. Nothing here goes back to the database,
 * so moving and counting cost no query.
 */
#include "platform/ado/ado.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

namespace platform::ado {
namespace {

// ADO's own errors have their ADO numbers and no SQL state.
[[noreturn]] void raiseAdo(long number, const QString& text) {
    throw Error({ErrorRecord{number, text, {}, 0}});
}

constexpr long kNoCurrentRecord = 3021;
constexpr long kItemNotFound = 3265;
constexpr long kClosed = 3704;

}  // namespace

// The base class is initialised before records_, so the text is built while records still holds
// its content; only then is it moved. A record with state 42S02 and text "no such table" reads
// "[42S02] no such table", one line for each record.
Error::Error(std::vector<ErrorRecord> records)
    : std::runtime_error([&records] {
          QStringList lines;
          for (const auto& r : records) {
              lines << (r.sqlState.isEmpty() ? r.description
                                             : QStringLiteral("[%1] %2").arg(r.sqlState, r.description));
          }
          return lines.join(u'\n').toStdString();
      }()),
      records_(std::move(records)) {}

// The first record speaks for the whole error; without records the answer is empty.
QString Error::description() const {
    return records_.empty() ? QString() : records_.front().description;
}
QString Error::sqlState() const {
    return records_.empty() ? QString() : records_.front().sqlState;
}

// Null and empty text both give an empty string. Dates are written month first: 5 March 2024
// becomes 03/05/2024.
QString Field::toString() const {
    if (value_.isNull()) {
        return {};
    }
    switch (value_.typeId()) {
        case QMetaType::Bool:
            return value_.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::QDate:
            return value_.toDate().toString(QStringLiteral("MM/dd/yyyy"));
        case QMetaType::QTime:
            return value_.toTime().toString(QStringLiteral("HH:mm:ss"));
        case QMetaType::QDateTime:
            return value_.toDateTime().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
        default:
            return value_.toString();
    }
}

qint64 Field::toLongLong() const {
    if (value_.isNull()) {
        return 0;
    }
    if (value_.typeId() == QMetaType::QString) {
        const QString text = value_.toString().trimmed();
        bool ok = false;
        // A whole number is tried first because a double holds only 53 bits: 9007199254740993
        // would come back as 9007199254740992.
        const qint64 whole = text.toLongLong(&ok);
        if (ok) {
            return whole;
        }
        const double d = text.toDouble(&ok);
        // The fraction is cut off, not rounded: "12.9" gives 12 and "-12.9" gives -12. Text that
        // is no number gives 0.
        return ok ? static_cast<qint64>(d) : 0;
    }
    return value_.toLongLong();
}

bool Field::toBool() const {
    if (value_.isNull()) {
        return false;
    }
    if (value_.typeId() == QMetaType::QString) {
        const QString t = value_.toString().trimmed().toLower();
        // Numbers count as well: "-1" is true and "0" is false. Other words, "no" among them, do
        // not parse, give 0 and so are false.
        return t == u"true" || t == u"yes" || t == u"t" || (t.toLongLong() != 0);
    }
    return value_.toBool();
}

bool Recordset::bof() const {
    if (!open_) {
        raiseAdo(kClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    }
    // The moves here never go before the first row, so only an empty result is at its beginning.
    return rows_.empty();
}

bool Recordset::eof() const {
    if (!open_) {
        raiseAdo(kClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    }
    // After the last row position_ equals the row count. An empty result has 0 >= 0, so bof and
    // eof are both true.
    return position_ >= static_cast<long>(rows_.size());
}

void Recordset::moveFirst() {
    if (!open_) {
        raiseAdo(kClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    }
    // Allowed on an empty result, where eof simply stays true.
    position_ = 0;
}

void Recordset::moveNext() {
    // eof() also raises the error for a closed recordset. With three rows the step from position 2
    // to 3 is allowed and reaches the end; the next one raises 3021.
    if (eof()) {
        raiseAdo(kNoCurrentRecord,
                 QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                                "operation requires a current record."));
    }
    ++position_;
}

long Recordset::recordCount() const {
    // -1 tells a closed recordset from an open one without rows, which gives 0.
    return open_ ? static_cast<long>(rows_.size()) : -1;
}

// References handed out by cell() are no longer valid after this.
void Recordset::close() {
    open_ = false;
    columns_.clear();
    rows_.clear();
    position_ = 0;
}

int Recordset::fieldCount() const {
    // Being 0 when closed, this also makes fieldName and fieldType give their empty answers
    // instead of raising.
    return open_ ? static_cast<int>(columns_.size()) : 0;
}

QString Recordset::fieldName(int index) const {
    return index >= 0 && index < fieldCount() ? columns_[index].name : QString();
}

DataType Recordset::fieldType(int index) const {
    return index >= 0 && index < fieldCount() ? columns_[index].type : DataType::Empty;
}

// The full name is tried before the part after the dot, so a column really named "a.b" is found.
// Among equal names the first column wins.
int Recordset::indexOf(const QString& name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    // "Table.Column" finds the column the database named "Column".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        // The rest after the last dot has no dot itself, so this recurses once at most.
        return indexOf(name.mid(dot + 1));
    }
    return -1;
}

bool Recordset::hasField(const QString& name) const {
    return open_ && indexOf(name) >= 0;
}

// Only the row is checked here; the caller must have checked the index.
const QVariant& Recordset::cell(int index) const {
    if (eof()) {
        raiseAdo(kNoCurrentRecord,
                 QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                                "operation requires a current record."));
    }
    return rows_[position_][index];
}

Field Recordset::field(const QString& name) const {
    if (!open_) {
        raiseAdo(kClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    }
    // The name is resolved before the row is looked at, so an unknown name raises 3265 even at the
    // end of the rows.
    const int index = indexOf(name);
    if (index < 0) {
        raiseAdo(kItemNotFound,
                 QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                "ordinal: %1")
                     .arg(name));
    }
    return Field(columns_[index].name, columns_[index].type, cell(index));
}

Field Recordset::field(int index) const {
    if (!open_) {
        raiseAdo(kClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    }
    if (index < 0 || index >= fieldCount()) {
        raiseAdo(kItemNotFound,
                 QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                "ordinal: %1")
                     .arg(index));
    }
    return Field(columns_[index].name, columns_[index].type, cell(index));
}

}  // namespace platform::ado
