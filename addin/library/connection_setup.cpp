#include "addin/library/connection_setup.h"

#include "addin/core/db/database.h"
#include "addin/core/records/company.h"
#include "addin/core/records/current_records.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "addin/office/templates/documents.h"
#include "platform/ado/ado.h"
#include "platform/text/paths.h"

#include <QDir>
#include <QFile>

namespace addin {

using platform::registry::Root;

namespace {

QString activeKey() {
    return QString(kSettingsKey) + "Active";
}

// The id when it names a live row of the data set in use, else 0. When the database
// cannot be asked, the id cannot be trusted either.
qint32 liveRowOrZero(const char* table, const char* idColumn, qint32 id) {
    if (id == 0 || !publieken().AdoConnection) return 0;
    try {
        const QString sql = QString("Select Id from %1 where %2 = %3 and User_Id = %4 and not deleted")
                                .arg(table, idColumn, QString::number(id), QString::number(publieken().CurrentUserId));
        return publieken().AdoConnection->execute(sql).eof() ? 0 : id;
    } catch (const std::exception&) {
        return 0;
    }
}

// Copies the starter unless the target (in any letter case) is there already.
void copyStarter(const QString& baseName, const QString& targetFolder) {
    const QString source = platform::text::findCaseInsensitive(office::DocumentFileName(libraryFolder(), baseName));
    const QString target = office::DocumentFileName(targetFolder, baseName);
    if (source.isEmpty() || !platform::text::findCaseInsensitive(target).isEmpty()) return;
    QDir().mkpath(targetFolder);
    QFile::copy(source, target);
}

// A starter in its folder gets a row in the data set that folder belongs to, numbered as
// its file, so that the template picker and the data window list it. Nothing is added
// when that data set has a row of the number or the name already (deleted rows too).
void registerStarter(qint32 number, const QString& name, qint32 dataSet, const QString& folder) {
    if (!publieken().AdoConnection) return;
    if (platform::text::findCaseInsensitive(office::DocumentFileName(folder, QString::number(number))).isEmpty()) {
        return;
    }
    platform::ado::Connection& db = *publieken().AdoConnection;
    const QString user = QString::number(dataSet);
    if (!db.execute("Select Id from Template_Definition where User_Id = " + user + " and (Template_Id = " +
                    QString::number(number) + " or Template_Name = '" + duruduz::SqlQuote(name) + "')")
             .eof()) {
        return;
    }
    const qint32 row = duruduz::InsertAndNumber(db,
                                                "Insert into Template_Definition (Template_Name,User_Id) Values('" +
                                                    duruduz::SqlQuote(name) + "'," + user + ")",
                                                "Template_Definition", "Template_Id");
    if (row != number) {
        db.execute("Update Template_Definition set Template_Id = " + QString::number(number) +
                   " where Id = " + QString::number(row));
    }
}

}  // namespace

void RestoreActiveRecords() {
    Publieken& state = publieken();
    if (GetRegistryValue(Root::CurrentUser, activeKey(), "Personal_Work_Mode", "No") == "No") {
        state.CurrentUserId = -1;
    } else {
        state.CurrentUserId = state.OwnUserId;
    }
    if (!state.CurrentContact || !state.CurrentCompany) records::makeCurrentRecords();

    const qint32 contactId = liveRowOrZero("Contacts", "Contact_Id",
                                           GetRegistryNumber(Root::CurrentUser, activeKey(), "ACTIVE_CONTACT_ID", "0"));
    state.CurrentContact->setContact_Id(contactId);
    if (contactId != 0) state.CurrentContact->Read_From_Recordset();

    const qint32 companyId = liveRowOrZero("Companies", "Company_Id",
                                           GetRegistryNumber(Root::CurrentUser, activeKey(), "ACTIVE_COMPANY_ID", "1"));
    state.CurrentCompany->setLng_Company_Id(companyId);
    if (companyId != 0) state.CurrentCompany->Read_From_Recordset();
}

void PurgeOwnerFiles() {
    const QDir folder(modRegistry().UserDocumentsFolder + "/" + QString::number(publieken().OwnUserId));
    for (const QString& name : folder.entryList({"~$*"}, QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::remove(folder.filePath(name));
    }
}

void InstallStarterTemplates() {
    const QString corporate = modRegistry().CorporateTemplatesFolder;
    const QString personal = modRegistry().PersonalTemplatesFolder + "/" + QString::number(publieken().OwnUserId);
    copyStarter("1", corporate);
    copyStarter("2", personal);
    registerStarter(1, QStringLiteral("Letter"), -1, corporate);
    registerStarter(2, QStringLiteral("Fax cover"), publieken().OwnUserId, personal);
}

}  // namespace addin
