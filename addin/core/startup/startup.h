#pragma once
// The add-in's start-up: run once per load of the library, before the word processor's
// add-in object exists. It reads the locale and the platform version, connects to the
// mail client, finds or registers the data source and opens the one connection, makes
// the corporate folders on the first start, identifies the user (the first user ever
// becomes system manager), loads the personal settings and folders, reads the System
// row, and decides whether the add-in stays inactive. At its end it may show the splash
// window.
//
// Errors of statements after the connection is open are not caught: they leave Main as
// platform::ado::Error for the library loader to report.

#include <QString>
#include <QStringList>
#include <functional>

namespace addin {

// What start-up calls of the parts built above the core. Each is optional: without a
// mail-client connection the mail client stays unavailable; without record factories
// the current records stay empty; without a settings window start-up goes on.
struct StartupServices {
    std::function<void()> connectOutlook;
    std::function<void()> makeCurrentRecords;
    // Shows the personal settings window modally with its start-up flag set.
    std::function<void()> showSettingsFirstTime;
    // Shows the splash window modally with its timer at the given milliseconds.
    std::function<void(int)> showSplash;
    // Finishes or rolls back what a restore stopped half-way left in the data sets'
    // folders; answers a line per folder mended.
    std::function<QStringList()> finishInterruptedRestores;
};
void setStartupServices(StartupServices services);
StartupServices& startupServices();

void Main();

// Finds the row of WindowsUserName on MachineName in User_Definition, adding it when
// there is none (the first user ever becomes system manager), and sets CurrentUserId,
// OwnUserId, IsSuperuser and NewUser from it.
void IdentifyUser();

// The corporate Documents, Templates and Backups folders that do not exist.
QStringList missingCorporateFolders();
bool CorporateFoldersMissing();

// The title of start-up's own error boxes: "Warn system manager (Carrow and Tessel)".
QString systemManagerTitle();

}  // namespace addin
