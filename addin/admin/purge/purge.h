#pragma once
// Removing for good what was deleted softly in one data set: templates with their history
// rows and documents, companies with their contact links, history rows and document
// folders, contacts with their mailing and company links and their mirror items in the
// mail client. No widgets: frmCleanup runs it and shows the progress marks.
//
// All rows go in one transaction. Files, folders and mail-client items are removed only
// after the commit, so a refused statement leaves rows, files and items as they were.
// Only files inside the data set's documents folder are ever deleted. A folder that
// cannot be deleted, or a mail client that is not there, is reported in the log and the
// rest goes on. Log lines are details of the current log topic, written after the rows
// are committed (a rolled-back transaction would take them with it).

#include "platform/ado/ado.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform::mailclient {
class Namespace;
}

namespace duruduz::purge {

// A file or folder that could not be deleted, naming it and the cause.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The deletions of files and folders; tests replace it to make one fail.
class PurgeFiles {
public:
    virtual ~PurgeFiles() = default;
    // A missing file is not an error.
    virtual void removeFile(const QString& path);
    // The folder with everything in it.
    virtual void removeFolder(const QString& path);
};

// The progress boxes of the purge window, 0 to 9: templates 0-2, companies 3-5,
// contacts 6-9.
enum class Mark { Cleared = 0, Ticked = 1, Grey = 2 };

struct PurgeCounts {
    int templates = 0;
    int templateDocuments = 0;  // history rows of the purged templates
    int companies = 0;
    int companyDocuments = 0;  // files in the purged companies' folders
    int contacts = 0;
    int outlookContacts = 0;  // mail-client items deleted
};

struct PurgeOutcome {
    bool executed = false;  // the rows were committed
    QString failure;        // why nothing changed, when not executed
    PurgeCounts counts;
    QStringList foldersLeft;  // company folders that could not be deleted
};

class Purge {
public:
    // documentsFolder: the data set's documents folder (corporate: the corporate
    // Documents folder; personal: the user's folder in the personal Documents folder).
    // Without an absolute folder no file or folder is deleted.
    Purge(platform::ado::Connection& connection, qint32 currentUserId, QString documentsFolder);

    // The mail client whose contact items mirror the contacts; none skips that step.
    void setMailClient(std::shared_ptr<platform::mailclient::Namespace> mail) { mail_ = std::move(mail); }
    void setFiles(PurgeFiles& files) { files_ = &files; }
    // Whether the user may change the data set; asked first (default yes).
    void setAuthorisation(std::function<bool()> authorised) { authorised_ = std::move(authorised); }
    // Called as each progress box changes.
    void setMarks(std::function<void(int box, Mark state)> marks) { marks_ = std::move(marks); }
    // The k-th statement from now (1 = the next) is refused; 0 never.
    void failAtStatement(int k) { failStatementAt_ = k; }

    PurgeOutcome Execute();

    // Deletes the mail-client item whose User1 holds the contact id; true when one was
    // deleted. Errors of the mail client are not trapped.
    static bool DeleteOutlookContactItem(platform::mailclient::Namespace& mail, qint32 contactId);

private:
    struct Plan;
    platform::ado::Recordset exec(const QString& sql);
    void mark(int first, int last, Mark state);
    void purgeTemplates(Plan& plan);
    void purgeCompanies(Plan& plan);
    void purgeContacts(Plan& plan);
    void removeTemplateDocuments(Plan& plan);
    void removeCompanyFolders(Plan& plan, PurgeOutcome& outcome);
    void removeContactItems(Plan& plan, PurgeOutcome& outcome);
    bool insideDocuments(const QString& path) const;
    void log(const QString& text, int indent);

    platform::ado::Connection& db_;
    qint32 userId_;
    QString documents_;
    std::shared_ptr<platform::mailclient::Namespace> mail_;
    PurgeFiles defaultFiles_;
    PurgeFiles* files_ = &defaultFiles_;
    std::function<bool()> authorised_;
    std::function<void(int, Mark)> marks_;
    int failStatementAt_ = 0;
};

}  // namespace duruduz::purge
