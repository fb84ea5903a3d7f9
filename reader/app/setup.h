#pragma once
// The set-up switches the installer and the uninstall entry run: "/INIT" adds the
// "Ebooks" menu items, the ".aeh" association and the uninstall entry; "/DEINST" takes
// them away again and, for the last installation, prepares a copy of the program that
// removes the program folder after this run ends; "/DELETE" is that removal, allowed
// only for the folder "/DEINST" recorded.

#include "reader/app/startup.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace readerapp {

inline const QString kSupportAddress = QStringLiteral("support@ostrel-works.example");

struct SetupContext {
    QString programPath;  // the running program, absolute
    // Waits the given milliseconds while window messages are handled.
    std::function<void(int milliseconds)> pause;
};
SetupContext SystemSetupContext(const QString& programPath);

// argument 2 of "/INIT" and "/DEINST" (the installation's e-book, relative to the
// program folder) gives the menu title: without its extension, "_" as blanks.
QString MenuTitle(const QString& bookName);

// "/INIT" (only when the flags say so): always answers true; failures show messages and
// the rest goes on.
bool DoInit(const QStringList& arguments, const SetupContext& context, const StartupFlags& flags);
// "/DEINST": argument 2 must be a plain file name. Fills the flags' post-run program
// when the program folder is to be removed after this run.
bool DoDeinst(const QStringList& arguments, const SetupContext& context, StartupFlags& flags);
// "/DELETE" with argument 2 the folder to remove.
void DoDelete(const QStringList& arguments, const SetupContext& context);

// Why the folder must not be removed by "/DELETE" (empty: it may be): it must be the
// canonical, absolute folder "/DEINST" recorded, still hold the program file, and be
// none of "/", the home folder or a folder above it, a system folder, or a link.
QString DeleteRefusal(const QString& folder, const QString& programFileName);
// The current-user option that holds the folder "/DEINST" prepared for removal.
inline const QString kDeinstFolderOption = QStringLiteral("DeinstFolder");

// Runs the work of the switch in the flags (CheckStartup's set-up step).
void RunSetupSwitch(const QStringList& arguments, StartupFlags& flags, const SetupContext& context);

// Starts the post-run program of the flags, detached, when there is one; the
// parameters are "/DELETE" and the folder, passed as two arguments.
bool StartPostRunProgram(const StartupFlags& flags);

}  // namespace readerapp
