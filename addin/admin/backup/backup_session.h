#pragma once
// Backing up one data set into a dated set, listing and deleting sets, and restoring a set
// with every row renumbered. The maintenance window owns a BackupSession and shows what
// it reports (log lines, progress marks, status, messages, questions) through
// BackupReporter. Files go through BackupFiles, a thin layer over std::filesystem that
// tests can make fail at a chosen operation; statements can be made to fail the same way.

#include "addin/admin/backup/table_file.h"
#include "platform/ado/ado.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace platform::mailclient {
class Namespace;
}
namespace platform::wordproc {
class Application;
}

namespace duruduz::backup {

// A failure of a file operation, naming the operation, the path and the cause.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

class BackupFiles {
public:
    using path = std::filesystem::path;
    virtual ~BackupFiles() = default;

    // The k-th operation from now (1 = the next) raises FileError; 0 never.
    void failAtOperation(int k) { failAt_ = k; }
    int operationCount() const { return count_; }

    bool exists(const path& p) const;
    bool isDirectory(const path& p) const;
    std::vector<path> files(const path& dir) const;    // regular files directly in dir, by name
    std::vector<path> folders(const path& dir) const;  // sub-folders, by name
    void makeFolders(const path& p);
    void copyFile(const path& from, const path& to);  // replaces to
    void writeFile(const path& p, const QByteArray& bytes);
    QByteArray readFile(const path& p);
    void rename(const path& from, const path& to);
    void removeFile(const path& p);
    void removeAll(const path& p);

private:
    void step(const char* what, const path& p);
    int failAt_ = 0;
    int count_ = 0;
};

enum class MarkState { Cleared, Grey, Ticked };

class BackupReporter {
public:
    virtual ~BackupReporter() = default;
    virtual void log(const QString& text, bool topic, int indent) = 0;
    virtual void mark(int number, MarkState state) = 0;
    virtual void status(const QString& text) = 0;
    // A timed message (milliseconds; 0 for a plain box).
    virtual void message(const QStringList& lines, int milliseconds) = 0;
    // A question asked whatever the safety setting; true for Yes.
    virtual bool question(const QStringList& lines) = 0;
    // A question that follows the user's safety setting: with it off, Yes without asking.
    // Unless told the setting, asked as question() asks.
    virtual bool confirm(const QStringList& lines) { return question(lines); }
};

// The folders of the data set, as local paths.
struct DataSetFolders {
    QString templates;
    QString documents;
    QString backupsRoot;
};

struct RestoreOutcome {
    bool restored = false;
    QString refusal;          // why nothing was changed, when not restored
    QStringList leftOvers;    // set-aside folders that could not be deleted after the commit
    std::map<QString, std::map<qint32, qint32>> idMaps;  // per table: old business id -> new
};

// The query that selects a table's rows of a data set (user -1: the corporate one) for a
// backup, Id first, then the layout's columns, in file order.
QString BackupSelection(const TableLayout& layout, qint32 user);
// The current row of such a query as values, Id first: what a table file holds for it
// (WriteTableFile of these rows gives the bytes a backup writes).
Row BackupRow(const TableLayout& layout, const platform::ado::Recordset& rows);

class BackupSession {
public:
    BackupSession(platform::ado::Connection& connection, qint32 currentUserId, DataSetFolders folders,
                  BackupReporter& reporter, BackupFiles& files);

    // The mail client of a personal data set; without it no contact items are handled.
    void setMailClient(std::shared_ptr<platform::mailclient::Namespace> mail) { mail_ = std::move(mail); }
    // The word processor whose open documents a backup or restore closes before it
    // starts, asking about each changed one (Yes saves, No drops the changes, Cancel
    // stops the command before it changes anything); without it nothing is closed.
    void setWordProcessor(platform::wordproc::Application* word) { word_ = word; }
    // Whether the user may change the data set (restore, delete); default yes.
    void setAuthorisation(std::function<bool()> authorised) { authorised_ = std::move(authorised); }
    // The k-th statement from now (1 = the next) raises an error; 0 never.
    void failAtStatement(int k) { failStatementAt_ = k; }

    bool corporate() const { return userId_ == -1; }

    // "dd-mm-yy-hh-mm" of a moment.
    static QString SetName(const QDateTime& moment);
    // Writes a set for the moment; returns its name, or nothing when it was refused or
    // failed (a failure leaves no set and loses no file; the cause is reported).
    std::optional<QString> Backup(const QDateTime& moment);
    // The sets under the backups root, oldest first.
    QStringList ListBackups() const;
    // Deletes the set after two questions, the second one following the safety setting
    // (confirm), with the mail client's copies of its contact items and what its restores
    // put aside there; true when deleted. A name that is no set's is refused.
    bool DeleteBackup(const QString& name);
    // Replaces the data set by the set's contents; see RestoreOutcome. Of the documents
    // folder only the company folders are replaced: the user's own files and folders there
    // stay. A set written now is refused whole, naming the file, when a table file is
    // missing, empty or not what its manifest lists.
    RestoreOutcome Restore(const QString& name);
    // A restore swaps each folder of the data set for a staged one through two renames
    // and puts the old one aside until its commit is marked. What an interrupted restore
    // left is finished (marked) or rolled back (not marked), and its staged copies removed;
    // nothing of the user's is deleted. Returns a line per folder mended. Start-up and
    // each restore call it.
    static QStringList FinishInterruptedRestore(const DataSetFolders& folders, BackupFiles& files);

private:
    struct LoadedSet;
    platform::ado::Recordset exec(const QString& sql);
    // Raises the injected failure when the statement's turn has come.
    void countStatement(const QString& sql);
    // The rows through the batch insert (one statement for failure injection); their new
    // Ids in row order, each row's businessId column set to its Id when given.
    std::vector<qint64> insertRows(const TableLayout& layout, const std::vector<Row>& rows, const QString& businessId);
    void writeTables(const std::filesystem::path& target);
    void backupTemplates(const std::filesystem::path& target);
    void backupDocuments(const std::filesystem::path& target);
    void backupContactItems(const QString& name);
    std::optional<LoadedSet> loadSet(const std::filesystem::path& set, QString& refusal);
    void insertAndRenumber(LoadedSet& set, RestoreOutcome& outcome, const std::filesystem::path& setPath,
                           const std::filesystem::path& newTemplates, const std::filesystem::path& newDocuments);
    // The restore log's count of the company folders, their documents and the templates
    // that the restore replaces.
    void logOriginals();
    void renewDocumentIds(const std::filesystem::path& file, const TableLayout& history, const Row& row);
    void restoreContactItems(const QString& name, const std::map<qint32, qint32>& contacts);
    // Closes the open documents as setWordProcessor says; false when one stays open.
    bool closeDocuments();
    void flushLog();
    void log(const QString& text, bool topic, int indent);

    platform::ado::Connection& db_;
    qint32 userId_;
    DataSetFolders folders_;
    BackupReporter& reporter_;
    BackupFiles& files_;
    std::shared_ptr<platform::mailclient::Namespace> mail_;
    std::function<bool()> authorised_;
    platform::wordproc::Application* word_ = nullptr;
    int failStatementAt_ = 0;
    bool holdLog_ = false;  // inside a transaction: log lines wait for its end
    std::vector<std::tuple<QString, bool, int>> heldLog_;
};

}  // namespace duruduz::backup
