/*
 * Brings the add-in from nothing to ready, or leaves it disabled with a message to the user. Main
 * makes sure of the data source, opens the one connection, identifies the user, loads personal and
 * then corporate settings, and shows the splash last. The steps share state: the connection, the
 * user ids and the flags live in publieken(), folders and titles in modRegistry(). Steps that
 * other modules provide are reached through StartupServices, whose hooks may be empty. The order
 * matters, since each step reads what earlier ones stored.
 */
#include "addin/core/startup/startup.h"

#include "addin/core/db/database.h"
#include "addin/core/settings/personal_settings.h"
#include "addin/core/splash/splash.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace addin {

using platform::ado::Connection;
using platform::ado::Recordset;

namespace {

void startupLog(const QString& line) {
    qInfo("duruduz start-up: %s", qPrintable(line));
}

// For statements whose result is not needed. Unlike query(), it leaves the shared recordset as it
// is; the connection must already be open.
void execute(const QString& sql) {
    publieken().AdoConnection->execute(sql, nullptr, -1);
}

// Runs the query into the shared recordset.
Recordset& query(const QString& sql) {
    Publieken& pub = publieken();
    *pub.SharedRecordset = pub.AdoConnection->execute(sql);
    return *pub.SharedRecordset;
}

// Marks the add-in disabled but does not end the start; the caller has to return afterwards. The
// log gets the detail on one line, with line breaks turned into spaces.
void refuseStart(const QString& detail) {
    platform::dialogs::error(systemManagerTitle(), "ODBC error !\r\n" + detail);
    publieken().AddinDisabled = true;
    startupLog("disabled: " + QString(detail).replace("\r\n", " "));
}

// The corporate folder is stored only while the System row has none yet: several
// machines share one server database, and the first machine's folder stays.
void setUpCorporateFolder() {
    // These folders are made on this machine even when the update matches no row because another
    // folder is already stored.
    const QString corporate = addinFolder() + "/Corporate";
    execute("Update System set Corporate_Environment = '" + duruduz::SqlQuote(corporate) +
            "' where Corporate_Environment is null or Corporate_Environment = '' or Corporate_Environment = "
            "'Not set'");
    for (const char* sub : {"", "/Documents", "/Templates", "/Backups"}) {
        QDir().mkpath(corporate + sub);
    }
}

}  // namespace

StartupServices& startupServices() {
    // Created on first use, so hooks can be set before Main runs, whatever the order in which
    // other static objects are built.
    static StartupServices services;
    return services;
}

// Replaces the whole set: a hook left empty in the argument is empty afterwards, even if it was
// set before.
void setStartupServices(StartupServices services) {
    startupServices() = std::move(services);
}

QString systemManagerTitle() {
    return LoadResString(222) + " (Carrow and Tessel)";
}

// Depends on the corporate folders in modRegistry(), which Main fills from the System row; called
// earlier, it judges whatever the state held before. The corporate folder itself is not tested,
// just the three below it.
QStringList missingCorporateFolders() {
    QStringList missing;
    const ModRegistry& reg = modRegistry();
    for (const QString& folder :
         {reg.CorporateDocumentsFolder, reg.CorporateTemplatesFolder, reg.CorporateBackupsFolder}) {
        if (!FolderExists(folder)) {
            missing << folder;
        }
    }
    return missing;
}

bool CorporateFoldersMissing() {
    return !missingCorporateFolders().isEmpty();
}

// Finds the user's row by user and computer name, adding it when there is none.
void IdentifyUser() {
    Publieken& pub = publieken();
    // Has to be settled before the lookup below, which reuses the same recordset. The lambda
    // brings out a plain bool, so no reference to the replaced rows remains. Both bof and eof true
    // means that the table is empty.
    const bool firstUserEver = [] {
        Recordset& all = query("Select * from User_Definition");
        return all.bof() && all.eof();
    }();
    const QString user = duruduz::SqlQuote(pub.WindowsUserName);
    const QString computer = duruduz::SqlQuote(pub.MachineName);
    // Both names must match, so one person working on two computers has two rows and two user ids.
    Recordset& found = query("Select User_Id,Machine_Name, UserName,Superuser from User_Definition where USERNAME = '" +
                             user + "' and Machine_Name ='" + computer + "'");
    if (found.bof() && found.eof()) {
        const qint32 id = duruduz::InsertAndNumber(
            *pub.AdoConnection,
            "Insert into User_Definition (Username,Machine_Name) VALUES ('" + user + "','" + computer + "') ",
            "User_Definition", "User_Id");
        // The first row in an empty table becomes the system manager, so that a new database has
        // someone with those rights; later users are added without them.
        if (firstUserEver) {
            execute("Update User_Definition set Superuser = true where Id = " + QString::number(id));
        }
        ShowTimedMessage(2000, 148, 0, 0, 0, pub.WindowsUserName);
        // Loads the new row into the shared recordset, so that the reading below works the same
        // for a found user and an added one.
        query("Select User_Id,Username,Superuser from User_Definition where Id = " + QString::number(id));
        pub.NewUser = true;
        startupLog(QString("new user %1 on %2, id %3%4")
                       .arg(pub.WindowsUserName, pub.MachineName)
                       .arg(id)
                       .arg(firstUserEver ? ", system manager" : ""));
    }
    Recordset& row = *pub.SharedRecordset;
    pub.CurrentUserId = row.field("USER_ID").toInt();
    pub.OwnUserId = pub.CurrentUserId;
    pub.IsSuperuser = row.field("SUPERUSER").toBool();
}

// There are three early returns, each with AddinDisabled set to true: the data source cannot be
// registered, the database cannot be opened or given its tables, or a corporate folder is missing.
// A caller can therefore tell the outcome from that flag.
void Main() {
    Publieken& pub = publieken();
    ModRegistry& reg = modRegistry();
    pub.LocaleId = GetLocaleValue(kSystemDefaultLocale, kLocaleLanguageId);
    pub.IsWindowsNT = GetOSVersionName().left(2) == "NT";
    // These two hooks run before the database is open and the user is known, so they cannot count
    // on either.
    if (startupServices().connectOutlook) {
        startupServices().connectOutlook();
    }
    if (startupServices().makeCurrentRecords) {
        startupServices().makeCurrentRecords();
    }
    pub.DiagnosticMessages = false;
    pub.NewUser = false;
    pub.FirstRun = false;
    // Cleared before the first check that can disable the add-in; clearing it later would wipe out
    // a refusal.
    pub.AddinDisabled = false;

    // The data source, registered on the first start for a database file in the data folder.
    QString newDatabaseFile;
    if (!duruduz::DataSourceExists()) {
        reg.PersonalTitle = "Carrow and Tessel";
        reg.CorporateTitle = "Carrow and Tessel";
        // The folder must be there before a data source is registered for a file inside it.
        QDir().mkpath(addinFolder());
        const QString file = addinFolder() + "/" + duruduz::kDatabaseFileName;
        const platform::ado::RegistrationResult registered = duruduz::Create_Odbc_Dsn(file);
        if (!registered.ok) {
            refuseStart("The data source " + QString(duruduz::kDataSourceName) +
                        " cannot be registered: " + registered.message);
            return;
        }
        pub.FirstRun = true;
        // Stays empty when the data source already existed. The error handling below relies on
        // this to leave an existing database file alone.
        newDatabaseFile = file;
        startupLog("data source registered for " + file);
    }

    // The one connection; a new, empty database gets its tables.
    bool tablesMade = false;
    try {
        // Both objects are made before open(), so the handler has a connection to close and later
        // code has a recordset to assign to.
        pub.AdoConnection = std::make_shared<Connection>();
        pub.SharedRecordset = std::make_shared<Recordset>();
        pub.AdoConnection->open(duruduz::kConnectionString);
        tablesMade = duruduz::EnsureSchema(*pub.AdoConnection);
    } catch (const platform::ado::Error& error) {
        const QString cause = QString::fromUtf8(error.what());
        QString detail = "The database of " + QString(duruduz::kDataSourceName) + " cannot be opened: " + cause;
        // A database file this start made and could not fill holds nothing: it goes, so
        // that the next start makes it whole. Whether it could be written at all tells a
        // full disk (the driver may report only what failed after it).
        QString writeError;
        // Two conditions protect data: the file was named by this very start, and it is still 0
        // bytes long. The connection is closed first, so that the driver no longer holds the file
        // when it is probed and removed.
        if (!newDatabaseFile.isEmpty() && QFileInfo(newDatabaseFile).size() == 0) {
            pub.AdoConnection->close();
            QFile probe(newDatabaseFile);
            // write() alone may just fill QFile's buffer and report success; flush() passes the
            // byte to the system, where a full disk shows itself.
            if (probe.open(QIODevice::WriteOnly | QIODevice::Append) && (probe.write("\n", 1) != 1 || !probe.flush())) {
                writeError = probe.errorString();
            }
            probe.close();
            QFile::remove(newDatabaseFile);
        }
        // Either text may reveal the full disk: a driver message such as "database or disk is
        // full" matches the first test. The break keeps the line from being added twice when both
        // match.
        for (const QString& text : {cause, writeError}) {
            if (text.contains("disk is full", Qt::CaseInsensitive) ||
                text.contains("No space left on device", Qt::CaseInsensitive)) {
                detail = "No space left on device: " + addinFolder() + "\r\n" + detail;
                break;
            }
        }
        refuseStart(detail);
        return;
    }
    if (tablesMade) {
        startupLog("tables made");
    }
    // Either condition is enough: a machine new to an existing server database finds the tables
    // there but still needs its folders, and a known data source may lead to an empty database.
    if (pub.FirstRun || tablesMade) {
        setUpCorporateFolder();
    }

    // Both names have to be set before IdentifyUser, which searches and inserts with them.
    pub.WindowsUserName = GetWindowsUserName();
    pub.MachineName = GetMachineName();
    IdentifyUser();
    execute("Update User_Definition set Last_Message = '', Last_Message_List = -1 where Id = " +
            QString::number(pub.OwnUserId));
    // Removes relation rows whose contact is gone or marked deleted: if contact 7 has deleted =
    // true, the inner select leaves 7 out and its relations go. A start that has just added its
    // user skips this.
    if (!pub.NewUser) {
        execute(
            " DELETE * From RelationContactsAndCompanies WHERE Contact_id not in (Select Contact_Id from "
            "Contacts where Contacts.deleted = false)");
        execute(
            "DELETE * From RelationContactsAndMailing WHERE Contact_id not in (Select Contact_Id from Contacts "
            "where Contacts.deleted = false)");
    }

    if (!LoadPersonalSettings()) {
        ShowTimedMessage(12000, 349, 219, 0, 0, {});
        // Gives the user the chance to choose a folder, since a failed load leaves the personal
        // folder as "Not set".
        if (startupServices().showSettingsFirstTime) {
            startupServices().showSettingsFirstTime();
        }
    }
    // Needs the user id from IdentifyUser for the folder names and the personal folder from the
    // step above, so it cannot move before either.
    CreateUserFolders();

    {
        // Read after setUpCorporateFolder, so a folder stored by this start is already in the row.
        // The reference is the shared recordset, closed once its values are copied into the state.
        Recordset& system = query("Select * from System");
        system.moveFirst();
        reg.CorporateFolder = system.field("CORPORATE_ENVIRONMENT").toString();
        reg.CorporateDocumentsFolder = reg.CorporateFolder + "/Documents";
        reg.CorporateTemplatesFolder = reg.CorporateFolder + "/Templates";
        reg.CorporateBackupsFolder = reg.CorporateFolder + "/Backups";
        reg.CorporateTitle = system.field("DIALOG_TITLE").toString();
        system.close();
    }

    // A restore stopped half-way (a crash, a power cut) is finished or rolled back before
    // anything reads the data set's folders.
    if (startupServices().finishInterruptedRestores) {
        for (const QString& line : startupServices().finishInterruptedRestores()) {
            startupLog(line);
        }
    }

    // A missing corporate folder keeps the add-in inactive; the user is told which.
    const QStringList missing = missingCorporateFolders();
    // Checked after the restores have been dealt with, so the test sees the folders as those leave
    // them.
    if (!missing.isEmpty()) {
        pub.AddinDisabled = true;
        platform::dialogs::error(systemManagerTitle(),
                                 LoadResString(224) + "\r\n" + "Missing corporate folder:\r\n" + missing.join("\r\n"));
        startupLog("disabled: missing " + missing.join(", "));
        return;
    }
    startupLog(QString("user %1 (id %2%3)")
                   .arg(pub.WindowsUserName)
                   .arg(pub.OwnUserId)
                   .arg(pub.IsSuperuser ? ", system manager" : ""));

    // Compares with the value loaded at this start; anything but exactly "Yes" skips the splash.
    if (reg.ShowSplash == "Yes") {
        if (startupServices().showSplash) {
            // A hook takes the place of the built-in window and gets the same time, 2000
            // milliseconds. Without one, exec() holds Main here until the timer, a key or a click
            // closes the splash.
            startupServices().showSplash(2000);
        } else {
            frmSplash splash;
            splash.Timer1->setInterval(2000);
            splash.exec();
        }
    }
}

}  // namespace addin
