/*
 * Makes, lists, deletes and restores backup sets of one user's data: table rows, template files,
 * filed documents and, outside corporate mode, the mail client's contact items. A set is a folder
 * under the backups root, named by its date and time to the minute; it is built under a temporary
 * name and renamed when complete. Restore reads and checks the whole set before it changes
 * anything, then deletes and reinserts the rows in one transaction, giving them new ids and
 * carrying those through references, file names and document properties. New files are staged in
 * folders beside the live ones and swapped in by rename just before the commit, so a failure can
 * be undone. BackupFiles carries out the file changes and reports them by throwing FileError.
 */
#include "addin/admin/backup/backup_session.h"

#include "platform/mailclient/mailclient.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;
using platform::ado::Connection;
using platform::ado::Recordset;

namespace duruduz::backup {

// ---------------------------------------------------------------------------------------
// Files

namespace {

QString p2q(const fs::path& p) { return QString::fromStdString(p.string()); }
fs::path q2p(const QString& s) { return fs::path(s.toStdString()); }

FileError fileError(const char* what, const fs::path& p, const std::string& cause) {
    return FileError(QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(what), p2q(p), QString::fromStdString(cause)));
}

// Lists one level of a folder, either its regular files or its folders. The error code from
// opening the folder is not looked at, so a folder that is missing or cannot be opened reads as an
// empty one; callers get no exception for it.
std::vector<fs::path> entries(const fs::path& dir, bool wantFolders) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::error_code tc;
        const bool isDir = e.is_directory(tc);
        // An entry that is neither a folder nor a regular file, such as a link to nothing, is left
        // out of both lists.
        if (isDir == wantFolders && (isDir || e.is_regular_file(tc)))
            out.push_back(e.path());
    }
    // The order of a directory iterator is unspecified. Sorting makes two runs over the same
    // folder do their steps in the same order, so that the nth step counted by BackupFiles::step
    // is the same one each time.
    std::sort(out.begin(), out.end());
    return out;
}

// A file in dir whose name equals name without regard to letter case.
std::optional<fs::path> findNoCase(const fs::path& dir, const QString& name) {
    // When two names differ in letter case alone, the first in sorted order wins: "12.DOC" comes
    // before "12.doc".
    for (const fs::path& f : entries(dir, false))
        if (p2q(f.filename()).compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

}  // namespace

// Called first by the operations below that read or change a file, before they touch the disk.
// With failAt_ at 3, two calls bring it down to 1, the third brings it to 0 and throws; it then
// stays at 0, so later calls pass and a caller's cleanup can run.
void BackupFiles::step(const char* what, const path& p) {
    ++count_;
    if (failAt_ > 0 && --failAt_ == 0)
        throw fileError(what, p, "refused (injected failure)");
}

// A path that cannot be examined counts as not there, as the error code is dropped. The checks
// here and below do not go through step, so they neither count nor fail by injection.
bool BackupFiles::exists(const path& p) const {
    std::error_code ec;
    return fs::exists(p, ec);
}
bool BackupFiles::isDirectory(const path& p) const {
    std::error_code ec;
    return fs::is_directory(p, ec);
}
std::vector<BackupFiles::path> BackupFiles::files(const path& dir) const { return entries(dir, false); }
std::vector<BackupFiles::path> BackupFiles::folders(const path& dir) const { return entries(dir, true); }

// Creates missing parents too, and a folder that already exists is no error. The loops below rely
// on that when they ask for the same folder again for each file.
void BackupFiles::makeFolders(const path& p) {
    step("Creating folder", p);
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec)
        throw fileError("Creating folder", p, ec.message());
}
// Replaces a file already at the target. The outcome of the permission change at the end is
// ignored, because the copy itself is complete by then.
void BackupFiles::copyFile(const path& from, const path& to) {
    step("Copying", from);
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw fileError("Copying", from, ec.message() + " (to " + to.string() + ")");
    // A copy that keeps a read-only bit would block the next replacement of the file.
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, ec);
}
void BackupFiles::writeFile(const path& p, const QByteArray& bytes) {
    step("Writing", p);
    QFile f(p2q(p));
    // A short write counts as a failure as well. The flush brings out an error still waiting in
    // the buffer, for instance from a full disk; without it that error would first arise when f is
    // closed on leaving, where nobody looks at it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw FileError(QStringLiteral("Writing %1: %2").arg(p2q(p), f.errorString()));
}
QByteArray BackupFiles::readFile(const path& p) {
    step("Reading", p);
    QFile f(p2q(p));
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Reading %1: %2").arg(p2q(p), f.errorString()));
    return f.readAll();
}
// Moves a file or a whole folder in one step. A folder cannot be relied on to move between
// volumes, so callers keep both ends beside or beneath the same parent.
void BackupFiles::rename(const path& from, const path& to) {
    step("Renaming", from);
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        throw fileError("Renaming", from, ec.message() + " (to " + to.string() + ")");
}
// A file that is not there is no error: the library reports it through the return value, not the
// error code.
void BackupFiles::removeFile(const path& p) {
    step("Deleting", p);
    std::error_code ec;
    fs::remove(p, ec);
    if (ec)
        throw fileError("Deleting", p, ec.message());
}
// A missing path is no error here either. A failure halfway leaves the tree partly deleted, so
// callers must not count on the content after an exception.
void BackupFiles::removeAll(const path& p) {
    step("Deleting", p);
    std::error_code ec;
    fs::remove_all(p, ec);
    if (ec)
        throw fileError("Deleting", p, ec.message());
}

// ---------------------------------------------------------------------------------------
// Reading rows

namespace {

// Turns a driver value into the form the layout asks for. A Null stays Null except in a Boolean
// column, where it becomes False; appendLine writes the same, so both routes to a table file
// agree.
Value fieldValue(const platform::ado::Field& f, ColumnKind kind) {
    if (f.isNull())
        return kind == ColumnKind::Boolean ? Value::ofBoolean(false) : Value::null();
    const QVariant& v = f.value();
    switch (kind) {
    case ColumnKind::Integer: return Value::ofInteger(f.toLongLong());
    case ColumnKind::Boolean: return Value::ofBoolean(f.toBool());
    case ColumnKind::Text:
    case ColumnKind::Memo: return Value::ofText(v.toString());
    // Drivers may hand over a date as a date with time, a plain date or text. From text the first
    // ten characters are taken, so "2024-03-05 00:00:00" gives 2024-03-05.
    case ColumnKind::Date:
        if (v.typeId() == QMetaType::QDateTime)
            return Value::ofDate(v.toDateTime().date());
        if (v.typeId() == QMetaType::QDate)
            return Value::ofDate(v.toDate());
        return Value::ofDate(QDate::fromString(v.toString().left(10), Qt::ISODate));
    case ColumnKind::Time:
        if (v.typeId() == QMetaType::QDateTime)
            return Value::ofTime(v.toDateTime().time());
        if (v.typeId() == QMetaType::QTime)
            return Value::ofTime(v.toTime());
        // The time is at the end of the text, so the last eight characters are taken: "1899-12-30
        // 14:05:00" gives 14:05:00.
        return Value::ofTime(QTime::fromString(v.toString().right(8), QStringLiteral("hh:mm:ss")));
    }
    return Value::null();
}

// One row of a backup query appended to a table file as EncodeLine writes BackupRow's
// values, straight from the driver: integers and texts without a Value between, UTF-8
// texts from a driver that speaks it as their bytes. Columns of other types, and dates
// and times, go through the values.
void appendLine(const TableLayout& layout, const platform::ado::RowReader& r, std::string& out, QString& chars) {
    using platform::ado::DataType;
    qint64 number = 0;
    r.integer(0, number);  // a Null Id is written as 0, as BackupRow has it
    AppendInteger(out, number);
    for (int i = 0; i < layout.fieldCount(); ++i) {
        out += kFieldSeparatorUtf8;
        // The query of selection puts Id in column 0 and then the layout's columns in their order,
        // so field i of the layout is column i + 1.
        const int column = i + 1;
        const ColumnKind kind = layout.kinds[static_cast<std::size_t>(i)];
        const DataType type = r.columnType(column);
        // The short cuts below need both sides to agree: the layout's kind and the type the driver
        // reports. A column the layout calls Integer but the driver delivers as another type takes
        // the route through fieldValue at the end.
        const bool integerColumn = type == DataType::Integer || type == DataType::SmallInt ||
                                   type == DataType::TinyInt || type == DataType::BigInt || type == DataType::Boolean;
        const bool textColumn = type == DataType::VarWChar || type == DataType::LongVarWChar;
        if (kind == ColumnKind::Integer && integerColumn) {
            if (r.integer(column, number))
                AppendInteger(out, number);
            else
                out += "Null";
        } else if (kind == ColumnKind::Boolean && integerColumn) {
            r.integer(column, number);  // Null is False
            // Any number but 0 is True, so databases that store True as -1 and those that store it
            // as 1 give the same file.
            out += number != 0 ? "True" : "False";
        } else if ((kind == ColumnKind::Text || kind == ColumnKind::Memo) && textColumn) {
            // The driver fills either utf8 or chars, and a false result means Null. When utf8
            // comes back empty the text is taken from chars, which also covers a text of no
            // characters; it is thus told apart from the word Null.
            QByteArrayView utf8;
            if (!r.text(column, utf8, chars))
                out += "Null";
            else if (!utf8.isEmpty())
                AppendUtf8Text(out, utf8);
            else
                AppendText(out, chars);
        } else {
            // The raw value is wrapped in a Field without a name, because fieldValue looks at the
            // value alone. Using that same function keeps these columns equal to what BackupRow
            // and EncodeField would give.
            const QByteArray field =
                EncodeField(kind, fieldValue(platform::ado::Field(QString(), type, r.value(column)), kind));
            out.append(field.constData(), static_cast<std::size_t>(field.size()));
        }
    }
    out += "\r\n";
}

// Builds the query for one table. Id comes first and the columns follow in layout order;
// appendLine and BackupRow read by position and would mix up fields if this changed. The fixed
// sort order lets unchanged data give the same file again.
QString selection(const TableLayout& layout, qint32 user) {
    const QString n = QString::number(user);
    const QString head = QStringLiteral("Select Id,") + layout.columns.join(u',') + QStringLiteral(" from ") + layout.table;
    const QString& t = layout.table;
    // The two relation tables are not filtered on a user of their own, so the owner is found
    // through the contact or the company they point to.
    if (t == u"RelationContactsAndMailing")
        return head + QStringLiteral(" where Contact_Id in (Select Contact_Id from Contacts where User_Id = %1) order by Id").arg(n);
    if (t == u"RelationContactsAndCompanies")
        return head + QStringLiteral(" where Company_Id in (Select Company_Id from Companies where User_Id = %1) order by Id").arg(n);
    // User -1 stands for the company's shared documents, picked by Company_Doc whoever filed them.
    // Any other user gets the documents that carry that user's id and are not shared. The Delete
    // statements in Restore draw the same line.
    if (t == u"DocumentHistory")
        return head + (user == -1 ? QStringLiteral(" where Company_Doc = True order by Company_Id, Id")
                                  : QStringLiteral(" where User_Id = %1 and Company_Doc = False order by Company_Id, Id").arg(n));
    // The menus are shared, so there is no user filter and the whole table is taken.
    if (t == u"Menus")
        return head + QStringLiteral(" order by MenuName, Volgorde, Id");
    return head + QStringLiteral(" where User_Id = %1 order by Id").arg(n);
}

const QRegularExpression& setNamePattern() {
    static const QRegularExpression re(QStringLiteral(R"(^(\d{2})-(\d{2})-(\d{2})-(\d{2})-(\d{2})$)"));
    return re;
}

// Reads a set's name back into its moment, or gives nothing when it is no such name.
// "05-03-24-14-30" becomes 5 March 2024, 14:30; the century is taken as 2000.
std::optional<QDateTime> setMoment(const QString& name) {
    const auto m = setNamePattern().match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(2000 + m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt());
    // The pattern checks digits only. "31-02-24-10-00" matches it and is turned down here, as
    // there is no 31 February.
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t);
}

// With this in front a name no longer fits setNamePattern, so ListBackups, DeleteBackup and
// Restore pass over a set that is still being written or was left half done.
constexpr const char* kWriting = ".writing-";
// While a restore swaps a folder of the data set: the staged new content, the content it
// replaces, and that content once the restore is committed.
constexpr const char* kStaged = ".restore-new";
constexpr const char* kAside = ".restore-old";
constexpr const char* kDone = ".restore-done";

// Appends to the text of the whole path, so "D:/Data/Templates" gives
// "D:/Data/Templates.restore-new" in the same parent, where a swap is a plain rename. The path
// must come without a separator at its end, or the result would lie inside the folder.
fs::path sibling(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

// A company's folder of filed documents: named by the company id. Everything else in a
// documents folder (merge documents, "Mailing.doc", the user's own files and folders) is
// the user's and stays where it is.
bool isCompanyFolder(const fs::path& p) {
    // Ten digits are enough for the largest 32-bit id, 2147483647. "12" is a company folder;
    // "Unused", "12-2" and "12a" are not.
    const std::string name = p.filename().string();
    return !name.empty() && name.size() <= 10 &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The user's entries of a documents folder (files and folders that are no company folder).
std::vector<fs::path> userEntries(const BackupFiles& files, const fs::path& folder) {
    // Loose files are all the user's, since the data set keeps its documents inside company
    // folders.
    std::vector<fs::path> out = files.files(folder);
    for (const fs::path& f : files.folders(folder))
        if (!isCompanyFolder(f)) out.push_back(f);
    return out;
}
// This folder lies under the mail client's drafts and holds one subfolder per set, plus one ending
// in "-replaced" for the items a restore took out of the contacts folder.
constexpr const char* kContactBackups = "BackupsOfContacts";
// Bounds the length of the Update statement in insertAndRenumber: 1200 companies go in three
// statements, of 500, 500 and 200.
constexpr std::size_t kCompaniesPerUpdate = 500;

}  // namespace

// ---------------------------------------------------------------------------------------
// Session

BackupSession::BackupSession(Connection& connection, qint32 currentUserId, DataSetFolders folders,
                             BackupReporter& reporter, BackupFiles& files)
    : db_(connection), userId_(currentUserId), folders_(std::move(folders)), reporter_(reporter), files_(files) {}

QString BackupSelection(const TableLayout& layout, qint32 user) { return selection(layout, user); }

// Position 0 of a row is the Id and field i sits at i + 1. Every lookup by columnIndex in this
// code adds 1 for that reason. The recordset must come from the query of BackupSelection, as its
// fields are read by position.
Row BackupRow(const TableLayout& layout, const Recordset& rs) {
    Row row;
    row.reserve(static_cast<std::size_t>(layout.fieldCount()) + 1);
    row.push_back(Value::ofInteger(rs.field(0).toLongLong()));
    for (int i = 0; i < layout.fieldCount(); ++i)
        row.push_back(fieldValue(rs.field(i + 1), layout.kinds[static_cast<std::size_t>(i)]));
    return row;
}

// The statement counterpart of BackupFiles::step: it throws before the database sees the
// statement. exec calls it by itself; insertRows and writeTables call it because they go to the
// connection directly.
void BackupSession::countStatement(const QString& sql) {
    if (failStatementAt_ > 0 && --failStatementAt_ == 0)
        throw platform::ado::Error({{-2147467259, QStringLiteral("Statement refused (injected failure): ") + sql, {}, 0}});
}

Recordset BackupSession::exec(const QString& sql) {
    countStatement(sql);
    return db_.execute(sql);
}

// Inserts the rows and returns their new ids, which insertAll reads by position: ids[i] belongs to
// rows[i]. The values are fetched through the callback while the call runs, so rows must stay as
// they are until it returns. However many rows there are, this counts as one statement.
std::vector<qint64> BackupSession::insertRows(const TableLayout& layout, const std::vector<Row>& rows,
                                              const QString& businessId) {
    countStatement(QStringLiteral("Insert into ") + layout.table);
    return db_.insertRows(
        layout.table, layout.columns, rows.size(),
        [&](std::size_t i, std::vector<QVariant>& values) { InsertValues(layout, rows[i], values); }, businessId);
}

// Backup and Restore call this after the user's confirmation and before their first change, and
// stop when it returns false. Without a word processor there is nothing to close.
bool BackupSession::closeDocuments() {
    if (!word_)
        return true;
    // Last first, each with the word processor's own question when it has changes.
    for (int i = word_->documentCount(); i >= 1; --i) {
        platform::wordproc::Document* document = word_->document(i);
        try {
            word_->closeDocument(document, platform::wordproc::Application::PromptToSaveChanges);
        } catch (const platform::wordproc::DocumentError& e) {
            reporter_.message({QStringLiteral("The document could not be saved:"), e.message()}, 0);
            return false;
        }
        // After document i is closed, i - 1 should remain. With three open, closing the third must
        // leave two; a count that is still three means this one was kept.
        if (word_->documentCount() >= i)
            return false;  // kept open: the user cancelled
    }
    return true;
}

// While a restore is under way the lines are held back, because they tell of deletions and inserts
// that a rollback would undo. Restore either flushes them after the commit or drops them.
void BackupSession::log(const QString& text, bool topic, int indent) {
    if (holdLog_)
        heldLog_.emplace_back(text, topic, indent);
    else
        reporter_.log(text, topic, indent);
}

void BackupSession::flushLog() {
    holdLog_ = false;
    for (const auto& [text, topic, indent] : heldLog_)
        reporter_.log(text, topic, indent);
    heldLog_.clear();
}

// The result has to fit setNamePattern, or the set could not be listed, deleted or restored.
// Seconds are not part of it, so two backups within one minute would share a name; Backup refuses
// the second.
QString BackupSession::SetName(const QDateTime& moment) { return moment.toString(QStringLiteral("dd-MM-yy-HH-mm")); }

// Gives the sets oldest first. Sorting is by moment, not by text: "28-02-24-10-00" comes before
// "05-03-24-10-00", although as text it would come after it. Folders of other names are skipped,
// and a missing root gives an empty list.
QStringList BackupSession::ListBackups() const {
    std::vector<std::pair<QDateTime, QString>> sets;
    for (const fs::path& f : files_.folders(q2p(folders_.backupsRoot))) {
        const QString name = p2q(f.filename());
        if (const auto when = setMoment(name))
            sets.emplace_back(*when, name);
    }
    std::sort(sets.begin(), sets.end());
    QStringList out;
    for (const auto& s : sets)
        out << s.second;
    return out;
}

// ------------------------------------------------------------------------------- backup

void BackupSession::writeTables(const fs::path& target) {
    log(QStringLiteral("Tables: ## Lines saved"), false, 1);
    // Entries are added in the order of BackupTables, which loadSet relies on when it pairs entry
    // t with table t.
    std::vector<ManifestEntry> manifest;
    for (const TableLayout& layout : BackupTables()) {
        reporter_.mark(layout.mark, MarkState::Grey);
        // Rows go from the driver into the file's bytes one by one (the same bytes
        // WriteTableFile makes of BackupRow's values), and the file is written whole. A
        // table without rows is a file holding the marker alone, so that a set tells an
        // empty table from a lost file; the manifest takes the count and size as they are.
        const QString sql = selection(layout, userId_);
        countStatement(sql);
        // The marker is part of the bytes the manifest counts, so a table without rows is listed
        // with 0 rows and the marker's length, not with 0 bytes.
        std::string out(kUtf8Marker);
        QString chars;
        std::size_t rows = 0;
        db_.readRows(sql, [&](const platform::ado::RowReader& r) {
            appendLine(layout, r, out, chars);
            ++rows;
        });
        // fromRawData does not copy, so out must stay alive and unchanged until writeFile returns.
        // This saves holding a large table in memory twice.
        files_.writeFile(target / layout.fileName.toStdString(),
                         QByteArray::fromRawData(out.data(), static_cast<qsizetype>(out.size())));
        manifest.push_back({layout.fileName, layout.table, static_cast<qint64>(rows), static_cast<qint64>(out.size())});
        reporter_.mark(layout.mark, MarkState::Ticked);
        log(QString::number(rows) + u'\t' + layout.table, false, 2);
    }
    // Written last, when the count and size of each table file are known. A failure before this
    // leaves by exception, and Backup then removes the temporary folder.
    files_.writeFile(target / kManifestFileName, WriteManifest(manifest));
}

// Copies the templates the database knows into the set and moves the others to "Unused". Note that
// this changes the live templates folder, not just the set.
void BackupSession::backupTemplates(const fs::path& target) {
    reporter_.mark(8, MarkState::Grey);
    const fs::path source = q2p(folders_.templates);
    const std::vector<fs::path> sourceFiles = files_.files(source);
    if (sourceFiles.empty()) {
        log(QStringLiteral("(*) No templates to backup"), false, 2);
        reporter_.mark(8, MarkState::Ticked);
        return;
    }
    QStringList inUse;
    // A template's file is named by its id, so Template_Id 17 owns "17.doc". The comparison below
    // ignores letter case, so "17.DOC" counts as in use too.
    for (Recordset rs = exec(QStringLiteral("Select Template_Id from Template_Definition where User_Id = %1").arg(userId_));
         !rs.eof(); rs.moveNext())
        inUse << QString::number(rs.field(0).toLongLong()) + QStringLiteral(".doc");
    int copied = 0, moved = 0;
    for (const fs::path& f : sourceFiles) {
        const QString name = p2q(f.filename());
        if (inUse.contains(name, Qt::CaseInsensitive)) {
            reporter_.status(QStringLiteral("Copying: ") + name);
            files_.copyFile(f, target / f.filename());
            ++copied;
        } else {
            // Moved aside, never deleted: copied first, removed from the folder after.
            reporter_.status(QStringLiteral("Deleted: ") + p2q(f));
            files_.makeFolders(source / "Unused");
            files_.copyFile(f, source / "Unused" / f.filename());
            files_.removeFile(f);
            ++moved;
        }
    }
    log(QString::number(copied) + QStringLiteral("\tTemplates"), false, 2);
    if (moved > 0)
        log(QString::number(moved) + QStringLiteral("\tTemplates not used by program moved to dir -Unused- "), false, 2);
    reporter_.mark(8, MarkState::Ticked);
}

// Handles each company folder in one of three ways. A known company with documents is copied into
// the set; a known one whose folder is quite empty loses that folder; the others are moved to
// "Unused". Like backupTemplates, this tidies the live folder while it makes the set.
void BackupSession::backupDocuments(const fs::path& target) {
    reporter_.mark(9, MarkState::Grey);
    const fs::path source = q2p(folders_.documents);
    const fs::path unused = source / "Unused";
    std::vector<qint64> companies;
    for (Recordset rs = exec(QStringLiteral("Select Company_Id from Companies where User_Id = %1").arg(userId_));
         !rs.eof(); rs.moveNext())
        companies.push_back(rs.field(0).toLongLong());
    // Finds a name not yet taken in "Unused", because a folder cannot be renamed onto one that
    // holds something. Company 12 goes to "12", the next time to "12-2", then to "12-3".
    auto freeName = [&](const fs::path& name) {
        fs::path to = unused / name;
        for (int i = 2; files_.exists(to); ++i)
            to = unused / (name.string() + "-" + std::to_string(i));
        return to;
    };
    int filesCopied = 0, foldersCopied = 0, noHistory = 0, gone = 0;
    // Only company folders are the data set's: files and folders of other names (merge
    // documents, "Mailing.doc", what the user keeps there) are left as they are.
    for (const fs::path& folder : files_.folders(source)) {
        // "Unused" itself is passed over here, so what was put aside earlier is not handled again.
        // The list was taken before the loop, so folders may be removed or renamed while it runs.
        if (!isCompanyFolder(folder)) continue;
        const QString name = p2q(folder.filename());
        // At most ten digits passed isCompanyFolder, so the number fits in 64 bits.
        const qint64 id = name.toLongLong();
        const bool known = std::find(companies.begin(), companies.end(), id) != companies.end();
        const std::vector<fs::path> docs = files_.files(folder);
        if (known && !docs.empty()) {
            files_.makeFolders(target / folder.filename());
            for (const fs::path& d : docs) {
                reporter_.status(QStringLiteral("Copying: ") + p2q(d.filename()));
                files_.copyFile(d, target / folder.filename() / d.filename());
                ++filesCopied;
            }
            ++foldersCopied;
        } else if (known && files_.folders(folder).empty()) {
            reporter_.status(QStringLiteral("Deleting: ") + name);
            files_.removeAll(folder);  // holds nothing
            ++noHistory;
        } else {
            // A company no longer in the table, or one whose folder holds folders but no
            // documents: kept aside, not deleted.
            reporter_.status(QStringLiteral("Deleting: ") + name);
            files_.makeFolders(unused);
            files_.rename(folder, freeName(folder.filename()));
            ++(known ? noHistory : gone);
        }
    }
    log(QString::number(filesCopied) + u'\t' + QString::number(foldersCopied) + QStringLiteral(" Companies"), false, 2);
    if (gone > 0)
        log(QString::number(gone) + QStringLiteral("\tCompany dirs deleted (no longer present in table)"), false, 2);
    if (noHistory > 0)
        log(QString::number(noHistory) + QStringLiteral("\tCompany dirs deleted (company has no history)"), false, 2);
    reporter_.mark(9, MarkState::Ticked);
}

void BackupSession::backupContactItems(const QString& name) {
    reporter_.mark(10, MarkState::Grey);
    log(QStringLiteral("Outlook: ## Copied"), false, 1);
    using namespace platform::mailclient;
    const Folder backups = mail_->defaultFolder(FolderDrafts).addFolder(QString::fromLatin1(kContactBackups));
    const Folder target = backups.addFolder(name);
    int copied = 0;
    // Each item is copied first and the copy is moved. Moving the item itself would take it out of
    // the user's contacts.
    for (const ContactItem& item : mail_->defaultFolder(FolderContacts).items()) {
        item.copy().move(target);
        ++copied;
    }
    log(QString::number(copied) + QStringLiteral("\t Contacts"), false, 2);
    reporter_.mark(10, MarkState::Ticked);
}

// Makes a set and returns its name, or nothing when it was refused, cancelled or failed; the user
// has been told in the cases that are not their own choice. Nothing is written before the question
// is answered and the open documents are closed.
std::optional<QString> BackupSession::Backup(const QDateTime& moment) {
    const fs::path root = q2p(folders_.backupsRoot);
    if (folders_.backupsRoot.isEmpty() || !files_.isDirectory(root)) {
        reporter_.message({QStringLiteral("Location for backup cannot be found"), QStringLiteral("Check your settings")},
                          1000);
        log(QStringLiteral("(*) Location for backup cannot be found / Check your settings"), false, 1);
        return std::nullopt;
    }
    const QString name = SetName(moment);
    const fs::path path = root / name.toStdString();
    if (files_.exists(path)) {
        reporter_.message({QStringLiteral("Cannot overwrite backup,"), QStringLiteral("please wait a minute..")}, 2000);
        return std::nullopt;
    }
    if (!reporter_.question({QStringLiteral("Please confirm"), QStringLiteral("Create backup ?")}))
        return std::nullopt;
    if (!closeDocuments())
        return std::nullopt;
    for (int m = 1; m <= 10; ++m)
        reporter_.mark(m, MarkState::Cleared);
    log(QStringLiteral("Backup created"), true, 0);
    log(QStringLiteral("To folder: ") + p2q(path), false, 1);

    // Written under a name no listing shows, renamed when everything is in it.
    const fs::path temp = root / (kWriting + name.toStdString());
    // Tells the handler below whether the set's folder in the mail client may exist and has to be
    // taken away again.
    bool contactsStarted = false;
    try {
        // A run that was broken off within the same minute would have left this name behind; its
        // files must not end up in the new set.
        if (files_.exists(temp))
            files_.removeAll(temp);
        files_.makeFolders(temp / "History");
        files_.makeFolders(temp / "Templates");
        writeTables(temp);
        log(QStringLiteral("Documents: ## Copied "), false, 1);
        if (!folders_.templates.isEmpty())
            backupTemplates(temp / "Templates");
        if (!folders_.documents.isEmpty())
            backupDocuments(temp / "History");
        if (!corporate() && mail_) {
            contactsStarted = true;
            backupContactItems(name);
        }
        // The last step that can fail. Until it succeeds no set of this name exists, so a set that
        // can be listed holds everything written above.
        files_.rename(temp, path);
    } catch (const std::exception& e) {
        const QString cause = QString::fromUtf8(e.what());
        std::error_code ec;
        // Goes to the library directly and not through files_, and ignores the error: an exception
        // thrown here would leave the handler and hide the first cause. Only the set is undone;
        // what was moved to "Unused" in the live folders stays there.
        fs::remove_all(temp, ec);
        if (contactsStarted) {
            try {
                if (auto backups = mail_->defaultFolder(platform::mailclient::FolderDrafts)
                                       .folder(QString::fromLatin1(kContactBackups)))
                    backups->removeFolder(name);
            } catch (const std::exception&) {
            }
        }
        log(QStringLiteral("(*) Backup failed: ") + cause, false, 1);
        reporter_.message({QStringLiteral("The backup could not be made:"), cause}, 0);
        return std::nullopt;
    }
    return name;
}

bool BackupSession::DeleteBackup(const QString& name) {
    // Without a check installed in authorised_ the call goes ahead; Restore treats it the same
    // way.
    if (authorised_ && !authorised_())
        return false;
    if (name.isEmpty()) {
        reporter_.message({QStringLiteral("Select an item from the list first")}, 1000);
        return false;
    }
    // A set's name, never a path: nothing outside the backups root is deleted.
    const fs::path path = q2p(folders_.backupsRoot) / name.toStdString();
    if (!setMoment(name) || !files_.isDirectory(path)) {
        reporter_.message({QStringLiteral("Backup not found: ") + name}, 0);
        return false;
    }
    if (!reporter_.question({QStringLiteral("Please confirm"), QStringLiteral("Delete backup"), name})) return false;
    if (!reporter_.confirm({QStringLiteral("Delete"), p2q(path)}))
        return false;
    log(QStringLiteral("Backup deleted"), true, 0);
    try {
        // The folder goes first. If it cannot be deleted, the method ends here and the mail
        // client's copies of the set are not touched.
        files_.removeAll(path);
    } catch (const FileError& e) {
        log(QStringLiteral("(*) ") + e.message(), false, 1);
        reporter_.message({QStringLiteral("The backup could not be deleted:"), e.message()}, 0);
        return false;
    }
    if (!corporate() && mail_) {
        log(QStringLiteral("Outlook directory deleted: ") + name, false, 0);
        try {
            // With the copies of the set's items goes what its restores put aside.
            if (auto backups = mail_->defaultFolder(platform::mailclient::FolderDrafts)
                                   .folder(QString::fromLatin1(kContactBackups))) {
                backups->removeFolder(name);
                backups->removeFolder(name + u"-replaced"_qs);
            }
        } catch (const std::exception&) {
            // The set's folder is gone already; a missing copy of its items is no error.
        }
    }
    log(QStringLiteral("Backup directory deleted: ") + name, false, 1);
    return true;
}

// ------------------------------------------------------------------------------ restore

QStringList BackupSession::FinishInterruptedRestore(const DataSetFolders& folders, BackupFiles& files) {
    // Works out how far an earlier restore came from the folders it left beside the live one. A
    // ".restore-done" folder means it was committed, a ".restore-old" one that it was not, and
    // ".restore-new" alone that it stopped while staging. The work is done in renames and deletes
    // that leave one of these states again, so a break in here is picked up by the next call.
    QStringList done;
    // The flag is true for the documents folder, which the user shares with the data set. The
    // templates folder belongs to the data set whole, so nothing in it is carried over.
    for (const auto& [folder, keepUsers] : {std::pair{folders.templates, false}, std::pair{folders.documents, true}}) {
        if (folder.isEmpty()) continue;
        const fs::path current = q2p(folder), staged = sibling(current, kStaged), aside = sibling(current, kAside),
                       committed = sibling(current, kDone);
        if (files.exists(committed)) {
            // Committed: what it replaced goes, the user's entries (moved before the
            // commit) are in place; any still in it join them.
            if (keepUsers && files.isDirectory(current))
                for (const fs::path& entry : userEntries(files, committed))
                    if (!files.exists(current / entry.filename())) files.rename(entry, current / entry.filename());
            files.removeAll(committed);
            done << QStringLiteral("Interrupted restore finished: ") + folder;
        }
        if (files.exists(aside)) {
            // Not committed: the folder as it was comes back, with the user's entries.
            if (files.isDirectory(current)) {
                if (keepUsers)
                    for (const fs::path& entry : userEntries(files, current))
                        if (!files.exists(aside / entry.filename())) files.rename(entry, aside / entry.filename());
                // The staged name has to be free, because the next line renames a folder to it.
                if (files.exists(staged)) files.removeAll(staged);
                // The new content takes the staged name. That frees the live name for the old
                // folder, and the new content is deleted at the end of the loop, once the old
                // folder is back in place.
                files.rename(current, staged);
            }
            files.rename(aside, current);
            done << QStringLiteral("Interrupted restore rolled back: ") + folder;
        }
        if (files.exists(staged)) files.removeAll(staged);  // copies from a set, never anything of the user's
    }
    return done;
}

// Counts what the live folders hold. It must run before the swap, as afterwards the same paths
// hold the restored files.
void BackupSession::logOriginals() {
    log(QStringLiteral("Documents: ## Originals deleted:"), false, 0);
    int documents = 0, companies = 0;
    for (const fs::path& folder : files_.folders(q2p(folders_.documents))) {
        if (isCompanyFolder(folder)) {
            ++companies;
            documents += static_cast<int>(files_.files(folder).size());
        }
    }
    log(QString::number(documents) + u'\t' + QString::number(companies) + QStringLiteral(" Companies"), false, 2);
    log(QString::number(files_.files(q2p(folders_.templates)).size()) + QStringLiteral("\tTemplates"), false, 2);
}

// A set as read and checked, before any change to the database. A table that is not in rows had no
// file or no content; one with an empty list had a file without rows.
struct BackupSession::LoadedSet {
    std::map<QString, std::vector<Row>> rows;  // by table
    std::map<QString, std::vector<RejectedLine>> unreadable;  // lines with a wrong field count, by table
    // Guards the shared menus: Restore empties that table only when this is true, so a set without
    // menu rows leaves the present ones alone.
    bool hasMenus = false;
};

// Reads all the table files and checks them, so that Restore can turn down a damaged set while
// nothing has been changed. Without a result, refusal holds the reason. Errors in reading a file
// come out as FileError.
std::optional<BackupSession::LoadedSet> BackupSession::loadSet(const fs::path& set, QString& refusal) {
    LoadedSet loaded;
    // Returns an empty optional, so that "return refuse(...)" sets the reason and ends the method
    // in one statement.
    auto refuse = [&](const fs::path& file, const QString& cause) {
        refusal = p2q(file) + QStringLiteral(": ") + cause;
        return std::nullopt;
    };
    // A set written now lists its files in its manifest; one written by an earlier
    // version of this system has marked files and no manifest; the oldest sets have
    // neither, and there a missing or empty file means a table without rows.
    const fs::path manifestPath = set / kManifestFileName;
    std::optional<std::vector<ManifestEntry>> manifest;
    if (files_.exists(manifestPath)) {
        QString fault;
        manifest = ReadManifest(files_.readFile(manifestPath), fault);
        if (!manifest) return refuse(manifestPath, fault);
    }
    std::map<QString, QByteArray> bytes;
    // Becomes true when there is a manifest or when any file starts with the marker. All files are
    // read before the first is judged, because one marked file makes the marker a duty for the
    // others.
    bool marked = manifest.has_value();
    for (const TableLayout& layout : BackupTables()) {
        const fs::path file = set / layout.fileName.toStdString();
        if (files_.exists(file)) {
            QByteArray& b = bytes[layout.table] = files_.readFile(file);
            marked = marked || b.startsWith(kUtf8Marker);
        }
    }
    QStringList countFaults;
    for (std::size_t t = 0; t < BackupTables().size(); ++t) {
        const TableLayout& layout = BackupTables()[t];
        const fs::path file = set / layout.fileName.toStdString();
        const auto found = bytes.find(layout.table);
        // Entry t belongs to table t, in the order in which writeTables made the manifest.
        const ManifestEntry* listed = manifest ? &(*manifest)[t] : nullptr;
        if (found == bytes.end()) {
            if (listed) return refuse(file, QStringLiteral("missing"));
            continue;  // no rows
        }
        // Takes the bytes out of the map, so they are freed at the end of this round and the raw
        // text of the whole set does not stay in memory beside its parsed rows.
        const QByteArray b = std::exchange(found->second, {});
        // Whether an empty file is acceptable depends on the age of the set. Where files are
        // marked, even a table without rows has the marker in it, so 0 bytes means lost content
        // and is refused on the next line.
        if (b.isEmpty() && !marked) continue;  // an older set's empty file is no rows, as a missing one
        if (b.isEmpty()) return refuse(file, QStringLiteral("empty (0 bytes)"));
        if (listed && b.size() != listed->bytes)
            return refuse(file, QStringLiteral("%1 bytes, the manifest lists %2%3")
                                    .arg(b.size())
                                    .arg(listed->bytes)
                                    .arg(b.size() < listed->bytes ? QStringLiteral(" (cut short)") : QString()));
        if (marked && !b.startsWith(kUtf8Marker))
            return refuse(file, QStringLiteral("no marker, unlike the other files of the set"));
        TableFileContent content = ReadTableFile(layout, b);
        // Rejected lines count too, since the manifest holds the number of lines written: 98 good
        // rows and 2 rejected ones match a listed 100.
        const auto lines = static_cast<qint64>(content.rows.size() + content.rejected.size());
        if (listed && lines != listed->rows)
            return refuse(file, QStringLiteral("%1 rows, the manifest lists %2").arg(lines).arg(listed->rows));
        for (const RejectedLine& r : content.rejected) {
            // A line that breaks the grammar of the format makes the whole set unusable. A line
            // with the wrong number of fields is just left out, after the user has agreed to that
            // below.
            if (r.cause == RejectedLine::Cause::Grammar) {
                refusal = QStringLiteral("%1, line %2: %3").arg(p2q(file)).arg(r.lineNumber).arg(r.detail);
                return std::nullopt;
            }
            countFaults << QStringLiteral("%1 line %2: %3 fields expected, %4 found")
                               .arg(layout.fileName)
                               .arg(r.lineNumber)
                               .arg(layout.fieldCount())
                               .arg(r.fieldsFound);
            loaded.unreadable[layout.table].push_back(r);
        }
        if (layout.table == u"Menus")
            loaded.hasMenus = !content.rows.empty();
        loaded.rows[layout.table] = std::move(content.rows);
    }
    // The faults of all tables go into a single question, asked when the whole set has passed the
    // other checks.
    if (!countFaults.isEmpty()) {
        QStringList lines{QStringLiteral("These lines of the backup cannot be read and will not be restored:")};
        lines << countFaults << QStringLiteral("Restore the other rows?");
        if (!reporter_.question(lines)) {
            // Restore compares with this exact text to tell the user's own choice from a fault,
            // and then shows no message. Change both together.
            refusal = QStringLiteral("Restore cancelled");
            return std::nullopt;
        }
    }
    return loaded;
}

namespace {

// Sets a column of a row by name.
void put(const TableLayout& layout, Row& row, const char* column, const Value& v) {
    // A column the layout does not have is passed over, so a caller may set it for tables of
    // different shape.
    const int i = layout.columnIndex(QString::fromLatin1(column));
    if (i >= 0)
        row[static_cast<std::size_t>(i) + 1] = v;
}
// Unlike put, this needs a column that is in the layout; the index is not checked. A value that is
// no integer, Null among them, reads as 0.
qint64 get(const TableLayout& layout, const Row& row, const char* column) {
    const int i = layout.columnIndex(QString::fromLatin1(column));
    const Value& v = row[static_cast<std::size_t>(i) + 1];
    return v.kind == Value::Kind::Integer ? v.integer : 0;
}
// The new id of an old one, or the old one when it is not in the set.
Value mapped(const std::map<qint32, qint32>& map, qint64 old, bool isNull) {
    if (isNull)
        return Value::null();
    // With a map of 7 to 31, the reference 7 becomes 31 and the reference 9 stays 9. A Null has
    // left above and stays Null.
    const auto it = map.find(static_cast<qint32>(old));
    return Value::ofInteger(it == map.end() ? old : it->second);
}
void remap(const TableLayout& layout, Row& row, const char* column, const std::map<qint32, qint32>& map) {
    const int i = layout.columnIndex(QString::fromLatin1(column));
    Value& v = row[static_cast<std::size_t>(i) + 1];
    v = mapped(map, v.integer, v.isNull());
}

// The name of the folder holding the file a stored location names ("\" or "/").
QString folderOfLocation(const QString& location) {
    // "D:\Docs\12\345.Doc" gives "12". A bare "345.Doc" has no folder and gives an empty text, for
    // which the caller falls back on the company id.
    QStringList parts = QString(location).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts[parts.size() - 2] : QString();
}

}  // namespace

// A filed letter names its contact, company and template in its properties: after the
// renumbering they name the ids its history row now holds. A property the letter does
// not have is not added, and a file that is no document the word processor reads is
// left as it was copied.
void BackupSession::renewDocumentIds(const fs::path& file, const TableLayout& history, const Row& row) {
    struct Link {
        const char* property;
        const char* column;
    };
    static constexpr Link links[] = {
        {"Db Contact_Id", "Contact_Id"}, {"Db Company_Id", "Company_Id"}, {"TemplateNumber", "Template_Id"}};
    // Errors are logged and go no further, so one letter that cannot be opened or saved does not
    // roll back the whole restore.
    try {
        auto document = platform::wordproc::Document::open(p2q(file));
        bool changed = false;
        for (const Link& link : links) {
            const QString name = QString::fromLatin1(link.property);
            const auto property = document->customProperty(name);
            // insertAll has already renumbered this row in place, so the column holds the new id.
            const Value& v = row[static_cast<std::size_t>(history.columnIndex(QString::fromLatin1(link.column))) + 1];
            // A property that already has the right number is left alone, and so is one whose
            // column is Null. When none differs, the file is not saved again.
            if (!property || v.kind != Value::Kind::Integer || property->value.toLongLong() == v.integer) continue;
            platform::wordproc::CustomProperty renewed = *property;
            renewed.value = QVariant(static_cast<qint32>(v.integer));
            renewed.type = platform::wordproc::PropertyType::Number;
            document->setCustomProperty(renewed);
            changed = true;
        }
        if (changed) document->saveAs(p2q(file));
    } catch (const std::exception& e) {
        log(QStringLiteral("(*) Document ids not renewed in %1: %2")
                .arg(p2q(file.filename()), QString::fromUtf8(e.what())),
            false, 4);
    }
}

// Inserts the set's rows under new ids and builds the new files in the two staged folders. It runs
// inside Restore's transaction, and an exception cancels the restore. The order matters: a table
// goes in after those it refers to, because its references are translated with the id maps those
// have filled. Companies and contacts refer to each other, so a company's contact person is set
// afterwards.
void BackupSession::insertAndRenumber(LoadedSet& set, RestoreOutcome& outcome, const fs::path& setPath,
                                      const fs::path& newTemplates, const fs::path& newDocuments) {
    // Looking up a table that had no rows makes an empty map, and with that remap leaves the
    // references as they are.
    auto& maps = outcome.idMaps;
    // Adjusts and inserts all rows of one table, and returns each new Id with a pointer to its
    // row. The pointers lead into set.rows, so those lists must not grow or shrink while the
    // results are in use. The table name must be one FindTable knows.
    auto insertAll = [&](const char* table, const char* businessId, auto&& adjust) {
        const TableLayout& layout = *FindTable(QString::fromLatin1(table));
        if (!set.rows.count(layout.table)) {
            log(layout.table + QStringLiteral(", nothing to restore .."), false, 3);
            return std::vector<std::pair<qint32, Row*>>{};
        }
        std::vector<Row>& rows = set.rows[layout.table];
        log(layout.table, false, 3);
        if (const auto bad = set.unreadable.find(layout.table); bad != set.unreadable.end()) {
            log(QStringLiteral("Errors detected: ") + QString::number(bad->second.size()), false, 4);
            log(QStringLiteral("Line ##    Fields expected     Fields encountered"), false, 4);
            for (const RejectedLine& r : bad->second)
                log(QStringLiteral("%1\t\t%2\t\t\t%3").arg(r.lineNumber).arg(layout.fieldCount()).arg(r.fieldsFound), false, 4);
        }
        // Changes the rows in memory before they go in. Later steps read the renumbered references
        // from these same rows.
        for (Row& row : rows)
            adjust(layout, row);
        // Many rows per statement; each row's business id becomes its new Id as it goes in.
        const std::vector<qint64> ids = insertRows(layout, rows, businessId ? QString::fromLatin1(businessId) : QString());
        std::vector<std::pair<qint32, Row*>> made;
        made.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto id = static_cast<qint32>(ids[i]);
            // The row in memory still has its old business id, which makes it the key here: a
            // template with id 7 that went in as Id 31 gives the entry 7 to 31. The template loop
            // below reads the old id from the row in the same way to find its file.
            if (businessId)
                maps[layout.table][static_cast<qint32>(get(layout, rows[i], businessId))] = id;
            made.emplace_back(id, &rows[i]);
        }
        return made;
    };
    // The rows become those of the user who restores, whatever user id the set holds.
    auto owned = [&](const TableLayout& layout, Row& row) { put(layout, row, "User_Id", Value::ofInteger(userId_)); };

    log(QStringLiteral("Tables: Restoring backup information for:"), false, 1);
    const auto companies = insertAll("Companies", "Company_Id", owned);
    insertAll("Contacts", "Contact_Id", [&](const TableLayout& layout, Row& row) {
        owned(layout, row);
        remap(layout, row, "Company_Id", maps[u"Companies"_qs]);
    });
    const auto templates = insertAll("Template_Definition", "Template_Id", owned);
    insertAll("Mailing_Definition", "Mailing_Id", [&](const TableLayout& layout, Row& row) {
        owned(layout, row);
        remap(layout, row, "Template_Id", maps[u"Template_Definition"_qs]);
    });
    // The relation tables have no id of their own that others refer to, so no map is made for
    // them.
    insertAll("RelationContactsAndMailing", nullptr, [&](const TableLayout& layout, Row& row) {
        remap(layout, row, "Mailing_Id", maps[u"Mailing_Definition"_qs]);
        remap(layout, row, "Contact_Id", maps[u"Contacts"_qs]);
    });
    insertAll("RelationContactsAndCompanies", nullptr, [&](const TableLayout& layout, Row& row) {
        remap(layout, row, "Contact_Id", maps[u"Contacts"_qs]);
        remap(layout, row, "Company_Id", maps[u"Companies"_qs]);
    });
    // The old folder of each history document, read before its company id is renumbered.
    std::map<const Row*, std::pair<QString, qint64>> oldDocs;
    const TableLayout& history = *FindTable(u"DocumentHistory"_qs);
    // (Looked up, not made: a set without the table's file logs that it has nothing.)
    const auto historyRows = set.rows.find(history.table);
    if (historyRows != set.rows.end()) {
        for (const Row& row : historyRows->second) {
            const Value& loc = row[static_cast<std::size_t>(history.columnIndex(u"Location"_qs)) + 1];
            QString folder = folderOfLocation(loc.text);
            // A row without a usable location is looked for under its old company id, the name a
            // company's folder had when it was filed.
            if (folder.isEmpty()) folder = QString::number(get(history, row, "Company_Id"));
            oldDocs[&row] = {folder, get(history, row, "Doc_Id")};
        }
    }
    const auto docs = insertAll("DocumentHistory", "Doc_Id", [&](const TableLayout& layout, Row& row) {
        remap(layout, row, "Contact_Id", maps[u"Contacts"_qs]);
        remap(layout, row, "Company_Id", maps[u"Companies"_qs]);
        remap(layout, row, "Template_Id", maps[u"Template_Definition"_qs]);
        // Outside corporate mode a document becomes the user's own. It then falls under the filter
        // that selection and the Delete in Restore use, so a later backup or restore finds it
        // again. In corporate mode both columns stay as the set has them.
        if (!corporate()) {
            owned(layout, row);
            put(layout, row, "Company_Doc", Value::ofBoolean(false));
        }
    });
    if (corporate() && set.hasMenus)
        insertAll("Menus", nullptr, [](const TableLayout&, Row&) {});

    // A company's contact person, known only once the contacts are in: set-wise, a few
    // hundred companies per statement.
    const TableLayout& companyLayout = *FindTable(u"Companies"_qs);
    std::vector<std::pair<qint32, qint32>> people;  // company Id -> new contact id
    for (const auto& [id, row] : companies) {
        // insertAll changed just the owner in these rows, so Contact_Id is still the old one.
        const qint64 old = get(companyLayout, *row, "Contact_Id");
        const auto it = maps[u"Contacts"_qs].find(static_cast<qint32>(old));
        // No contact person (0), one that is not in the set, or an id that did not change needs no
        // update.
        if (old != 0 && it != maps[u"Contacts"_qs].end() && it->second != old)
            people.emplace_back(id, it->second);
    }
    for (std::size_t from = 0; from < people.size(); from += kCompaniesPerUpdate) {
        const std::size_t to = std::min(people.size(), from + kCompaniesPerUpdate);
        QString cases, list;
        // Companies 31 and 32 with new contacts 57 and 60 give "case Id when 31 then 57 when 32
        // then 60 end where Id in (31,32)". The list is needed: a case without a match yields Null
        // and would wipe the contact of companies not named.
        for (std::size_t i = from; i < to; ++i) {
            cases += QStringLiteral(" when %1 then %2").arg(people[i].first).arg(people[i].second);
            list += (i > from ? QStringLiteral(",") : QString()) + QString::number(people[i].first);
        }
        exec(QStringLiteral("Update Companies set Contact_Id = case Id%1 end where Id in (%2)").arg(cases, list));
    }

    // Template files under their new names, their "TemplateNumber" renewed.
    const TableLayout& templateLayout = *FindTable(u"Template_Definition"_qs);
    // Made even when there are no templates, because Restore renames this folder to the live name
    // in any case. The same holds for the documents folder further down.
    files_.makeFolders(newTemplates);
    for (const auto& [id, row] : templates) {
        const qint64 old = get(templateLayout, *row, "Template_Id");
        const auto source = findNoCase(setPath / "Templates", QString::number(old) + QStringLiteral(".doc"));
        if (!source) {
            log(QStringLiteral("(*) Template file missing from the backup: %1.doc").arg(old), false, 4);
            continue;
        }
        const fs::path dest = newTemplates / (std::to_string(id) + ".doc");
        files_.copyFile(*source, dest);
        // A template the word processor cannot handle stays as copied and gets a line in the log.
        // Other exceptions, such as a failed file copy, still end the restore.
        try {
            auto document = platform::wordproc::Document::open(p2q(dest));
            document->deleteCustomProperty(QStringLiteral("Template"));
            document->deleteCustomProperty(QStringLiteral("TemplateNumber"));
            document->setCustomProperty(
                {QStringLiteral("TemplateNumber"), platform::wordproc::PropertyType::Number, QVariant(id), false});
            document->saveAs(p2q(dest));
        } catch (const platform::wordproc::DocumentError& e) {
            log(QStringLiteral("(*) TemplateNumber not renewed in %1: %2").arg(p2q(dest.filename()), e.message()), false, 4);
        }
    }

    // Filed documents under their new company folder and id.
    files_.makeFolders(newDocuments);
    for (const auto& [id, row] : docs) {
        // The new company id, as the row was renumbered on insertion. The old folder and document
        // id come from oldDocs and lead to the file in the set.
        const qint64 company = get(history, *row, "Company_Id");
        const auto& [folder, oldDoc] = oldDocs[row];
        // Names the live folder, although the file is staged elsewhere for now, because the swap
        // comes later. With "D:/Docs", company 31 and Id 90 the row gets "D:/Docs/31/90.Doc"; the
        // copy waits at 31/90.Doc in the staged folder and arrives there by the rename.
        const QString finalPath = folders_.documents + QStringLiteral("/%1/%2.Doc").arg(company).arg(id);
        const auto source = findNoCase(setPath / "History" / folder.toStdString(),
                                       QString::number(oldDoc) + QStringLiteral(".Doc"));
        if (source) {
            files_.makeFolders(newDocuments / std::to_string(company));
            const fs::path dest = newDocuments / std::to_string(company) / (std::to_string(id) + ".Doc");
            files_.copyFile(*source, dest);
            renewDocumentIds(dest, history, *row);
        } else {
            log(QStringLiteral("(*) Document missing from the backup: %1/%2.Doc").arg(folder).arg(oldDoc), false, 4);
        }
        // Done for a document whose file is missing as well, so that no row keeps a location from
        // before the restore.
        exec(QStringLiteral("Update DocumentHistory set Doc_Id = Id, Location = %1 where Id = %2")
                 .arg(SqlLiteral(Value::ofText(finalPath)))
                 .arg(id));
    }
}

// Brings the contact items back after the tables are committed, so a failure here does not undo
// the restore. With copies in the set's mail folder these are used; if that folder is missing or
// empty, items are made from the Contacts table. The argument maps old contact ids to new ones.
void BackupSession::restoreContactItems(const QString& name, const std::map<qint32, qint32>& contacts) {
    using namespace platform::mailclient;
    reporter_.mark(6, MarkState::Grey);
    reporter_.mark(10, MarkState::Grey);
    log(QStringLiteral("Outlook: ## Restored"), false, 1);
    const Folder contactsFolder = mail_->defaultFolder(FolderContacts);
    std::optional<Folder> source;
    if (auto backups = mail_->defaultFolder(FolderDrafts).folder(QString::fromLatin1(kContactBackups)))
        source = backups->folder(name);
    const bool missing = !source;
    if (missing || source->count() == 0) {
        const QString what = missing ? QStringLiteral(" does not exist !") : QStringLiteral(" contains no items !");
        reporter_.message({QStringLiteral("Backupfolder: ") + name + what,
                           QStringLiteral("New Outlook contactitems will be generated from Table")},
                          0);
        log(QStringLiteral("(*) Backupfolder: ") + name + what, false, 2);
        log(QStringLiteral("New Outlook contactitems were generated from Table"), false, 2);
    }
    // The items now in the folder are kept aside, not deleted.
    const Folder replaced =
        mail_->defaultFolder(FolderDrafts).addFolder(QString::fromLatin1(kContactBackups)).addFolder(name + u"-replaced"_qs);
    for (ContactItem& item : contactsFolder.items())
        item.move(replaced);
    int restored = 0, notFound = 0;
    // The first test protects the second, since source holds nothing when the folder is missing.
    if (!missing && source->count() > 0) {
        for (const auto& [oldId, newId] : contacts) {
            // The items carry the contact id in User1. The copies were made under the old ids, so
            // the search uses the old one and the restored item gets the new: found by "7", saved
            // with "31".
            if (auto item = source->findByUser1(QString::number(oldId)); item && item->itemClass() == ClassContact) {
                // Works on a copy, so the set keeps its items and can be restored again.
                ContactItem copy = item->copy();
                copy.set(ContactField::User1, QString::number(newId));
                copy.save();
                copy.move(contactsFolder);
                ++restored;
            } else {
                ++notFound;
            }
        }
        // Distribution lists and other entries that are no contact come back as they were.
        int others = 0;
        for (const ContactItem& item : source->items()) {
            if (item.itemClass() != ClassContact) {
                item.copy().move(contactsFolder);
                ++others;
            }
        }
        if (others > 0) log(QString::number(others) + QStringLiteral("\t Items other then Contacts"), false, 2);
    } else {
        // Reads the rows just committed, so the ids written to User1 below are already the new
        // ones, and a later backup and restore can find these items by them.
        Recordset rs = db_.execute(QStringLiteral("Select * from Contacts where User_Id = %1 order by Contact_Id").arg(userId_));
        for (; !rs.eof(); rs.moveNext()) {
            ContactItem item = contactsFolder.add();
            auto text = [&](const char* f) { return rs.field(QString::fromLatin1(f)).toString(); };
            item.set(ContactField::FirstName, text("FirstName"));
            item.set(ContactField::MiddleName, text("MiddleName"));
            item.set(ContactField::LastName, text("LastName"));
            item.set(ContactField::FullName, text("FullName"));
            item.set(ContactField::User1, text("Contact_Id"));
            item.set(ContactField::User2, rs.field(u"Deleted"_qs).toBool() ? u"Deleted"_qs : QString());
            item.set(ContactField::User3, text("Attn"));
            item.set(ContactField::User4, text("Salutation"));
            item.set(ContactField::JobTitle, text("Function"));
            item.set(ContactField::Department, text("Department"));
            item.set(ContactField::HomeTelephoneNumber, text("Phone"));
            item.set(ContactField::MobileTelephoneNumber, text("Mobile"));
            item.set(ContactField::HomeFaxNumber, text("Fax"));
            item.set(ContactField::Email1Address, text("EmailAddress"));
            item.save();
            ++restored;
        }
    }
    log(QString::number(restored) + QStringLiteral("\t Contacts"), false, 2);
    if (notFound > 0)
        log(QString::number(notFound) + QStringLiteral("\t Contacts not found in table"), false, 2);
    reporter_.mark(6, MarkState::Ticked);
    reporter_.mark(10, MarkState::Ticked);
}

// Replaces the user's data by that of a set. First come the checks and questions that may refuse,
// then the swap of rows and folders with an undo for each step, then the commit. What follows the
// commit, deleting the old folders and restoring the contact items, is reported when it fails but
// no longer changes the result.
RestoreOutcome BackupSession::Restore(const QString& name) {
    RestoreOutcome outcome;
    // Records the reason and returns the outcome as it stands. show is false where the user has
    // cancelled or been told already.
    auto refuse = [&](const QString& why, bool show) {
        outcome.refusal = why;
        if (show)
            reporter_.message({QStringLiteral("The backup was not restored; nothing was changed."), why}, 0);
        return outcome;
    };
    if (authorised_ && !authorised_())
        return refuse(QStringLiteral("No authorisation.."), false);
    if (name.isEmpty()) {
        reporter_.message({QStringLiteral("Select an item from the list first")}, 1000);
        return refuse(QStringLiteral("No backup selected"), false);
    }
    const fs::path setPath = q2p(folders_.backupsRoot) / name.toStdString();
    if (!setMoment(name) || !files_.isDirectory(setPath))
        return refuse(QStringLiteral("Backup not found: ") + p2q(setPath), true);
    if (!reporter_.question({QStringLiteral("Please confirm"), QStringLiteral("Start restore"), name}))
        return refuse(QStringLiteral("Restore cancelled"), false);
    if (!closeDocuments())
        return refuse(QStringLiteral("Restore cancelled"), false);
    for (int m = 1; m <= 10; ++m)
        reporter_.mark(m, MarkState::Cleared);

    QString refusal;
    std::optional<LoadedSet> set;
    try {
        set = loadSet(setPath, refusal);
    } catch (const FileError& e) {
        refusal = e.message();
    }
    // A refusal by the user's own answer in loadSet is recognised by its text and shows no
    // message.
    if (!set)
        return refuse(refusal, refusal != u"Restore cancelled");

    log(QStringLiteral("Restore executed"), true, 0);
    log(QStringLiteral("From Folder: ") + p2q(setPath), false, 0);

    const fs::path templates = q2p(folders_.templates), documents = q2p(folders_.documents);
    const fs::path newTemplates = sibling(templates, kStaged), oldTemplates = sibling(templates, kAside);
    const fs::path newDocuments = sibling(documents, kStaged), oldDocuments = sibling(documents, kAside);
    // Each pair is the place where something is now and the place it came from. A pair is added
    // after its rename has succeeded, so the undo does not touch what was never moved.
    std::vector<std::pair<fs::path, fs::path>> renamed;  // done, to undo before the commit
    bool inTransaction = false;
    // What an interrupted restore left is finished or rolled back first.
    try {
        // Has to come before the staging: an old folder still standing under ".restore-old" would
        // be in the way when the live folder is renamed to that name.
        for (const QString& line : FinishInterruptedRestore(folders_, files_)) log(line, false, 1);
    } catch (const FileError& e) {
        log(QStringLiteral("(*) Restore failed, nothing was changed: ") + e.message(), false, 1);
        return refuse(e.message(), true);
    }
    holdLog_ = true;
    try {
        // Staged copies of a set are all that is deleted before the commit.
        for (const fs::path& p : {newTemplates, newDocuments})
            if (files_.exists(p))
                files_.removeAll(p);
        logOriginals();
        db_.beginTrans();
        inTransaction = true;
        const QString n = QString::number(userId_);
        // The order counts. The relation tables come first, because their conditions look up the
        // user's contacts and companies; once those rows were gone, the subqueries would find
        // nothing and the relations would stay behind.
        const std::pair<const char*, QString> deletes[] = {
            {"RelationContactsAndMailing",
             QStringLiteral("Delete * from RelationContactsAndMailing where Contact_Id in (Select Contact_Id from "
                            "Contacts where User_Id = %1)")
                 .arg(n)},
            {"RelationContactsAndCompanies",
             QStringLiteral("Delete * from RelationContactsAndCompanies where Company_Id in (Select Company_Id from "
                            "Companies where User_Id = %1)")
                 .arg(n)},
            {"Template_Definition", QStringLiteral("Delete * from Template_Definition where User_Id = %1").arg(n)},
            {"Mailing_Definition", QStringLiteral("Delete * from Mailing_Definition where User_Id = %1").arg(n)},
            {"DocumentHistory",
             corporate()
                 ? QStringLiteral("Delete * from DocumentHistory where Company_Doc = True")
                 : QStringLiteral("Delete * from DocumentHistory where User_Id = %1 and Company_Doc = False").arg(n)},
            {"Companies", QStringLiteral("Delete * from Companies where User_Id = %1").arg(n)},
            {"Contacts", QStringLiteral("Delete * from Contacts where User_Id = %1").arg(n)},
        };
        for (const auto& [table, sql] : deletes) {
            exec(sql);
            // Puts the heading above the first table. The name is compared as text, since ==
            // between two char pointers would compare addresses.
            if (table == std::string_view("RelationContactsAndMailing"))
                log(QStringLiteral("Tables: Deleting original information for:"), false, 1);
            log(QString::fromLatin1(table), false, 3);
        }
        // The shared menus come back only from a corporate set that holds them.
        if (corporate() && set->hasMenus) {
            exec(QStringLiteral("Delete * from Menus"));
            log(QStringLiteral("Menus"), false, 3);
        }
        insertAndRenumber(*set, outcome, setPath, newTemplates, newDocuments);
        // The templates folder is replaced whole; of the documents folder only the
        // company folders are: the user's entries move into the new folder.
        for (const auto& [current, aside, fresh, keepUsers] :
             {std::tuple{templates, oldTemplates, newTemplates, false},
              std::tuple{documents, oldDocuments, newDocuments, true}}) {
            // A data folder that does not exist yet has nothing to put aside, and the staged
            // folder simply takes its name.
            if (files_.exists(current)) {
                files_.rename(current, aside);
                renamed.emplace_back(aside, current);
            }
            files_.rename(fresh, current);
            renamed.emplace_back(current, fresh);
            if (keepUsers && files_.exists(aside)) {
                // After this loop the folder put aside holds the old company folders alone, so it
                // can be deleted after the commit without loss to the user.
                for (const fs::path& entry : userEntries(files_, aside)) {
                    files_.rename(entry, current / entry.filename());
                    renamed.emplace_back(current / entry.filename(), entry);
                }
            }
        }
        // The commit comes after all renames. If it fails, the handler can still put every folder
        // back; a rename failing after the commit would leave new rows with old files.
        db_.commitTrans();
        inTransaction = false;
    } catch (const std::exception& e) {
        const QString cause = QString::fromUtf8(e.what());
        if (inTransaction) {
            try {
                db_.rollbackTrans();
            } catch (const std::exception&) {
            }
        }
        std::error_code ec;
        // Goes backwards, because later moves rest on earlier ones: the user's entries go back to
        // the old folder first, then the new folder returns to its staged name, and then the old
        // one gets its live name again. Errors are ignored so that the remaining steps are still
        // tried.
        for (auto it = renamed.rbegin(); it != renamed.rend(); ++it)
            fs::rename(it->first, it->second, ec);
        // The staged folders can go only now, after the undo has moved the new content back to
        // them.
        fs::remove_all(newTemplates, ec);
        fs::remove_all(newDocuments, ec);
        // The held lines describe work that was rolled back. holdLog_ must be off before the next
        // log call, or the failure itself would be held and not reach the log.
        heldLog_.clear();
        holdLog_ = false;
        log(QStringLiteral("(*) Restore failed, nothing was changed: ") + cause, false, 1);
        return refuse(cause, true);
    }
    flushLog();
    outcome.restored = true;
    // What the restore replaced is marked done (an interrupted restore found with the mark
    // is finished, without it rolled back), then deleted: only company folders and
    // templates of the data set are left in it.
    for (const fs::path& current : {templates, documents}) {
        const fs::path aside = sibling(current, kAside), done = sibling(current, kDone);
        try {
            if (files_.exists(aside)) {
                try {
                    // The rename sets the mark in one step, so a break during the delete that
                    // follows leaves a folder that FinishInterruptedRestore knows to finish
                    // deleting.
                    files_.rename(aside, done);
                } catch (const FileError&) {
                    // Unmarked it would be taken for an uncommitted restore: deleted now.
                    files_.removeAll(aside);
                }
            }
            if (files_.exists(done)) files_.removeAll(done);
        } catch (const FileError& e) {
            // Names whichever of the two folders is still there, for the caller to report. The
            // restore itself counts as done.
            outcome.leftOvers << p2q(files_.exists(aside) ? aside : done);
            log(QStringLiteral("(*) Old folder left behind: ") + e.message(), false, 1);
        }
    }
    if (!corporate() && mail_) {
        // The tables and files are committed, so an error of the mail client is logged and shown
        // while the outcome stays restored.
        try {
            restoreContactItems(name, outcome.idMaps[u"Contacts"_qs]);
        } catch (const std::exception& e) {
            log(QStringLiteral("(*) Contact items not restored: ") + QString::fromUtf8(e.what()), false, 2);
            reporter_.message({QStringLiteral("The contact items of the mail client could not be restored:"),
                               QString::fromUtf8(e.what())},
                              0);
        }
    }
    return outcome;
}

}  // namespace duruduz::backup
