#pragma once
// The add-in state: one instance per loaded library, read and written directly by every
// window and routine of the add-in on the one user-interface thread.
//
// Publieken holds the objects, ids and flags; ModRegistry the folders, titles and
// personal settings. Start-up fills both; the add-in object, the data windows and the
// settings window change the members their owners name.

#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace platform::ado {
class Connection;
class Recordset;
}  // namespace platform::ado
namespace platform::mailclient {
class Application;
class Namespace;
class Folder;
}  // namespace platform::mailclient
namespace platform::wordproc {
class Application;
}
namespace platform::fax {
class FaxServer;
}
namespace addin::records {
class Duruduz;
class Company;
}  // namespace addin::records

namespace addin {

struct Publieken {
    bool FirstRun = false;                              // the data source was missing and has just been registered
    QString LocaleId;                                   // four hexadecimal digits, "0413" = Dutch
    bool NewUser = false;                               // this user and computer were just added to User_Definition
    bool DiagnosticMessages = false;                    // extra diagnostic texts; never stored
    bool IsWindowsNT = false;                           // fax features go through the fax service when set
    QPointer<platform::wordproc::Application> WordApp;  // set while connected
    QString MachineName;
    QString WindowsUserName;
    qint32 CurrentUserId = 0;  // the data set in use: own User_Id, or -1 for the corporate set
    qint32 OwnUserId = 0;      // the user's own User_Id whatever the data set
    bool IsSuperuser = false;
    std::shared_ptr<platform::mailclient::Application> OutlookApp;
    std::shared_ptr<platform::mailclient::Namespace> OutlookNamespace;
    std::shared_ptr<platform::mailclient::Folder> OutlookContactsFolder;
    bool OutlookAvailable = false;
    std::shared_ptr<records::Duruduz> CurrentContact;
    std::shared_ptr<records::Company> CurrentCompany;
    std::shared_ptr<platform::ado::Connection> AdoConnection;   // the one database connection
    std::shared_ptr<platform::ado::Recordset> SharedRecordset;  // replaced by each query run into it
    bool AddinDisabled = false;                                 // the add-in object stays inactive
    qint32 HelpDdeChannel = 0;                                  // open DDE channel to the reader, 0 when none
    std::shared_ptr<platform::fax::FaxServer> FaxServer;        // the fax service, once a fax was sent
};

// Start and end of the time window within which faxes are sent.
struct FaxWindowTimes {
    qint16 StartHour = 19;
    qint16 StartMinute = 0;
    qint16 EndHour = 6;
    qint16 EndMinute = 59;
};

struct ModRegistry {
    // From the one row of table System.
    QString CorporateFolder;
    QString CorporateDocumentsFolder;
    QString CorporateTemplatesFolder;
    QString CorporateBackupsFolder;
    QString CorporateTitle;  // message title while CurrentUserId is -1
    // The personal work folder and its sub-folders; per-user files lie one level lower,
    // in a folder named by the user id.
    QString PersonalFolder;
    QString UserDocumentsFolder;
    QString PersonalTemplatesFolder;
    QString PersonalBackupsFolder;
    QString PersonalTitle;  // message title in personal mode
    // Personal settings (yes/no values are "Yes" and "No"). Colours are stored colour
    // values, 0x00BBGGRR (see addin/core/ui/colors.h).
    QString AnimationOn = "Yes";
    qint32 NormalForeColor = 0;
    qint32 NormalBackColor = 16777215;
    qint32 EditForeColor = 255;
    qint32 EditBackColor = 16777175;
    QString FastLookupOn = "No";
    QString SafetyOn = "No";
    QString ShowSplash = "Yes";
    QString EmailHotkey = "%e";
    qint16 EmailTimer = 1;
    QString FaxInstalled = "No";
    QString FaxPrefix;
    QString FaxSchedule = "No";
    FaxWindowTimes FaxWindow;
};

Publieken& publieken();
ModRegistry& modRegistry();
// Back to a freshly loaded library's state (tests, and the library's unload).
void resetState();

// The add-in's data folder (database file, Corporate and Personal folders), without a
// trailing separator: $DURUDUZ_DATA_DIR when set, else $XDG_DATA_HOME/carrow-tessel.
QString addinFolder();
// The folder of the library file itself (starter templates, pictures); may be read-only.
QString libraryFolder();
void setLibraryFolder(const QString& folder);

// The message title of the data set in use.
QString messageTitle();

}  // namespace addin
