/*
 * Runs SQL over ODBC behind an ADO-like interface and turns driver values into Qt types. Opening a
 * connection allocates the handles, connects, and picks the SQL dialect and text encoding from the
 * database's reported name. Statements then go through one routine, which either collects the rows
 * into a Recordset or hands them one by one to a callback through a RowReader. Both ways fetch
 * column data with SQLGetData and share the connection's single statement handle, so one statement
 * has to finish before the next begins. Failures are gathered from ODBC diagnostics, kept in
 * errors_ and thrown as Error.
 */
#include "platform/ado/ado.h"
#include "platform/ado/data_sources.h"
#include "platform/ado/handles.h"

#include <sql.h>
#include <sqlext.h>

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QTime>
#include <optional>

namespace platform::ado {
namespace {

constexpr long kProviderError = -2147467259;  // 0x80004005, how ADO numbers driver errors
// The error number reported when a call needs an open connection and there is none.
constexpr long kClosed = 3704;

// wide, sqlw, fromWide and readText cast between the two types without converting, so a driver
// manager built with 4-byte wide characters would have its texts misread.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16 wide characters");

// Gives a copy that owns its characters. Callers keep it in a local variable so that the pointer
// sqlw takes from it lives through the ODBC call.
std::u16string wide(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}
// ODBC declares its input texts as non-const, hence the mutable reference. The pointer holds until
// the string is changed or destroyed.
SQLWCHAR* sqlw(std::u16string& s) {
    return reinterpret_cast<SQLWCHAR*>(s.data());
}
// The length counts UTF-16 units, not bytes; a caller holding a byte count from ODBC has to halve
// it first.
QString fromWide(const SQLWCHAR* s, qsizetype chars) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), chars);
}

// Collects the diagnostic records of a handle, in the driver's order. ODBC keeps them only until
// the next call on that handle, so this has to run before any cleanup that uses or frees it. A
// null handle gives an empty list, which raise replaces with its own text.
std::vector<ErrorRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<ErrorRecord> records;
    if (handle == SQL_NULL_HANDLE) {
        return records;
    }
    // Record numbers start at 1, and the first call that does not succeed marks the end of the
    // list.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message,
                                            static_cast<SQLSMALLINT>(std::size(message)), &length);
        if (!succeeded(rc)) {
            break;
        }
        // For a message that was cut, ODBC reports the full length, not what it stored: a text of
        // 3000 characters leaves 2047 in the buffer, and reading 3000 would run past its end.
        const qsizetype chars = std::min<qsizetype>(length, static_cast<qsizetype>(std::size(message)) - 1);
        records.push_back(ErrorRecord{kProviderError, fromWide(message, chars).trimmed(), fromWide(state, 5), native});
    }
    return records;
}

// Chooses the type that later decides how readValue fetches the column. Dates, times and
// timestamps, in both the ODBC 2 and ODBC 3 codes, share DBTimeStamp and are told apart by their
// text in parseDateText. A type not listed becomes VarWChar and is read as text.
DataType adoType(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            return DataType::LongVarWChar;
        case SQL_BIT:
            return DataType::Boolean;
        case SQL_TINYINT:
            return DataType::TinyInt;
        case SQL_SMALLINT:
            return DataType::SmallInt;
        case SQL_INTEGER:
            return DataType::Integer;
        case SQL_BIGINT:
            return DataType::BigInt;
        case SQL_REAL:
            return DataType::Single;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return DataType::Double;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return DataType::Numeric;
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
            return DataType::DBTimeStamp;
        case SQL_BINARY:
        case SQL_VARBINARY:
            return DataType::VarBinary;
        case SQL_LONGVARBINARY:
            return DataType::LongVarBinary;
        default:
            return DataType::VarWChar;
    }
}

// One call of SQLGetData: what it gave (the indicator set), or what stops the reading.
enum class Piece { Null, Last, More, NoData };
Piece getPiece(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT type, void* buffer, SQLLEN size, SQLLEN& indicator) {
    // Reset first, so that a call which leaves the indicator alone is not judged by an earlier
    // value.
    indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt, column, type, buffer, size, &indicator);
    if (rc == SQL_NO_DATA) {
        return Piece::NoData;
    }
    if (!succeeded(rc)) {
        throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
    }
    if (indicator == SQL_NULL_DATA) {
        return Piece::Null;
    }
    // A piece that did not fit comes back as SQL_SUCCESS_WITH_INFO, so any success other than
    // plain SQL_SUCCESS means that another call is needed.
    return rc == SQL_SUCCESS ? Piece::Last : Piece::More;
}

// Calls SQLGetData until the driver has given all of a column, handing each piece to
// `take(bytes, last)`. A piece fills `room` bytes of the buffer (its size less any
// terminator) when more follows. Returns false for Null.
template <typename Take>
bool readPieces(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT type, void* buffer, SQLLEN size, qsizetype room,
                Take take) {
    for (;;) {
        SQLLEN indicator = 0;
        const Piece piece = getPiece(stmt, column, type, buffer, size, indicator);
        // The earlier pieces already held everything, so the value is complete and counts as
        // present, not as Null.
        if (piece == Piece::NoData) {
            return true;
        }
        if (piece == Piece::Null) {
            return false;
        }
        const bool last = piece == Piece::Last;
        // The indicator tells what was left before this call, not what was stored. With room for
        // 8192 bytes, a value of 10000 reports 10000 first, so 8192 are taken; the second call
        // reports 1808 and those are the last. SQL_NO_TOTAL is negative and must not be used as a
        // length; it stands for a full piece.
        take((indicator == SQL_NO_TOTAL || indicator > room) ? room : static_cast<qsizetype>(indicator), last);
        if (last) {
            return true;
        }
    }
}

// Reads a binary column whole. Returns false for Null.
bool readBinary(SQLHSTMT stmt, SQLUSMALLINT column, QByteArray& out) {
    char buffer[8192];
    out.clear();
    return readPieces(stmt, column, SQL_C_BINARY, buffer, sizeof buffer, sizeof buffer,
                      [&](qsizetype bytes, bool) { out.append(buffer, bytes); });
}

// Reads a text column in pieces straight into a QString. Returns false for Null.
bool readText(SQLHSTMT stmt, SQLUSMALLINT column, QString& out) {
    SQLWCHAR buffer[2048];
    constexpr qsizetype room = static_cast<qsizetype>(sizeof buffer - sizeof(SQLWCHAR));  // less the terminator
    out.clear();
    // Lengths arrive in bytes even for wide text, so they are halved to count QChars. A full piece
    // is 4094 bytes, or 2047 characters.
    return readPieces(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, room,
                      [&](qsizetype bytes, bool) { out.append(reinterpret_cast<const QChar*>(buffer), bytes / 2); });
}

// A text the driver gave as UTF-8. A leading U+FEFF is part of the text (QString::fromUtf8
// would drop it as a byte order mark); bytes that are not UTF-8 become U+FFFD.
QString decodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

// The same for a driver that speaks UTF-8 on its narrow calls.
bool readUtf8Text(SQLHSTMT stmt, SQLUSMALLINT column, QString& out) {
    char buffer[8192];
    QByteArray pieces;
    bool decoded = false;
    const bool present =
        readPieces(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, sizeof buffer - 1, [&](qsizetype bytes, bool last) {
            if (last && pieces.isEmpty()) {
                out = decodeUtf8(QByteArrayView(buffer, bytes));  // the usual case: all of it in one piece
                decoded = true;
                return;
            }
            // A character may be split between pieces: decode once all bytes are in.
            pieces.append(buffer, bytes);
        });
    // Reached when the text took several pieces, or when the driver ended with NoData and no piece
    // was marked as last.
    if (present && !decoded) {
        out = decodeUtf8(pieces);
    }
    return present;
}

// Turns date or time text into the narrowest fitting value: "14:30:00" gives a QTime, "2024-03-05"
// a QDate, "2024-03-05 14:30:00.250" a QDateTime without the fraction. Blank text gives an invalid
// QVariant, and text that does not parse comes back trimmed as a string, so no content is lost to
// a failed parse.
QVariant parseDateText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return QVariant();
    }
    // This test has to come before the one for dates: "14:30:00.5" is also 10 characters long and
    // would otherwise be tried as a date. The size is checked first so that t[2] exists.
    if (t.size() <= 8 || (t.size() > 8 && t[2] == u':')) {
        const QTime time = QTime::fromString(t.left(8), Qt::ISODate);
        return time.isValid() ? QVariant(time) : QVariant(t);
    }
    if (t.size() == 10) {
        const QDate date = QDate::fromString(t, Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant(t);
    }
    // The first 19 characters cover the date and time to the second. The form with a space is
    // tried first, then the ISO form with a T.
    QDateTime dt = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        dt = QDateTime::fromString(t.left(19), Qt::ISODate);
    }
    // A timestamp at midnight is handed over as a plain date, so "2024-03-05 00:00:00" yields a
    // QDate. Callers therefore can't expect a QDateTime for every value of a timestamp column.
    if (dt.isValid() && dt.time() == QTime(0, 0)) {
        return dt.date();
    }
    return dt.isValid() ? QVariant(dt) : QVariant(t);
}

// Fetches one column of the current row, with `column` counted from 1 as ODBC does. Null becomes
// an invalid QVariant in every branch, and a failed read throws Error with the statement's
// diagnostics. The type groups here must agree with isInteger and isText, which RowReader uses to
// choose its shortcuts.
QVariant readValue(SQLHSTMT stmt, SQLUSMALLINT column, DataType type, bool utf8) {
    SQLLEN indicator = 0;
    switch (type) {
        case DataType::Boolean:
        case DataType::TinyInt:
        case DataType::SmallInt:
        case DataType::Integer:
        case DataType::BigInt: {
            // All whole-number types are fetched as 64 bits and narrowed afterwards, so a single
            // call serves them all. Boolean becomes a bool, BigInt keeps 64 bits and the others
            // become 32-bit values.
            SQLBIGINT v = 0;
            const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_SBIGINT, &v, 0, &indicator);
            if (!succeeded(rc)) {
                throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
            }
            if (indicator == SQL_NULL_DATA) {
                return QVariant();
            }
            if (type == DataType::Boolean) {
                return QVariant(v != 0);
            }
            if (type == DataType::BigInt) {
                return QVariant(static_cast<qint64>(v));
            }
            return QVariant(static_cast<qint32>(v));
        }
        case DataType::Single:
        case DataType::Double:
        case DataType::Numeric: {
            // NUMERIC and DECIMAL travel as double too, so they carry the precision of a double,
            // about 15 significant decimal digits.
            double v = 0;
            const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_DOUBLE, &v, 0, &indicator);
            if (!succeeded(rc)) {
                throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
            }
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case DataType::VarBinary:
        case DataType::LongVarBinary: {
            QByteArray bytes;
            return readBinary(stmt, column, bytes) ? QVariant(bytes) : QVariant();
        }
        default: {
            QString text;
            if (!(utf8 ? readUtf8Text(stmt, column, text) : readText(stmt, column, text))) {
                return QVariant();
            }
            return type == DataType::DBTimeStamp ? parseDateText(text) : QVariant(text);
        }
    }
}

// Lists the types that readValue fetches as SQL_C_SBIGINT, Boolean included. RowReader::integer
// reads these directly and sends the rest through value.
bool isInteger(DataType type) {
    switch (type) {
        case DataType::Boolean:
        case DataType::TinyInt:
        case DataType::SmallInt:
        case DataType::Integer:
        case DataType::BigInt:
            return true;
        default:
            return false;
    }
}

// What readValue reads as text and keeps as text (not a date, number or bytes).
bool isText(DataType type) {
    if (isInteger(type)) {
        return false;
    }
    switch (type) {
        case DataType::Single:
        case DataType::Double:
        case DataType::Numeric:
        case DataType::VarBinary:
        case DataType::LongVarBinary:
        case DataType::DBTimeStamp:
            return false;
        // Matches the default branch of readValue: a type not named above is text. A new DataType
        // with its own branch there also needs a case here.
        default:
            return true;
    }
}

}  // namespace

// Guards the accessors that index types_ directly. Indexes count from 0 here, while ODBC columns
// count from 1, hence the index + 1 in the calls to SQLGetData.
void RowReader::check(int index) const {
    if (index < 0 || index >= columnCount()) {
        throw Error({ErrorRecord{3265,
                                 QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                                "name or ordinal: %1")
                                     .arg(index),
                                 {},
                                 0}});
    }
}

// Unlike the reading methods, this answers an index out of range with Empty instead of throwing.
DataType RowReader::columnType(int index) const {
    return index >= 0 && index < columnCount() ? types_[static_cast<std::size_t>(index)] : DataType::Empty;
}

// Reads straight from the driver's current row; nothing is cached. ODBC guarantees SQLGetData only
// for columns taken in ascending order, each read once, unless the driver declares more, so a row
// callback should read from left to right.
QVariant RowReader::value(int index) const {
    check(index);
    return readValue(statement_, static_cast<SQLUSMALLINT>(index + 1), types_[static_cast<std::size_t>(index)], utf8_);
}

// Returns false for Null, so that a stored 0 can be told from a missing value. Integer columns
// skip the QVariant; other types go through value and are converted by Field.
bool RowReader::integer(int index, qint64& out) const {
    check(index);
    const DataType type = types_[static_cast<std::size_t>(index)];
    out = 0;
    if (!isInteger(type)) {
        const QVariant v = value(index);
        out = Field(QString(), type, v).toLongLong();
        return !v.isNull();
    }
    SQLBIGINT v = 0;
    SQLLEN indicator = 0;
    if (!succeeded(SQLGetData(statement_, static_cast<SQLUSMALLINT>(index + 1), SQL_C_SBIGINT, &v, 0, &indicator))) {
        throw Error(diagnostics(SQL_HANDLE_STMT, statement_));
    }
    if (indicator == SQL_NULL_DATA) {
        return false;
    }
    // As readValue keeps them: yes/no as 0 or 1, the shorter integers as 32 bits.
    out = type == DataType::Boolean  ? (v != 0)
          : type == DataType::BigInt ? static_cast<qint64>(v)
                                     : static_cast<qint32>(v);
    return true;
}

// Delivers the text in one of two places: a UTF-8 driver's text columns set `utf8`, everything
// else fills `chars`. The view points into buffer_, which the next such read overwrites, so a
// caller that needs the bytes longer must copy them. Returns false for Null.
bool RowReader::text(int index, QByteArrayView& utf8, QString& chars) const {
    check(index);
    const DataType type = types_[static_cast<std::size_t>(index)];
    utf8 = QByteArrayView();
    if (!chars.isEmpty()) {
        chars.resize(0);
    }
    const auto column = static_cast<SQLUSMALLINT>(index + 1);
    if (!isText(type)) {
        const QVariant v = value(index);
        chars = v.toString();
        return !v.isNull();
    }
    if (!utf8_) {
        return readText(statement_, column, chars);
    }
    // Into the reader's buffer; a longer text makes it grow and the rest is read behind
    // what came.
    if (buffer_.size() < 256) {
        buffer_.resize(256);
    }
    std::size_t have = 0;
    for (;;) {
        // Each round writes behind the bytes already held, over the terminator of the previous
        // piece. A text of 300 bytes in a buffer of 256 gives 255 first, then the buffer grows to
        // 301 and the last 45 fit with their terminator.
        const std::size_t room = buffer_.size() - have;  // with the terminator the driver adds
        SQLLEN indicator = 0;
        const Piece piece =
            getPiece(statement_, column, SQL_C_CHAR, buffer_.data() + have, static_cast<SQLLEN>(room), indicator);
        if (piece == Piece::NoData) {
            break;
        }
        if (piece == Piece::Null) {
            return false;
        }
        if (piece == Piece::Last) {
            have += indicator == SQL_NO_TOTAL ? room - 1
                                              : std::min<std::size_t>(static_cast<std::size_t>(indicator), room - 1);
            break;
        }
        // Cut short: the piece filled the room less its terminator.
        have += room - 1;
        // When the driver knows what was left, the buffer grows by exactly the remainder;
        // otherwise by 8192 bytes at a time. The minimum of 1 makes sure that the next call has
        // room for at least one byte besides the terminator.
        const std::size_t rest = indicator == SQL_NO_TOTAL
                                     ? 8192
                                     : std::max<std::size_t>(static_cast<std::size_t>(indicator) - (room - 1), 1);
        buffer_.resize(have + rest + 1);
    }
    utf8 = QByteArrayView(buffer_.data(), static_cast<qsizetype>(have));
    return true;
}

// Closes the cursor of the connection's statement handle when it goes out of scope, so
// the handle is ready for the next statement whatever happened to this one.
struct Statement {
    // Borrowed from the connection. SQL_CLOSE drops the open cursor and its unread rows but keeps
    // the handle allocated for reuse.
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~Statement() {
        if (h != SQL_NULL_HSTMT) {
            SQLFreeStmt(h, SQL_CLOSE);
        }
    }
};

Connection::Connection() : h_(std::make_unique<Handles>()) {}
// Defined where Handles is a complete type, which unique_ptr needs in order to delete it.
Connection::~Connection() = default;

// Records the failure in errors_ and throws; it does not return. The handle must still be alive,
// because its diagnostics are read here. `what` is used only when the driver supplied no record.
void Connection::raise(short handleType, void* handle, const QString& what) {
    errors_ = diagnostics(handleType, handle);
    if (errors_.empty()) {
        errors_.push_back(ErrorRecord{kProviderError, what, {}, 0});
    }
    throw Error(errors_);
}

// Drops any earlier connection, then builds the environment, the connection and the session
// settings in that order. A failure along the way releases what was allocated before the Error
// leaves.
void Connection::open(const QString& connectionString) {
    close();
    errors_.clear();
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env))) {
        h_->env = SQL_NULL_HENV;
        raise(SQL_HANDLE_ENV, nullptr, QStringLiteral("The ODBC environment could not be allocated."));
    }
    // ODBC wants the version declared before a connection is allocated from the environment;
    // without it the next allocation is refused.
    SQLSetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc))) {
        h_->dbc = SQL_NULL_HDBC;
        const auto env = h_->env;
        // raise reads the diagnostics from the environment, so the release has to wait until it
        // has thrown.
        try {
            raise(SQL_HANDLE_ENV, env, QStringLiteral("The ODBC connection could not be allocated."));
        } catch (...) {
            h_->release();
            throw;
        }
    }
    // psqlODBC hands booleans over as characters unless told otherwise; other drivers
    // ignore the keyword.
    QString full = connectionString.trimmed();
    // "DSN=shop" becomes "DSN=shop;BoolsAsChar=0;". An empty string gets no separator, so the
    // result does not begin with a lone semicolon.
    if (!full.isEmpty() && !full.endsWith(u';')) {
        full += u';';
    }
    full += QStringLiteral("BoolsAsChar=0;");
    auto text = wide(full);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(h_->dbc, nullptr, sqlw(text), static_cast<SQLSMALLINT>(text.size()), out,
                                           static_cast<SQLSMALLINT>(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc)) {
        // Taken before the release, because the records disappear with the handle.
        errors_ = diagnostics(SQL_HANDLE_DBC, h_->dbc);
        h_->release();
        // Drivers often say little ("connect failed", "Data source name not found"): the
        // first record names what was opened and the cause found, then the driver's words.
        QString text = QStringLiteral("Could not open %1").arg(describeConnection(connectionString));
        if (const QString problem = connectionProblem(connectionString); !problem.isEmpty()) {
            text += QStringLiteral(": ") + problem;
        }
        text += u'.';
        if (errors_.empty()) {
            errors_.push_back(ErrorRecord{kProviderError, text, {}, 0});
        } else {
            errors_.front().description = text + QStringLiteral(" The driver says: ") + errors_.front().description;
        }
        throw Error(errors_);
    }
    // Set before the dialect is settled, because requireStandardStrings runs statements and run
    // refuses to work while this is false.
    h_->connected = true;
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    SQLGetInfoW(h_->dbc, SQL_DBMS_NAME, name, sizeof name, &nameLength);
    // SQLGetInfoW reports bytes, so the length is halved. If the call fails, the length stays 0,
    // the name is empty and the dialect ends up Unknown.
    const QString dbms = fromWide(name, std::min<qsizetype>(nameLength / 2, 255));
    h_->utf8 = false;
    if (dbms.contains(u"sqlite", Qt::CaseInsensitive)) {
        h_->dialect = Dialect::SQLite;
        h_->utf8 = true;
    } else if (dbms.contains(u"postgres", Qt::CaseInsensitive)) {
        // The dialect has to be in place before the call below, since run passes it to
        // translateSql.
        h_->dialect = Dialect::PostgreSQL;
        requireStandardStrings(connectionString);
    } else {
        h_->dialect = Dialect::Unknown;
    }
}

// Texts reach SQL as literals with doubled apostrophes. A PostgreSQL server whose
// administrator turned standard_conforming_strings off would read a backslash in them as
// an escape, and "x\'); Delete ..." would end the literal early and run the rest. So
// every session sets it on, and a session where it did not take is refused.
void Connection::requireStandardStrings(const QString& connectionString) {
    QString setting;
    try {
        execute(QStringLiteral("SET standard_conforming_strings = on"));
        Recordset shown = execute(QStringLiteral("SHOW standard_conforming_strings"));
        if (!shown.eof()) {
            setting = shown.field(0).toString();
        }
    } catch (const Error&) {
        // Reported below with the setting as unknown.
    }
    // Reading the setting back is what counts: an error in either statement leaves it empty, which
    // is refused just like "off".
    if (setting.compare(u"on", Qt::CaseInsensitive) == 0) {
        return;
    }
    // The failed attempts may have left their own records here; the refusal replaces them.
    errors_.clear();
    errors_.push_back(ErrorRecord{
        kProviderError,
        QStringLiteral("The PostgreSQL server of %1 does not accept standard_conforming_strings = on (it is %2), so "
                       "texts could not be passed to it safely; the connection was closed.")
            .arg(describeConnection(connectionString), setting.isEmpty() ? QStringLiteral("unknown") : setting),
        {},
        0});
    h_->release();
    throw Error(errors_);
}

void Connection::close() {
    h_->release();
}

int Connection::state() const {
    return h_->connected ? StateOpen : StateClosed;
}

Dialect Connection::dialect() const {
    return h_->dialect;
}

// Reads the whole result into memory before returning, so the Recordset does not depend on the
// statement handle. The last parameter is ignored.
Recordset Connection::execute(const QString& sql, long* recordsAffected, int) {
    return run(sql, recordsAffected, true);
}

bool Connection::inTransaction() const {
    return h_->inTransaction;
}

// Passes the rows on as they are fetched instead of storing them. The RowReader is valid only
// during the callback, and the callback must not run another statement on this connection: it
// would use the same handle while the cursor is still open.
void Connection::readRows(const QString& sql, const std::function<void(RowReader&)>& row) {
    run(sql, nullptr, true, &row);
}

// The common path of execute and readRows: check, translate, execute, describe the columns, fetch.
// With `each` set, the returned Recordset has columns but no rows.
Recordset Connection::run(const QString& sql, long* recordsAffected, bool translate,
                          const std::function<void(RowReader&)>* each) {
    errors_.clear();
    if (!h_->connected) {
        errors_.push_back(
            ErrorRecord{kClosed, QStringLiteral("Operation is not allowed when the object is closed."), {}, 0});
        throw Error(errors_);
    }
    // One statement handle serves every execute: each reads its rows in full before it
    // returns, and allocating a handle costs about as much as running a short statement.
    if (h_->exec == SQL_NULL_HSTMT && !succeeded(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &h_->exec))) {
        h_->exec = SQL_NULL_HSTMT;
        raise(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("No statement could be allocated."));
    }
    // Created before execution, so the cursor is closed on every way out, exceptions included.
    Statement stmt{h_->exec};
    const QString translated = translate ? translateSql(sql, h_->dialect) : sql;
    SQLRETURN rc = SQL_ERROR;
    if (h_->utf8) {
        QByteArray text = translated.toUtf8();
        rc = SQLExecDirect(stmt.h, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    } else {
        auto text = wide(translated);
        rc = SQLExecDirectW(stmt.h, sqlw(text), static_cast<SQLINTEGER>(text.size()));
    }
    // SQL_NO_DATA is no error here: ODBC returns it for an update or delete that matched no row.
    if (rc != SQL_NO_DATA && !succeeded(rc)) {
        raise(SQL_HANDLE_STMT, stmt.h, QStringLiteral("The statement failed: %1").arg(sql));
    }
    Recordset result;
    SQLSMALLINT columns = 0;
    if (rc != SQL_NO_DATA) {
        SQLNumResultCols(stmt.h, &columns);
    }
    // No columns means that the statement was not a query. The count is 0 for SQL_NO_DATA and -1
    // when the driver can't tell, and the Recordset is returned without being marked open.
    if (columns == 0) {
        if (recordsAffected) {
            SQLLEN count = -1;
            if (rc == SQL_NO_DATA) {
                count = 0;
            } else if (!succeeded(SQLRowCount(stmt.h, &count))) {
                count = -1;
            }
            *recordsAffected = static_cast<long>(count);
        }
        return result;
    }
    try {
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            SQLWCHAR name[256] = {};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!succeeded(SQLDescribeColW(stmt.h, c, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLength,
                                           &type, &size, &digits, &nullable))) {
                raise(SQL_HANDLE_STMT, stmt.h, QStringLiteral("The columns of the result could not be read."));
            }
            // This length is in characters, unlike the one from SQLGetInfoW, and may exceed the
            // buffer for a long name, so it is capped at 255.
            result.columns_.push_back(
                Recordset::Column{fromWide(name, std::min<qsizetype>(nameLength, 255)), adoType(type)});
        }
        std::optional<RowReader> reader;
        if (each) {
            std::vector<DataType> types;
            for (const Recordset::Column& c : result.columns_) {
                types.push_back(c.type);
            }
            // One reader serves all rows, so a text buffer that grew for one row is reused for the
            // next.
            reader.emplace(RowReader(stmt.h, std::move(types), h_->utf8));
        }
        for (;;) {
            const SQLRETURN fetched = SQLFetch(stmt.h);
            if (fetched == SQL_NO_DATA) {
                break;
            }
            if (!succeeded(fetched)) {
                raise(SQL_HANDLE_STMT, stmt.h, QStringLiteral("The rows of the result could not be read."));
            }
            if (reader) {
                (*each)(*reader);
                continue;
            }
            std::vector<QVariant> row;
            row.reserve(columns);
            // Goes from left to right, the order SQLGetData can be relied on to support. `c`
            // counts from 1 for ODBC and columns_ from 0.
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                row.push_back(readValue(stmt.h, c, result.columns_[c - 1].type, h_->utf8));
            }
            result.rows_.push_back(std::move(row));
        }
    } catch (const Error& e) {
        // readValue, the RowReader and the callback can throw without touching errors_, so the
        // records are copied here to keep it in step with the exception.
        errors_ = e.records();
        throw;
    }
    // Marked open only after the last row has arrived; for a query the affected count is reported
    // as -1.
    result.open_ = true;
    if (recordsAffected) {
        *recordsAffected = -1;
    }
    return result;
}

// Returns the id generated last in this session, or 0 if the database answers Null. It has its own
// prepared statement, apart from the handle run uses. Dialects other than PostgreSQL get the
// SQLite query.
qint64 Connection::lastInsertId() {
    errors_.clear();
    if (!h_->connected) {
        errors_.push_back(
            ErrorRecord{kClosed, QStringLiteral("Operation is not allowed when the object is closed."), {}, 0});
        throw Error(errors_);
    }
    // Asked after every insert that gets numbered: prepared once per connection.
    if (h_->lastId == SQL_NULL_HSTMT) {
        auto text = wide(h_->dialect == Dialect::PostgreSQL ? QStringLiteral("Select lastval()")
                                                            : QStringLiteral("Select last_insert_rowid()"));
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &h_->lastId))) {
            h_->lastId = SQL_NULL_HSTMT;
            raise(SQL_HANDLE_DBC, h_->dbc, QStringLiteral("No statement could be allocated."));
        }
        if (!succeeded(SQLPrepareW(h_->lastId, sqlw(text), static_cast<SQLINTEGER>(text.size())))) {
            raise(SQL_HANDLE_STMT, h_->lastId, QStringLiteral("The generated id could not be asked for."));
        }
    }
    SQLBIGINT id = 0;
    SQLLEN indicator = 0;
    const SQLRETURN executed = SQLExecute(h_->lastId);
    // Carries a failed execution forward, so the single check below covers executing, fetching and
    // reading.
    const SQLRETURN fetched = succeeded(executed) ? SQLFetch(h_->lastId) : executed;
    if (!succeeded(fetched) || !succeeded(SQLGetData(h_->lastId, 1, SQL_C_SBIGINT, &id, 0, &indicator))) {
        try {
            raise(SQL_HANDLE_STMT, h_->lastId, QStringLiteral("The generated id could not be read."));
        } catch (...) {
            // Closing comes after raise has read the diagnostics, since another call on the handle
            // would discard them.
            SQLFreeStmt(h_->lastId, SQL_CLOSE);
            throw;
        }
    }
    // Without this the cursor would stay open and the next SQLExecute on the prepared statement
    // would be refused.
    SQLFreeStmt(h_->lastId, SQL_CLOSE);
    return indicator == SQL_NULL_DATA ? 0 : static_cast<qint64>(id);
}

// Turns autocommit off; the transaction itself begins with the next statement. Without a
// connection, raise gets a null handle and so reports the text given here.
void Connection::beginTrans() {
    errors_.clear();
    if (!h_->connected || !succeeded(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT,
                                                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
        raise(SQL_HANDLE_DBC, h_->connected ? h_->dbc : nullptr, QStringLiteral("No transaction could be started."));
    }
    h_->inTransaction = true;
}

// Commits or rolls back, then returns the connection to autocommit whether or not that worked. The
// error is thrown last, so the caller finds the connection out of the transaction in either case.
void Connection::endTrans(bool commit) {
    errors_.clear();
    if (!h_->connected) {
        errors_.push_back(
            ErrorRecord{kClosed, QStringLiteral("Operation is not allowed when the object is closed."), {}, 0});
        throw Error(errors_);
    }
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h_->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    std::vector<ErrorRecord> failure;
    if (!succeeded(rc)) {
        // Saved before the rollback below, which would replace the records that explain the failed
        // commit.
        failure = diagnostics(SQL_HANDLE_DBC, h_->dbc);
        // A commit that failed (a deferred constraint, say) may leave the transaction
        // open on some engines (SQLite); turning autocommit back on would then keep its
        // changes. It is rolled back first, so a failed commit changes nothing.
        if (commit) SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK);
    }
    h_->inTransaction = false;
    // ODBC commits an open transaction when autocommit is switched on, so this must come after the
    // transaction has been ended.
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!succeeded(rc)) {
        errors_ = std::move(failure);
        if (errors_.empty())
            errors_.push_back(
                ErrorRecord{kProviderError, QStringLiteral("The transaction could not be ended."), {}, 0});
        throw Error(errors_);
    }
}

void Connection::commitTrans() {
    endTrans(true);
}
void Connection::rollbackTrans() {
    endTrans(false);
}

}  // namespace platform::ado
