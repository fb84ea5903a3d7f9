#pragma once
// The table files of a backup set ("2.txt" to "9.txt"): one row per line, fields separated
// by "»" outside quotes, each field a literal of its column's kind. This layer has no
// database or file access: it turns rows into bytes and bytes into typed values, and
// builds insert statements only from those values (never from file text). The layout is
// described in docs/backup-format.md.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <optional>
#include <string>
#include <vector>

namespace duruduz::backup {

enum class ColumnKind { Integer, Boolean, Text, Memo, Date, Time };

// One of the eight tables a set holds, with the columns after the leading Id.
struct TableLayout {
    QString table;       // "Contacts"
    QString fileName;    // "7.txt"
    QStringList columns;  // after Id, in file order
    std::vector<ColumnKind> kinds;
    int mark = 0;  // progress mark of the window
    int fieldCount() const { return static_cast<int>(columns.size()); }
    int columnIndex(const QString& name) const;  // -1 when absent; any letter case
};

// The eight tables in file order ("2.txt" first).
const std::vector<TableLayout>& BackupTables();
// The table by name (any letter case); nullptr when it is not one of the eight.
const TableLayout* FindTable(const QString& table);

// One field's value.
struct Value {
    enum class Kind { Null, Integer, Boolean, Text, Date, Time } kind = Kind::Null;
    qint64 integer = 0;
    bool boolean = false;
    QString text;
    QDate date;
    QTime time;

    static Value null() { return {}; }
    static Value ofInteger(qint64 v) { Value x; x.kind = Kind::Integer; x.integer = v; return x; }
    static Value ofBoolean(bool v) { Value x; x.kind = Kind::Boolean; x.boolean = v; return x; }
    static Value ofText(const QString& v) { Value x; x.kind = Kind::Text; x.text = v; return x; }
    static Value ofDate(const QDate& v) { Value x; x.kind = Kind::Date; x.date = v; return x; }
    static Value ofTime(const QTime& v) { Value x; x.kind = Kind::Time; x.time = v; return x; }
    bool isNull() const { return kind == Kind::Null; }
    bool operator==(const Value& other) const;
};

// Field 0 is the row's Id when it was written; fields 1..N the columns of the layout.
using Row = std::vector<Value>;

// The literal of one field as written into a set.
QByteArray EncodeField(ColumnKind kind, const Value& value);
// One line without its CR LF.
QByteArray EncodeLine(const TableLayout& layout, const Row& row);
// A whole table file: the UTF-8 marker, then one line per row, each ended by CR LF.
QByteArray WriteTableFile(const TableLayout& layout, const std::vector<Row>& rows);

// The pieces of a line for a writer that makes table files straight from what the
// database hands over, without making Values first; each appends exactly the bytes
// EncodeField and EncodeLine write for the same value.
inline constexpr char kFieldSeparatorUtf8[] = "\xC2\xBB";  // "»"
void AppendInteger(std::string& out, qint64 value);
// A text between apostrophes, escaped.
void AppendText(std::string& out, QStringView text);
// The same from UTF-8 bytes; bytes that are not valid UTF-8 are written as U+FFFD, as the
// database connection reads them.
void AppendUtf8Text(std::string& out, QByteArrayView utf8);

// The marker at the start of a file we write (the UTF-8 byte order mark). A file without
// it was written by older versions in Windows-1252.
inline constexpr char kUtf8Marker[] = "\xEF\xBB\xBF";

struct RejectedLine {
    enum class Cause { FieldCount, Grammar } cause = Cause::FieldCount;
    int lineNumber = 0;    // from 1
    int fieldsFound = 0;  // fields after the Id
    QString detail;       // for grammar faults: which field and why
};

struct TableFileContent {
    bool marked = false;  // UTF-8 set written by this version
    std::vector<Row> rows;
    std::vector<RejectedLine> rejected;  // in file order
    bool hasGrammarFault() const;
};

// Reads a table file. Lines with the wrong number of fields and lines with a field that
// does not fit its column are listed in rejected and left out of rows.
TableFileContent ReadTableFile(const TableLayout& layout, const QByteArray& bytes);

// The manifest a set written now holds beside its table files: for each of the eight
// files its row count and its size in bytes, counted while the file was written. A set
// with a manifest is restored only when every file is there and is what it lists.
inline constexpr char kManifestFileName[] = "manifest.txt";
struct ManifestEntry {
    QString fileName;  // "7.txt"
    QString table;     // "Contacts"
    qint64 rows = 0;
    qint64 bytes = 0;
};
// The manifest's bytes: the UTF-8 marker and a first line "Backup set»1", then one line
// file»table»rows»bytes per table file, in file order, each ended by CR LF.
QByteArray WriteManifest(const std::vector<ManifestEntry>& entries);
// The entries of a manifest, one per table file in file order; nothing, with the cause in
// fault, when the bytes are not a whole manifest of the eight files.
std::optional<std::vector<ManifestEntry>> ReadManifest(const QByteArray& bytes, QString& fault);

// "Insert into T (c1,...) Values (v1,...)" for row fields 1..N (the old Id is dropped),
// with the given values replacing columns by name (for renumbered references and owner).
QString InsertStatement(const TableLayout& layout, const Row& row);
// The values of row fields 1..N (the old Id dropped) as the batch insert takes them, into
// `values`: Null, integers, yes/no, texts, dates and times, stored as InsertStatement's
// literals store them.
void InsertValues(const TableLayout& layout, const Row& row, std::vector<QVariant>& values);
// The SQL literal of a value: Null, a number, True/False, a quoted text with doubled
// apostrophes, #mm/dd/yyyy# or #hh:mm:ss#.
QString SqlLiteral(const Value& value);

}  // namespace duruduz::backup
