#pragma once
// The program's start: what the first command-line argument asks for, the platform test,
// the application's titles, and which book and page the main window opens first.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace readerapp {

// The title other programs find a running reader by ("CARDORA MANUAL" in upper case);
// exactly this text, with its three trailing blanks.
inline const QString kReaderTitle = QStringLiteral("Carrow and Tessel Cardora Manual   ");
inline const QString kBrochureTitle = QStringLiteral("CD Front End");
inline const QString kPlatformFailure = QStringLiteral("System resources too low. Close some apps.");

// Set once at start-up from the first argument, read afterwards.
struct StartupFlags {
    bool SetupSwitchGiven = false;
    bool InitMode = false;
    bool DeinstMode = false;
    bool DeleteMode = false;
    bool BrochureMode = false;
    QString PostRunProgram;
    QString PostRunParameters;
};

StartupFlags& startupFlags();

// The application's title: the caption's second half and the question boxes' caption.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The flags for a command line (the arguments after the program name). Only the exact
// words "/INIT", "/DEINST" and "/DELETE" in any letter case are set-up switches;
// "brochure.aeh" in any letter case, with no folder, is brochure mode.
StartupFlags ClassifyArguments(const QStringList& arguments);
bool IsSetupSwitch(const QString& argument);

// The platform passes with an operating system of major version 5 or more, or else with
// more than 19 percent of free resources. No version (the query failed) counts as failed.
bool PlatformPasses(std::optional<int> osMajorVersion, int freeResourcesPercent);
// The box text when it fails; the set-up run adds a request to reinstall.
QString PlatformFailureText(bool initMode);

struct PlatformFacts {
    std::function<std::optional<int>()> osMajorVersion;
    std::function<int()> freeResources;
};
PlatformFacts systemPlatformFacts();

// Classifies the arguments into startupFlags(), sets the set-up title and tests the
// platform (a failure shows an error box and answers false; start-up goes on all the
// same, without the set-up work). Then the registered set-up work runs the switch
// (installing, uninstalling, removing the program folder); the two uninstall runs end
// without a window.
bool CheckStartup(const QStringList& arguments, const PlatformFacts& facts = systemPlatformFacts());

// The work of the set-up switches, which the program registers (setup.h); without one
// the switches only set the flags.
using SetupWork = std::function<void(const QStringList& arguments, StartupFlags& flags)>;
void SetSetupWork(SetupWork work);

// Which book the main window opens at its first showing.
struct StartDocument {
    QString file;      // the book to open; empty: none from the command line
    QString pageLink;  // "vexo://" + file + "|" + page, or empty
    bool fromLastFile = false;
    // A book named on the command line that is not there (or is a folder), as given.
    QString notFound;
    bool notFoundIsFolder = false;
};

// The message for a book named on the command line that cannot be opened.
QString StartBookMissingText(const StartDocument& start);

// argument 1 is the book, or argument 2 after a set-up switch. A relative name that
// names no file is looked up in the program folder without regard to letter case; an
// absolute one is taken as it is. A second argument beginning (in any case) "/PAGE" and
// holding "=" gives the page, at most 127 characters after the "=". Without a book that
// exists, the last book ("LastFile") is reopened unless "AtStartBlank" is "1"; a name
// given that names no file is kept in `notFound` so that the window can say so.
StartDocument ResolveStartDocument(const QStringList& arguments, const QString& programFolder);

// The splash the program shows while it starts, when one is registered (the about box
// registers itself once it is part of the program).
using SplashFactory = std::function<std::unique_ptr<QWidget>()>;
void SetSplashFactory(SplashFactory factory);
std::unique_ptr<QWidget> MakeSplash();

// The longest page or link text taken from a command line or a help request.
inline constexpr int kMaxLinkText = 127;

}  // namespace readerapp
