/*
 * Turns a produced letter into a history row plus a file named after that row's id. The ids come
 * from the letter's own properties and the folder from the data set in use; callers fetch both and
 * hand them to FileDocument. There the row is inserted first to get its id, the file is saved next
 * and the commit comes last, so that a failure on the way can still be undone. The connection, the
 * user ids and the current company are shared state taken from publieken().
 */
#include "addin/office/filing/filing.h"

#include "addin/core/db/database.h"
#include "addin/core/log/log_writer.h"
#include "addin/core/records/company.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/office/templates/template_fields.h"
#include "platform/wordproc/application.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTime>

namespace addin::office {

using platform::wordproc::CustomProperty;
using platform::wordproc::Document;
using platform::wordproc::PropertyType;

namespace {

// The value is read as text, so " 7 " gives 7, while "x", "7.5", an empty text or a number too
// large for 32 bits gives 0.
qint32 idProperty(const Document& document, const QString& name) {
    const std::optional<CustomProperty> property = document.customProperty(name);
    if (!property) return 0;
    bool ok = false;
    const qint32 value = property->value.toString().trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString jetBool(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The value is stored as text because DocumentBeforeClose compares it with the exact text "Yes".
void setFiled(Document& document, const QString& value) {
    document.setCustomProperty({kFiled, PropertyType::String, value, false});
}

// The statement last built and every error of the database, as detail lines of the log.
void logFailure(platform::ado::Connection* connection, const QString& statement, const QString& cause,
                const std::vector<platform::ado::ErrorRecord>& errors) {
    // The log is written through this same connection, so without an open one there is nowhere to
    // write.
    if (!connection || !connection->isOpen()) return;
    try {
        const qint32 user = publieken().CurrentUserId;
        duruduz::WriteLog(*connection, user, statement, false, 0);
        // The exception's own text is logged only when the database gave no error records, as when
        // saving the file failed.
        if (errors.empty()) {
            duruduz::WriteLog(*connection, user, cause, false, 0);
        }
        for (const platform::ado::ErrorRecord& error : errors) {
            const QString line = "Error #" + QString::number(error.number) + "\r\n   " + error.description +
                                 "\r\n   (Source: ODBC)\r\n   (SQL State: " + error.sqlState +
                                 ")\r\n   (NativeError: " + QString::number(error.nativeError) + ")\r\n";
            duruduz::WriteLog(*connection, user, line, false, 0);
        }
    } catch (const std::exception&) {
        // The log lives in the same database; when that refuses, the message below
        // still tells the user.
    }
}

}  // namespace

HistoryIds DocumentHistoryIds(const Document& document) {
    // The order must match the fields of HistoryIds: template, contact, company.
    return {idProperty(document, kTemplateNumber), idProperty(document, kContactIdProperty),
            idProperty(document, kCompanyIdProperty)};
}

QString CompanyDocumentFolder(qint32 companyId) {
    const qint32 user = publieken().CurrentUserId;
    const QString company = QString::number(companyId);
    // User 3 and company 9 give "<UserDocumentsFolder>/3/9"; user -1 gives
    // "<CorporateDocumentsFolder>/9". A letter without a company id gets a folder named 0.
    const QString folder = user == -1 ? modRegistry().CorporateDocumentsFolder + "/" + company
                                      : modRegistry().UserDocumentsFolder + "/" + QString::number(user) + "/" + company;
    QDir().mkpath(folder);
    return folder;
}

bool FileDocument(Document& document, const HistoryIds& ids, const QString& description, const QString& folder) {
    Publieken& state = publieken();
    platform::ado::Connection* connection = state.AdoConnection.get();
    // The state is noted before anything changes, because the property and the save below alter it
    // and the catch block has to put it back.
    const bool wasSaved = document.saved();
    const QString nameBefore = document.fullName();
    const bool readOnlyBefore = document.readOnly();
    const std::optional<CustomProperty> filedBefore = document.customProperty(kFiled);
    // Both live outside the try block so that the catch block can tell which step failed and which
    // file was meant.
    QString statement;
    QString location;
    bool inTransaction = false;
    try {
        // Throwing sends a missing connection down the common failure path: no rollback, no log,
        // but the user still gets the message.
        if (!connection) throw std::runtime_error("no database connection");
        // The flag follows the data set in use, while User_id in the row takes OwnUserId, so a
        // corporate letter still names its user.
        const QString flag = jetBool(state.CurrentUserId == -1);
        connection->beginTrans();
        inTransaction = true;
        // The description is free text, so it goes through SqlQuote: an apostrophe as in "Eva's
        // offer" would otherwise end the SQL literal.
        statement =
            "Insert into DocumentHistory (DateCreated,TimeCreated,Description,Contact_Id,Company_Id,"
            "Template_Id,User_id,Company_doc) Values(#" +
            duruduz::SqlDate(QDate::currentDate()) + "#,'" + QTime::currentTime().toString("HH:mm:ss") + "','" +
            duruduz::SqlQuote(description) + "'," + QString::number(ids.contactId) + "," +
            QString::number(ids.companyId) + "," + QString::number(ids.templateId) + "," +
            QString::number(state.OwnUserId) + "," + flag + ")";
        // The new row is known by the id its own insert generated, never by a search that
        // an earlier interrupted filing's row would also match.
        const qint32 id = duruduz::InsertAndNumber(*connection, statement, "DocumentHistory", "Doc_Id");
        // The file name needs the generated id, which is why the location follows in a second
        // statement: row 12 becomes "<folder>/12.Doc".
        location = folder + "/" + QString::number(id) + ".Doc";
        statement = "Update DocumentHistory set Location = '" + duruduz::SqlQuote(location) +
                    "' where Id = " + QString::number(id);
        connection->execute(statement);
        // The property is set before the save so that the written file carries "Yes" as well.
        setFiled(document, "Yes");
        // From here on the text is no SQL but the name of the step, used for the log and, with
        // "Commit", to recognise a failed commit.
        statement = "Save as " + location;
        // Saving before the commit lets a failed save take the row back with it; the other way
        // round, a committed row could name a file that does not exist.
        document.saveAs(location);
        statement = "Commit";
        connection->commitTrans();
        inTransaction = false;
    } catch (const std::exception& error) {
        // Only database errors carry records; for other exceptions the list stays empty and
        // logFailure falls back on the message text.
        std::vector<platform::ado::ErrorRecord> errors;
        if (const auto* adoError = dynamic_cast<const platform::ado::Error*>(&error)) errors = adoError->records();
        if (inTransaction) {
            try {
                connection->rollbackTrans();
            } catch (const std::exception&) {
                // A connection that cannot roll back has lost the transaction with itself.
            }
            // A commit that failed after the save leaves no row for the file it wrote:
            // the file goes, and the letter is known by its own name again.
            if (statement == "Commit" && !location.isEmpty()) {
                QFile::remove(location);
                document.restoreName(nameBefore, readOnlyBefore);
            }
        }
        // A document that had no such property must lose it again, because its absence is part of
        // what marks a template under edit.
        if (filedBefore) {
            setFiled(document, "No");
        } else {
            document.deleteCustomProperty(kFiled);
        }
        // This comes after the property changes, since changing a property marks the document as
        // unsaved.
        document.setSaved(wasSaved);
        // Logging has to follow the rollback: lines written inside the transaction would vanish
        // with it.
        logFailure(connection, statement, QString::fromUtf8(error.what()), errors);
        ShowTimedMessage(2000, 425, 222, 0, 0, "Documenthistory");
        return false;
    }
    // The company in memory is told only after the commit, and only if the letter belongs to that
    // company.
    if (state.CurrentCompany && state.CurrentCompany->lng_Company_Id() == ids.companyId) {
        state.CurrentCompany->setBlnDocumentHistory(true);
    }
    return true;
}

void SaveDocumentUnfiled(Document& document) {
    document.save();
}

}  // namespace addin::office
