/*
 * Carries out the installer's switches, each in its own run of the program. RunSetupSwitch picks
 * the step from the start-up flags. The runs hand state on through stored options: "inst" counts
 * installations, and the folder DoDeinst records is the one DeleteRefusal later compares with. For
 * the last installation DoDeinst leaves a command in the flags, StartPostRunProgram launches it,
 * and the launched copy arrives in DoDelete.
 */
#include "reader/app/setup.h"

#include "platform/freedesktop/desktop_entry.h"
#include "platform/freedesktop/program_manager.h"
#include "reader/app/file_association.h"
#include "reader/engine/util/folders.h"
#include "reader/engine/util/messages.h"
#include "reader/engine/util/registry_options.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <exception>

namespace readerapp {
namespace {

using platform::freedesktop::ProgramManager;
using platform::freedesktop::quoteProgram;

const QString kGroup = QStringLiteral("[CreateGroup(\"Ebooks\")]\r\n");
const QString kNoLink = QStringLiteral("PM: No set link!");

// The number stored as "inst"; `fallback` when missing or not a number.
int installations(int fallback) {
    // The callers choose what an unreadable count means: DoInit passes 0, so a first set-up stores
    // 1; DoDeinst passes 1, so an unknown count is handled as the last installation.
    bool number = false;
    const int count = engine::ReadOption(QStringLiteral("inst")).trimmed().toInt(&number);
    return number ? count : fallback;
}

// Opens the program-manager conversation; a refused link is reported and the requests
// still run (and fail).
ProgramManager openProgramManager() {
    ProgramManager pm;
    if (!pm.setLink()) engine::ShowInformation(kNoLink);
    return pm;
}

// A name that passes stays inside whatever folder it is joined to: "My_Book.aeh" passes, while
// "books/My.aeh", ".." and an empty name do not.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\');
}

// The slash added to `outer` makes whole folder names match: "/usr/lib" is inside "/usr",
// "/usrlocal" is not. Only text is compared, so both paths must be clean already.
bool isInside(const QString& folder, const QString& outer) {
    return folder == outer || folder.startsWith(outer.endsWith(u'/') ? outer : outer + u'/');
}

}  // namespace

SetupContext SystemSetupContext(const QString& programPath) {
    SetupContext context;
    context.programPath = programPath;
    // Sleeps for the whole time and handles pending events once afterwards, so a wait that must
    // stay responsive has to be cut into short calls, as DoDeinst does.
    context.pause = [](int milliseconds) {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
        QCoreApplication::processEvents();
    };
    return context;
}

// The dot counts only after the last slash of either kind: "My_Book.aeh" gives "My Book",
// "v1.2/My_Book" gives "v1.2/My Book". DoDeinst deletes menu items by this title, so a changed
// rule would no longer match items added earlier.
QString MenuTitle(const QString& bookName) {
    QString title = bookName;
    const qsizetype dot = title.lastIndexOf(u'.');
    if (dot > title.lastIndexOf(u'/') && dot > title.lastIndexOf(u'\\')) title.truncate(dot);
    return title.replace(u'_', u' ');
}

bool DoInit(const QStringList& arguments, const SetupContext& context, const StartupFlags& flags) {
    if (!flags.SetupSwitchGiven || !flags.InitMode) return true;
    try {
        const QFileInfo program(context.programPath);
        const QString fileName = program.fileName();
        const QString temp = engine::GetTempFolder();
        // Leftovers: the licence text and the copy a former uninstallation ran from.
        QFile::remove(temp + QStringLiteral("!!licenseE.txt"));
        // Canonical paths see through links, so the running program is not removed when it is
        // itself the file in the temporary folder.
        if (QFileInfo(temp + fileName).canonicalFilePath() != program.canonicalFilePath())
            QFile::remove(temp + fileName);

        const QString programPath = QDir(program.canonicalPath()).filePath(fileName);
        const QString shortPath = quoteProgram(programPath);
        const QString book = arguments.value(1);
        const QString title = MenuTitle(book);
        ProgramManager pm = openProgramManager();
        pm.execute(kGroup);
        const QString item = QStringLiteral("[AddItem(") + shortPath + u' ' + quoteProgram(book) +
                             QStringLiteral(",\"") + title + QStringLiteral("\")]\r\n");
        const QString uninstall = QStringLiteral("[AddItem(") + shortPath + QStringLiteral(" /DEINST ") +
                                  quoteProgram(book) + QStringLiteral(",\"Uninstall ") + title +
                                  QStringLiteral("\")]\r\n");
        // The second request is sent only when the first succeeded, and one warning stands for
        // either failure.
        if (!pm.execute(item) || !pm.execute(uninstall)) engine::ShowWarning(QStringLiteral("PM error 2"));
        pm.closeLink();

        TATShell shell;
        shell.SetExtension(QStringLiteral(".aeh"));
        // The extension must be set before this question. When ".aeh" already has a program, that
        // association stays and the "App Paths" entry is not written either.
        if (shell.GetAssociatedProgram().isEmpty()) {
            shell.IconPath = programPath;
            shell.PathToApp = programPath;
            shell.ShowInNew = true;
            shell.TypeName = QStringLiteral("Vexo hypertext/ebook");
            shell.KeyName = fileName;
            shell.ParamPos = TParamPos::ppBefore;
            shell.ShellCommands.clear();
            engine::WriteWindowsSetting(QStringLiteral("App Paths\\") + fileName, QStringLiteral("Path"), programPath);
            shell.Save();
        }

        // The key is built from the program's file name alone; DoDeinst builds the same key to
        // delete it.
        const QString uninstallKey = QStringLiteral("Uninstall\\") + fileName;
        engine::WriteWindowsSetting(uninstallKey, QStringLiteral("DisplayName"),
                                    QStringLiteral("Ostrel Works ") + program.completeBaseName());
        engine::WriteWindowsSetting(uninstallKey, QStringLiteral("UninstallString"),
                                    shortPath + QStringLiteral(" /DEINST ") + book);
        // Counted last, so an exception in an earlier step leaves the number as it was.
        engine::WriteOptionInt(QStringLiteral("inst"), installations(0) + 1);
    } catch (const std::exception&) {
        engine::ShowInformation(QStringLiteral("Error in DoInit. Please report to ") + kSupportAddress +
                                QStringLiteral(". Please reinstall."));
    }
    return true;
}

bool DoDeinst(const QStringList& arguments, const SetupContext& context, StartupFlags& flags) {
    const QString book = arguments.value(1);
    if (!isPlainFileName(book)) {
        // Only this installation's book in the program folder may go.
        engine::ShowError(
            QStringLiteral("Cannot deinstall: \"") + book +
            QStringLiteral("\" is not the file name of a book in the program folder. Nothing was removed."));
        return true;
    }
    if (engine::AskYesNo(QStringLiteral("Are you sure you want to deinstall?")) != platform::dialogs::Button::Yes)
        return true;
    try {
        const QFileInfo program(context.programPath);
        const QString fileName = program.fileName();
        const QString programFolder = program.canonicalPath();
        const QString title = MenuTitle(book);
        ProgramManager pm = openProgramManager();
        pm.execute(kGroup);
        // The items go first, by the titles DoInit gave them, because the group is deleted only if
        // it is empty.
        pm.execute(QStringLiteral("[DeleteItem(\"") + title + QStringLiteral("\")]\r\n"));
        pm.execute(QStringLiteral("[DeleteItem(\"Uninstall ") + title + QStringLiteral("\")]\r\n"));
        pm.execute(QStringLiteral("[DeleteIfEmpty(\"Ebooks\")]\r\n"));
        pm.closeLink();

        engine::DeleteWindowsKey(QStringLiteral("App Paths\\") + fileName);
        engine::DeleteWindowsKey(QStringLiteral("Uninstall\\") + fileName);

        // The count from before this removal decides. With "inst" at 2, 1 is stored and only the
        // book file goes, since another installation still uses the folder. With 1, 0 is stored
        // and removal of the whole folder is prepared.
        const int count = installations(1);
        engine::WriteOption(QStringLiteral("LastFile"), book);
        engine::WriteOptionInt(QStringLiteral("inst"), count - 1);
        if (count >= 2) {
            QFile::remove(QDir(programFolder).filePath(book));
        } else {
            const QString copy = engine::GetTempFolder() + fileName;
            // QFile::copy does not overwrite, so an older copy has to go first. The copy runs from
            // the temporary folder and can therefore empty the program folder without running from
            // it.
            QFile::remove(copy);
            const bool copied = QFile::copy(program.absoluteFilePath(), copy) &&
                                QFile::setPermissions(copy, QFile::permissions(program.absoluteFilePath()));
            if (copied) {
                // Set only when copying and permissions both succeeded; otherwise the parameters
                // stay empty and StartPostRunProgram starts nothing. The recorded folder is
                // canonical, as DeleteRefusal demands.
                flags.PostRunParameters = QStringLiteral("/DELETE ") + programFolder;
                flags.PostRunProgram = copy;
                engine::WriteOption(kDeinstFolderOption, programFolder);
            } else {
                engine::ShowInformation(QStringLiteral("Something to remove manually!"));
            }
        }
        // Waits 25 times 10 ms, about 250 ms, handling events after each slice. The test matters
        // because calling an empty std::function throws.
        for (int i = 0; i < 25; ++i)
            if (context.pause) context.pause(10);
    } catch (const std::exception&) {
        engine::ShowInformation(QStringLiteral("Error in DoDeinst. Please report to ") + kSupportAddress);
    }
    return true;
}

QString DeleteRefusal(const QString& folder, const QString& programFileName) {
    if (folder.isEmpty()) return QStringLiteral("no folder was given");
    if (QDir::isRelativePath(folder)) return QStringLiteral("it is not an absolute path");
    const QString recorded = engine::ReadOption(kDeinstFolderOption);
    // Cleaning drops a trailing slash and resolves "..", so "/opt/reader/" matches a record of
    // "/opt/reader".
    const QString clean = QDir::cleanPath(folder);
    if (recorded.isEmpty() || clean != recorded)
        return QStringLiteral("it is not the folder the uninstallation prepared");
    const QFileInfo info(clean);
    // The canonical path has every link resolved, so a difference shows a link somewhere along the
    // way. A folder that does not exist has no canonical path and is left to the isDir test below.
    if (info.isSymLink() || (info.exists() && info.canonicalFilePath() != clean))
        return QStringLiteral("it is a link or passes through one");
    if (clean == u"/") return QStringLiteral("it is the root folder");
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    // The home folder is the inner one here: with home "/home/u", both "/home/u" and "/home" are
    // refused, but "/home/u/reader" is not.
    if (!home.isEmpty() && isInside(home, clean)) return QStringLiteral("it is the home folder or holds it");
    static const QStringList systemTrees = {"/bin",    "/boot", "/dev", "/etc",  "/lib", "/lib32", "/lib64",
                                            "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr",   "/var"};
    static const QStringList systemFolders = {"/home", "/opt", "/srv", "/tmp", "/mnt", "/media", "/root"};
    // Trees are refused with everything below them, the folders in the second list only
    // themselves: "/usr/reader" is refused here, "/opt/reader" goes on to the next tests.
    for (const QString& tree : systemTrees)
        if (isInside(clean, tree)) return QStringLiteral("it is a system folder");
    if (systemFolders.contains(clean) || clean == QDir::cleanPath(QDir::tempPath()))
        return QStringLiteral("it is a system folder");
    if (!info.isDir()) return QStringLiteral("there is no such folder");
    // The copy made by DoDeinst keeps the program's file name, so the running copy's own name is
    // the one to look for in the folder.
    if (!QFileInfo(QDir(clean).filePath(programFileName)).isFile())
        return QStringLiteral("it does not hold ") + programFileName;
    return {};
}

void DoDelete(const QStringList& arguments, const SetupContext& context) {
    // Waits half a second before touching anything, which gives the run that started this copy
    // time to end.
    if (context.pause) context.pause(500);
    if (arguments.size() < 2) return;
    const QString folder = arguments[1];
    const QString refusal = DeleteRefusal(folder, QFileInfo(context.programPath).fileName());
    if (!refusal.isEmpty()) {
        engine::ShowError(QStringLiteral("Cannot delete ") + folder + QStringLiteral(": ") + refusal +
                          QStringLiteral(". Nothing was deleted."));
        return;
    }
    if (engine::AskYesNo(QStringLiteral("Can I delete ") + folder + u'?') != platform::dialogs::Button::Yes) return;
    // Links inside the folder are removed, never followed.
    const QString clean = QDir::cleanPath(folder);
    engine::EmptyFolderTree(clean);
    engine::EmptyFolderTree(clean);
    // Reached only after a confirmed removal; a refusal or a "No" keeps the record. DeleteRefusal
    // turns down an empty record, so another removal needs a new "/DEINST" first.
    engine::WriteOption(kDeinstFolderOption, QString());
}

void RunSetupSwitch(const QStringList& arguments, StartupFlags& flags, const SetupContext& context) {
    // DoInit tests the flags itself and returns at once in other modes. ClassifyArguments sets at
    // most one mode, so at most one of the three does its work.
    DoInit(arguments, context, flags);
    if (flags.DeinstMode) DoDeinst(arguments, context, flags);
    if (flags.DeleteMode) DoDelete(arguments, context);
}

bool StartPostRunProgram(const StartupFlags& flags) {
    if (flags.PostRunParameters.isEmpty()) return false;
    const QString parameters = flags.PostRunParameters;
    // Splits at the first blank only, so a folder with blanks stays whole: "/DELETE /opt/My Books"
    // becomes "/DELETE" and "/opt/My Books". Without a blank, left(-1) returns the whole text as
    // the single argument.
    const qsizetype blank = parameters.indexOf(u' ');
    QStringList arguments{parameters.left(blank)};
    if (blank >= 0) arguments << parameters.mid(blank + 1);
    return QProcess::startDetached(flags.PostRunProgram, arguments);
}

}  // namespace readerapp
