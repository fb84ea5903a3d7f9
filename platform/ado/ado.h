#pragma once
// A small ADO over the ODBC C API: one connection per data source, recordsets whose
// rows are fetched in full when the query runs (so several can be open at once on one
// connection and each can move back to its first row), fields looked up by name without
// regard to letter case, and errors raised as exceptions that carry the driver's error
// list. The SQL the callers write keeps the original database's dialect; the connection
// translates it for the database it reached (see dialect.h).

#include "platform/ado/dialect.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform::ado {

// ADO data type codes, the same whatever the driver reports.
enum class DataType : int {
    Empty = 0,
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Date = 7,  // not reported here: date/time columns report DBTimeStamp, as ADO over ODBC does
    Boolean = 11,
    TinyInt = 16,
    BigInt = 20,
    Numeric = 131,
    DBTimeStamp = 135,   // dates, times and date-times alike
    VarWChar = 202,      // short text
    LongVarWChar = 203,  // long text (memo)
    VarBinary = 204,
    LongVarBinary = 205,
};

// Object states: closed, open, still executing (never left after a call returns here).
enum ObjectState : int { StateClosed = 0, StateOpen = 1, StateExecuting = 4 };

// One entry of a connection's error list.
struct ErrorRecord {
    long number = 0;       // the ADO error number; -2147467259 (0x80004005) for driver errors
    QString description;   // the driver's message, or ours
    QString sqlState;      // five characters, empty when not from the driver
    long nativeError = 0;  // the database's own error code
};

// Raised by every failing operation. what() holds the descriptions joined by lines.
class Error : public std::runtime_error {
public:
    explicit Error(std::vector<ErrorRecord> records);
    const std::vector<ErrorRecord>& records() const { return records_; }
    QString description() const;  // the first record's description
    QString sqlState() const;     // the first record's SQL state

private:
    std::vector<ErrorRecord> records_;
};

// One column of the current row.
class Field {
public:
    Field(QString name, DataType type, QVariant value)
        : name_(std::move(name)), type_(type), value_(std::move(value)) {}
    const QString& name() const { return name_; }
    DataType type() const { return type_; }
    bool isNull() const { return value_.isNull(); }
    // QString for text, qint32/qint64 for integers, double, bool, QDate, QTime, QDateTime,
    // QByteArray; a null QVariant for Null.
    const QVariant& value() const { return value_; }
    QString toString() const;   // "" for Null; yes/no as "True"/"False"
    qint64 toLongLong() const;  // 0 for Null or a text that is not a number
    qint32 toInt() const { return static_cast<qint32>(toLongLong()); }
    bool toBool() const;  // false for Null

private:
    QString name_;
    DataType type_;
    QVariant value_;
};

class Connection;

// The current row of a query that Connection::readRows hands over as it fetches it, for
// callers that turn many rows straight into something else (a file) without holding
// them as values. Each column is read at most once and in increasing order, as drivers
// require; positions count from 0.
class RowReader {
public:
    int columnCount() const { return static_cast<int>(types_.size()); }
    DataType columnType(int index) const;
    // The column as Field::value() gives it.
    QVariant value(int index) const;
    // The column as Field::toLongLong() gives it; false, with out 0, for Null.
    bool integer(int index, qint64& out) const;
    // A text column as the driver hands it over, without conversions: from a driver that
    // speaks UTF-8 its bytes in utf8 (a view of the reader's own buffer, valid until the
    // next call), else its characters in chars; the other one is left empty. Columns of
    // other types give value().toString() in chars. False for Null (both empty).
    bool text(int index, QByteArrayView& utf8, QString& chars) const;

private:
    friend class Connection;
    RowReader(void* statement, std::vector<DataType> types, bool utf8)
        : statement_(statement), types_(std::move(types)), utf8_(utf8) {}
    void check(int index) const;
    void* statement_;
    std::vector<DataType> types_;
    bool utf8_;
    mutable std::vector<char> buffer_;  // UTF-8 texts; grows, never shrinks
};

// The rows of one query. Cheap to move; copying is not allowed.
class Recordset {
public:
    Recordset() = default;
    Recordset(Recordset&&) noexcept = default;
    Recordset& operator=(Recordset&&) noexcept = default;

    int state() const { return open_ ? StateOpen : StateClosed; }
    bool isOpen() const { return open_; }
    // Before the first row / after the last row. Both are true for an empty result.
    // On a closed recordset both raise an error, as reading any field does.
    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveNext();           // raises an error when already after the last row
    long recordCount() const;  // -1 when closed
    void close();

    int fieldCount() const;
    QString fieldName(int index) const;
    DataType fieldType(int index) const;
    // The field of the current row, by name (any letter case) or by position from 0.
    // Raises an error for an unknown name, a bad position, or no current row.
    Field field(const QString& name) const;
    Field field(int index) const;
    Field operator[](const QString& name) const { return field(name); }
    bool hasField(const QString& name) const;
    // The position of a field by name (any letter case; "Table.Column" finds "Column"),
    // -1 when there is none or the recordset is closed.
    int fieldIndex(const QString& name) const { return open_ ? indexOf(name) : -1; }

private:
    friend class Connection;
    struct Column {
        QString name;
        DataType type = DataType::Empty;
    };
    int indexOf(const QString& name) const;
    const QVariant& cell(int index) const;

    bool open_ = false;
    std::vector<Column> columns_;
    std::vector<std::vector<QVariant>> rows_;
    long position_ = 0;  // index into rows_; rows_.size() means end of file
};

// A connection to one data source. Not copyable; closing releases every ODBC handle.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens by an ODBC connection string: "DSN=CarrowTesselAddIn", or "DSN=...;UID=...",
    // or a driver string. Raises an error when that fails: its first description names the
    // data source, driver and database, the cause found (driver not installed, folder
    // missing or read-only, ...) and the driver's own message.
    void open(const QString& connectionString);
    void close();
    int state() const;
    bool isOpen() const { return state() == StateOpen; }
    Dialect dialect() const;  // known once open

    // Runs one statement in the original dialect. A query gives an open recordset with
    // all its rows; any other statement a closed one. options is accepted as callers pass
    // it (-1) and changes nothing. recordsAffected, when given, receives the count of
    // changed rows (-1 when the driver does not tell).
    Recordset execute(const QString& sql, long* recordsAffected = nullptr, int options = -1);
    // Runs a query and hands each row to `row` as it is fetched, keeping none: the way to
    // read many rows once, in order. Errors as execute raises them, also from `row`'s
    // reads; an exception from `row` ends the query and passes on.
    void readRows(const QString& sql, const std::function<void(RowReader&)>& row);
    // The autonumber the last insert on this connection generated.
    qint64 lastInsertId();

    // Inserts rows into one table, many rows per statement, and returns the autonumbers
    // (column Id) the database gave them, in row order. Each row holds one value per
    // column, typed as Field::value() gives them (null, integers, double, bool, QString,
    // QDate, QTime, QDateTime); texts become literals with doubled apostrophes, as the
    // add-in quotes them row by row, so the stored values are the same. When
    // numberColumn is given, each statement's rows get numberColumn = Id in one update.
    // All or nothing: on a failure no row of the call stays (inside the caller's
    // transaction, the work before the call does), and the error raised is the one the
    // failing row gives when inserted on its own.
    std::vector<qint64> insertRows(const QString& table, const QStringList& columns,
                                   const std::vector<std::vector<QVariant>>& rows, const QString& numberColumn = {});
    // The same with rows made when they are written: row(index, values) fills values
    // (one per column) for rows 0 to count - 1, in order, so that a caller with many rows
    // need not hold them all as values at once.
    using RowSource = std::function<void(std::size_t index, std::vector<QVariant>& values)>;
    std::vector<qint64> insertRows(const QString& table, const QStringList& columns, std::size_t count,
                                   const RowSource& row, const QString& numberColumn = {});
    // Rows per insert statement (at most; long texts make a statement end sooner).
    static constexpr int kRowsPerInsert = 250;

    // Transactions, for bulk work. Autocommit resumes after commit or rollback; a commit
    // that fails rolls the transaction back, so it changes nothing.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;

    // The errors of the last failing operation (empty after one that succeeded).
    const std::vector<ErrorRecord>& errors() const { return errors_; }

private:
    struct Handles;
    [[noreturn]] void raise(short handleType, void* handle, const QString& what);
    void requireStandardStrings(const QString& connectionString);
    void endTrans(bool commit);
    // Runs one statement, translated from the original dialect or as it stands. With
    // `each`, the rows of a query go to it one by one instead of into the recordset.
    Recordset run(const QString& sql, long* recordsAffected, bool translate,
                  const std::function<void(RowReader&)>* each = nullptr);
    // One insert statement of the rows from `from` on (as many as it takes), written into
    // sql; appends their ids and returns the row after the last one it took.
    class InsertText;
    std::size_t insertStatement(InsertText& sql, const QString& table, const QStringList& columns, std::size_t count,
                                const RowSource& row, std::size_t from, const QString& numberColumn,
                                std::vector<qint64>& ids, std::vector<QVariant>& values);
    // Runs a statement that gives no rows, as UTF-8 on the narrow calls.
    void runUtf8(QByteArrayView sql);
    // Checks that `made` holds the ids of `rows` rows and numbers them when asked.
    void numberRows(const QString& table, const QString& numberColumn, const std::vector<qint64>& made,
                    std::size_t rows);
    [[noreturn]] void idsNotTold(const QString& table, std::size_t rows, const QString& found);

    std::unique_ptr<Handles> h_;
    std::vector<ErrorRecord> errors_;
};

}  // namespace platform::ado
