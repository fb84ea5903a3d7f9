/*
 * Purges one data set in two phases joined by a Plan. Inside a transaction, purgeTemplates,
 * purgeCompanies and purgeContacts delete rows and record in the Plan which files, folders and
 * mail items belong to them. After the commit the remove methods work through that record, and
 * what they cannot delete becomes a note instead of stopping the run. Execute drives both phases,
 * moves the progress marks and writes the collected notes and counts to the log at the end. The
 * order matters, since a rollback can restore rows but not files.
 */
#include "addin/admin/purge/purge.h"

#include "addin/core/log/log_writer.h"
#include "platform/mailclient/mailclient.h"
#include "platform/text/paths.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace duruduz::purge {

namespace {

fs::path q2p(const QString& s) {
    return fs::path(s.toStdString());
}

FileError fileError(const char* what, const QString& path, const std::error_code& ec) {
    return FileError(QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromStdString(ec.message())));
}

// A log line held back until the transaction is over, with the indent it will be written at.
struct LogLine {
    QString text;
    int indent;
};

}  // namespace

void PurgeFiles::removeFile(const QString& path) {
    std::error_code ec;
    // With an error_code, remove reports a missing file by returning false and leaves ec clear, so
    // only a real failure throws.
    fs::remove(q2p(path), ec);
    if (ec) throw fileError("Deleting", path, ec);
}

void PurgeFiles::removeFolder(const QString& path) {
    std::error_code ec;
    // The folder is emptied entry by entry, so when this fails part of its content may already be
    // gone.
    fs::remove_all(q2p(path), ec);
    if (ec) throw fileError("Deleting folder", path, ec);
}

// What the statements found, to be carried out on files and items once they are committed,
// and the log lines of each step.
struct Purge::Plan {
    PurgeCounts counts;
    QStringList templateFiles;  // inside the documents folder
    struct CompanyFolder {
        qint32 id;
        QString path;
    };
    std::vector<CompanyFolder> companyFolders;
    // Kept because the contact rows are already deleted when the mail client is asked for their
    // items.
    std::vector<qint32> contactIds;
    std::vector<LogLine> notes[3];  // templates, companies, contacts
};

// An empty documents_ switches off all file work: insideDocuments then refuses every path and
// purgeCompanies records no folder. The rows are purged all the same.
Purge::Purge(platform::ado::Connection& connection, qint32 currentUserId, QString documentsFolder)
    : db_(connection), userId_(currentUserId), documents_(std::move(documentsFolder)) {
    // A folder named relative to wherever the program runs is no data set's folder.
    if (!QDir::isAbsolutePath(documents_)) documents_.clear();
}

platform::ado::Recordset Purge::exec(const QString& sql) {
    // Counts down to the refused statement. Starting at 3, two statements pass (3 to 2, 2 to 1)
    // and the third reaches 0 and throws; at 0 the test is skipped, so later statements run
    // normally. Log writes do not pass through here and are not counted.
    if (failStatementAt_ > 0 && --failStatementAt_ == 0)
        throw platform::ado::Error(
            {{-2147467259, QStringLiteral("Statement refused (injected failure): ") + sql, {}, 0}});
    return db_.execute(sql);
}

void Purge::mark(int first, int last, Mark state) {
    if (marks_)
        for (int box = first; box <= last; ++box) marks_(box, state);
}

void Purge::log(const QString& text, int indent) {
    WriteLog(db_, userId_, text, false, static_cast<qint16>(indent));
}

bool Purge::insideDocuments(const QString& path) const {
    if (documents_.isEmpty()) return false;
    // Canonical paths have links and ".." resolved, so a path cannot lead out of the folder by
    // either. They are empty for anything that does not exist, which counts as outside. The added
    // slash keeps root /docs/7 from matching /docs/70/a.txt.
    const QString root = QFileInfo(documents_).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + u'/');
}

namespace {

// Reads the whole result before returning, so the callers' loops can issue deletes without a
// recordset still being walked.
std::vector<qint32> ids(platform::ado::Recordset rs, const char* column) {
    std::vector<qint32> out;
    for (; !rs.eof(); rs.moveNext()) out.push_back(static_cast<qint32>(rs.field(QLatin1String(column)).toLongLong()));
    return out;
}

// The history rows of this data set: the corporate company documents, or the user's own.
QString historyOfDataSet(qint32 userId) {
    return userId == -1 ? QStringLiteral("Company_Doc = True")
                        : QStringLiteral("User_Id = %1 and Company_Doc = False").arg(userId);
}

}  // namespace

// For each deleted template the history rows are read first, because they hold the document
// locations, and then removed. The definitions go last, under the same condition that selected
// them.
void Purge::purgeTemplates(Plan& plan) {
    const QString user = QString::number(userId_);
    const QString history = historyOfDataSet(userId_);
    for (const qint32 id :
         ids(exec("Select * from Template_Definition where User_id = " + user + " and deleted = true"),
             "Template_Id")) {
        ++plan.counts.templates;
        // Shared by the select and the delete, so the rows removed are chosen by the same
        // condition as the rows examined.
        const QString of = "DocumentHistory where Template_Id = " + QString::number(id) + " and " + history;
        for (auto rs = exec("Select * from " + of); !rs.eof(); rs.moveNext()) {
            ++plan.counts.templateDocuments;
            const QString location = rs.field(QStringLiteral("Location")).toString();
            if (location.trimmed().isEmpty()) continue;
            const QString file = platform::text::findCaseInsensitive(platform::text::toLocalSeparators(location));
            if (file.isEmpty()) continue;  // already gone; the row goes all the same
            // Only a regular file inside the documents folder is planned for deletion. Anything
            // else stays on disk with a note, while its history row is still deleted below.
            if (QFileInfo(file).isFile() && insideDocuments(file))
                plan.templateFiles << file;
            else
                plan.notes[0].push_back({"(*) Document outside the documents folder kept: " + location, 2});
        }
        exec("Delete * from " + of);
    }
    exec("Delete * from Template_Definition where User_id = " + user + " and deleted = true");
}

void Purge::purgeCompanies(Plan& plan) {
    const QString user = QString::number(userId_);
    const QString history = historyOfDataSet(userId_);
    for (const qint32 id :
         ids(exec("Select * from Companies where User_id = " + user + " and Deleted = True"), "Company_Id")) {
        ++plan.counts.companies;
        const QString company = QString::number(id);
        // Each company has a folder named after its id: with documents folder /docs/7, company 42
        // has /docs/7/42.
        const QString folder = documents_.isEmpty() ? QString() : documents_ + u'/' + company;
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            // Counted now because the folder is gone by the time the log is written. entryList
            // does not descend, so files in subfolders are not in the count.
            plan.counts.companyDocuments +=
                static_cast<int>(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
            plan.companyFolders.push_back({id, folder});
        } else {
            plan.notes[1].push_back({"(*) CompanyDocs for: " + company + " Do not exist any longer!", 0});
        }
        // The company's filed documents go with its folder, and so do the rows naming them.
        exec("Delete * from DocumentHistory where Company_Id = " + company + " and " + history);
        // Removes the links from the company's side; purgeContacts removes those of purged
        // contacts from the other side.
        exec("Delete * from RelationContactsAndCompanies where Company_Id = " + company);
    }
    exec("Delete * from Companies where User_id = " + user + " and Deleted = True");
}

void Purge::purgeContacts(Plan& plan) {
    const QString user = QString::number(userId_);
    for (const qint32 id :
         ids(exec("Select * from Contacts where User_Id = " + user + " and Deleted = true"), "Contact_Id")) {
        ++plan.counts.contacts;
        exec("Delete * from RelationContactsAndMailing where Contact_Id = " + QString::number(id));
        exec("Delete * from RelationContactsAndCompanies where Contact_Id = " + QString::number(id));
        plan.contactIds.push_back(id);
    }
    exec("Delete * from Contacts where User_Id = " + user + " and deleted = true ");
}

void Purge::removeTemplateDocuments(Plan& plan) {
    for (const QString& file : plan.templateFiles) {
        // The try sits inside the loop, so one file that cannot be deleted does not keep the
        // others from being tried.
        try {
            files_->removeFile(file);
        } catch (const FileError& e) {
            plan.notes[0].push_back({"(*) Document not deleted: " + e.message(), 2});
        }
    }
}

void Purge::removeCompanyFolders(Plan& plan, PurgeOutcome& outcome) {
    for (const auto& folder : plan.companyFolders) {
        try {
            files_->removeFolder(folder.path);
        } catch (const FileError& e) {
            outcome.foldersLeft << folder.path;
            plan.notes[1].push_back({"(*) Company folder not deleted: " + e.message(), 2});
        }
    }
}

void Purge::removeContactItems(Plan& plan, PurgeOutcome& outcome) {
    // Tested before the mail client, so a purge without contacts logs no complaint about a missing
    // client.
    if (plan.contactIds.empty()) return;
    if (!mail_) {
        plan.notes[2].push_back({QStringLiteral("(*) Mail client not available: no Outlook contacts deleted"), 2});
        return;
    }
    // The try encloses the whole loop: the first error ends the step. If the second of three ids
    // throws, one deletion is counted, one note is added and the third id is not tried.
    try {
        for (const qint32 id : plan.contactIds)
            if (DeleteOutlookContactItem(*mail_, id)) ++outcome.counts.outlookContacts;
    } catch (const std::exception& e) {
        plan.notes[2].push_back({"(*) Mail client not available: " + QString::fromUtf8(e.what()), 2});
    }
}

bool Purge::DeleteOutlookContactItem(platform::mailclient::Namespace& mail, qint32 contactId) {
    const platform::mailclient::Folder contacts = mail.defaultFolder(platform::mailclient::FolderContacts);
    std::optional<platform::mailclient::ContactItem> item =
        contacts.find("[User1]= '" + QString::number(contactId) + "'");
    // False both when no item carries the id and when remove reports no success, so neither is
    // counted.
    return item && item->remove();
}

PurgeOutcome Purge::Execute() {
    PurgeOutcome outcome;
    // Asked before the transaction opens; without a callback the purge is allowed.
    if (authorised_ && !authorised_()) {
        outcome.failure = QStringLiteral("No authorisation..");
        return outcome;
    }
    Plan plan;
    bool inTransaction = false;
    try {
        db_.beginTrans();
        // Set only once beginTrans has returned, so a failed start is not rolled back. A throwing
        // commitTrans leaves it true, and the rollback is attempted.
        inTransaction = true;
        mark(0, 2, Mark::Grey);
        purgeTemplates(plan);
        mark(3, 5, Mark::Grey);
        purgeCompanies(plan);
        mark(6, 9, Mark::Grey);
        purgeContacts(plan);
        db_.commitTrans();
        inTransaction = false;
    } catch (const std::exception& e) {
        if (inTransaction) {
            try {
                db_.rollbackTrans();
            } catch (const std::exception&) {
                // A connection that cannot roll back has lost the transaction with itself.
            }
        }
        mark(0, 9, Mark::Cleared);
        outcome.failure = QString::fromUtf8(e.what());
        try {
            log(QStringLiteral("Cleanup details"), 0);
            log("(*) Cleanup failed, nothing was deleted: " + outcome.failure, 1);
        } catch (const std::exception&) {
            // The database refuses the log as well; the window shows the cause.
        }
        return outcome;
    }
    // The rows are gone for good from here on. Later trouble is reported but does not turn
    // executed back to false.
    outcome.executed = true;
    // Must come before removeContactItems, which counts Outlook deletions directly in
    // outcome.counts; a later copy would overwrite that number with the plan's zero.
    outcome.counts = plan.counts;

    removeTemplateDocuments(plan);
    // Ticked means the step has finished, even if some documents stayed behind; those are named in
    // the notes.
    mark(0, 2, Mark::Ticked);
    removeCompanyFolders(plan, outcome);
    mark(3, 5, Mark::Ticked);
    removeContactItems(plan, outcome);
    mark(6, 9, Mark::Ticked);

    const PurgeCounts& c = outcome.counts;
    // Index 0 is templates, 1 companies and 2 contacts, the same order as the headings and
    // plan.notes. Three purged templates give the line "3", a tab and "Templates " at indent 2.
    const std::vector<LogLine> counts[3] = {
        {{QString::number(c.templates) + u'\t' + "Templates ", 2},
         {QString::number(c.templateDocuments) + u'\t' + "Documents involved", 2}},
        {{QString::number(c.companies) + u'\t' + "Companies ", 2},
         {QString::number(c.companyDocuments) + u'\t' + "Documents involved", 2}},
        {{QString::number(c.contacts) + u'\t' + "Contacts ", 2},
         {QString::number(c.outlookContacts) + u'\t' + "Outlook contacts", 2}},
    };
    const char* const headings[3] = {"Templates: ## Deleted", "Companies: ## Deleted", "Contacts: ## Deleted"};
    try {
        log(QStringLiteral("Cleanup details"), 0);
        for (int step = 0; step < 3; ++step) {
            log(QLatin1String(headings[step]), 1);
            for (const LogLine& line : plan.notes[step]) log(line.text, line.indent);
            for (const LogLine& line : counts[step]) log(line.text, line.indent);
        }
    } catch (const std::exception& e) {
        outcome.failure = "The purge was done, but its log could not be written: " + QString::fromUtf8(e.what());
    }
    return outcome;
}

}  // namespace duruduz::purge
