/*
 * Turns the command line into the program's shared start-up state and the book to open.
 * CheckStartup fills the one StartupFlags object, sets the title, tests the platform and then
 * calls the registered set-up work, so SetSetupWork has to come before it. ResolveStartDocument
 * works separately from the arguments and stored options, and StartBookMissingText words its
 * failure.
 */
#include "reader/app/startup.h"

#include "platform/sysinfo/sysinfo.h"
#include "platform/text/paths.h"
#include "reader/engine/util/messages.h"
#include "reader/engine/util/registry_options.h"
#include "reader/engine/util/system_facts.h"

#include <QDir>
#include <QWidget>
#include <QFileInfo>

namespace readerapp {

namespace {
// Function-local statics, here and in the stores below, are built at first use, so a registration
// made during static initialisation finds its store ready.
QString& titleStore() {
    static QString title;
    return title;
}
}  // namespace

StartupFlags& startupFlags() {
    static StartupFlags flags;
    return flags;
}

QString applicationTitle() {
    return titleStore();
}
void setApplicationTitle(const QString& title) {
    titleStore() = title;
}

namespace {
SplashFactory& splashFactory() {
    static SplashFactory factory;
    return factory;
}
}  // namespace

void SetSplashFactory(SplashFactory factory) {
    splashFactory() = std::move(factory);
}

std::unique_ptr<QWidget> MakeSplash() {
    // Null when no factory is registered, so callers must test the result; registering an empty
    // factory switches the splash off again.
    return splashFactory() ? splashFactory()() : nullptr;
}

namespace {
SetupWork& setupWork() {
    static SetupWork work;
    return work;
}
}  // namespace

void SetSetupWork(SetupWork work) {
    setupWork() = std::move(work);
}

bool IsSetupSwitch(const QString& argument) {
    const QString upper = argument.toUpper();
    return upper == u"/INIT" || upper == u"/DEINST" || upper == u"/DELETE";
}

// Only the first argument is looked at, so at most one mode is set; without arguments every flag
// stays false.
StartupFlags ClassifyArguments(const QStringList& arguments) {
    StartupFlags flags;
    if (arguments.isEmpty()) return flags;
    const QString upper = arguments.first().toUpper();
    flags.SetupSwitchGiven = IsSetupSwitch(arguments.first());
    flags.InitMode = upper == u"/INIT";
    flags.DeinstMode = upper == u"/DEINST";
    flags.DeleteMode = upper == u"/DELETE";
    flags.BrochureMode = arguments.first().toLower() == u"brochure.aeh";
    return flags;
}

bool PlatformPasses(std::optional<int> osMajorVersion, int freeResourcesPercent) {
    // A version of 5 or more settles it without regard to resources. Version 4 or an unknown one
    // needs them: 20 percent passes, 19 does not.
    if (osMajorVersion && *osMajorVersion >= 5) return true;
    return freeResourcesPercent > 19;
}

QString PlatformFailureText(bool initMode) {
    return initMode ? kPlatformFailure + QStringLiteral("  Please reinstall.") : kPlatformFailure;
}

PlatformFacts systemPlatformFacts() {
    PlatformFacts facts;
    facts.osMajorVersion = []() -> std::optional<int> {
        // The program runs as on the NT family; the kernel's release gives the number.
        bool ok = false;
        // Takes the text before the first dot, so "6.8.0" gives 6; text that is no number gives no
        // version, which leaves the decision to the free resources.
        const int major = platform::sysinfo::osVersion().section(u'.', 0, 0).toInt(&ok);
        if (!ok) return std::nullopt;
        return major;
    };
    facts.freeResources = [] { return engine::QueryFreeResources(0); };
    return facts;
}

bool CheckStartup(const QStringList& arguments, const PlatformFacts& facts) {
    StartupFlags& flags = startupFlags();
    // Replaces the whole shared object, the post-run fields included. The title follows before any
    // message box can appear.
    flags = ClassifyArguments(arguments);
    if (flags.InitMode)
        setApplicationTitle(QStringLiteral("Scrivolt INST"));
    else if (flags.DeinstMode)
        setApplicationTitle(QStringLiteral("Scrivolt DEINST"));
    else
        setApplicationTitle(QStringLiteral("Scrivolt"));
    // The uninstall runs skip the platform test, so low resources cannot stop a removal.
    if (!flags.DeinstMode && !flags.DeleteMode) {
        // A missing query counts as no version and 0 percent, so facts with neither function fail
        // the test.
        const std::optional<int> major = facts.osMajorVersion ? facts.osMajorVersion() : std::nullopt;
        const int resources = facts.freeResources ? facts.freeResources() : 0;
        if (!PlatformPasses(major, resources)) {
            engine::ShowError(PlatformFailureText(flags.InitMode));
            return false;
        }
    }
    // The work gets the shared flags by reference, so the post-run command it stores can be read
    // from startupFlags() afterwards.
    if (setupWork()) setupWork()(arguments, flags);
    return true;
}

namespace {

// The book named on the command line as a file that exists, or empty.
QString existingBook(const QString& name, const QString& programFolder) {
    if (name.isEmpty()) return {};
    // A relative name is tried in the current folder first and in the program folder only after
    // that. Folders do not count as books in either place.
    const QFileInfo info(name);
    if (info.isFile()) return info.absoluteFilePath();
    if (!info.isRelative() || programFolder.isEmpty()) return {};
    const QString inProgramFolder =
        platform::text::findCaseInsensitive(QDir(programFolder).filePath(QDir::cleanPath(name)));
    if (inProgramFolder.isEmpty() || !QFileInfo(inProgramFolder).isFile()) return {};
    return inProgramFolder;
}

}  // namespace

QString StartBookMissingText(const StartDocument& start) {
    if (start.notFound.isEmpty()) return {};
    const QString path = QDir::toNativeSeparators(QFileInfo(start.notFound).absoluteFilePath());
    return start.notFoundIsFolder ? QStringLiteral("\"%1\" is a folder, not an e-book.").arg(path)
                                  : QStringLiteral("The e-book \"%1\" does not exist.").arg(path);
}

StartDocument ResolveStartDocument(const QStringList& arguments, const QString& programFolder) {
    StartDocument start;
    if (!arguments.isEmpty()) {
        const bool afterSwitch = IsSetupSwitch(arguments.first());
        // After a switch without a book, value(1) is empty; nothing is then reported as missing.
        const QString name = afterSwitch ? arguments.value(1) : arguments.first();
        // A first argument such as "/page=3" names no book.
        const bool isPageSwitch = !afterSwitch && name.toUpper().startsWith(u"/PAGE");
        start.file = isPageSwitch ? QString() : existingBook(name, programFolder);
        if (start.file.isEmpty() && !isPageSwitch && !name.isEmpty()) {
            start.notFound = name;
            start.notFoundIsFolder = QFileInfo(name).isDir();
        }
        if (!start.file.isEmpty() && !afterSwitch && arguments.size() >= 2) {
            const QString second = arguments.at(1);
            const qsizetype equals = second.indexOf(u'=');
            if (second.toUpper().startsWith(u"/PAGE") && equals >= 0)
                start.pageLink = QStringLiteral("vexo://") + start.file + u'|' + second.mid(equals + 1, kMaxLinkText);
        }
    }
    // Also reached when a named book was not found, so `file` and `notFound` can both be filled.
    // The stored name is passed on without testing that the file exists; fromLastFile marks it for
    // the caller.
    if (start.file.isEmpty()) {
        const QString last = engine::ReadOption(QStringLiteral("LastFile"));
        if (!last.isEmpty() && engine::ReadOption(QStringLiteral("AtStartBlank")) != u"1") {
            start.file = last;
            start.fromLastFile = true;
        }
    }
    return start;
}

}  // namespace readerapp
