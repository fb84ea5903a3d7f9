// tarnview: the e-book reader.

#include "platform/desktop/launch.h"
#include "platform/desktop/publisher.h"
#include "platform/dialogs/dialogs_qt.h"
#include "reader/app/about_box.h"
#include "reader/app/main_form.h"
#include "reader/app/print_dialogs.h"
#include "reader/app/setup.h"
#include "reader/app/startup.h"
#include "reader/convert/selection_export.h"
#include "reader/render/objects/qt_media_device.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: tarnview [BOOK.aeh [/Page=N]]\n"
    "       tarnview /INIT BOOK.aeh     add BOOK to the Ebooks menu, open .aeh files\n"
    "       tarnview /DEINST BOOK.aeh   remove them again (the menu's Uninstall item)\n"
    "Shows an e-book; with /Page=N it opens at page N.\n"
    "A book name that is not found is looked up in the program's folder.\n"
    "\n"
    "  -h, --help show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // These options are answered from the raw arguments before QApplication exists, so they need
    // no display. They count at any position, and the first one found decides.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tarnview %s\n", TARN_VERSION_TEXT);
            return 0;
        }
    }
    // This has to come before QApplication, whose constructor loads the platform plugin.
    platform::dialogs::useOffscreenWithoutDisplay("tarnview");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnview"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnview"));
    QApplication::setApplicationVersion(QStringLiteral(TARN_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnview"));
    // Without a display a box goes to standard error and answers itself.
    platform::dialogs::installProgramDialogs();
    readerapp::InstallPrintDialogs();

    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program itself; CheckStartup and the main window expect only what
    // follows it.
    arguments.removeFirst();
    const auto startState = platform::desktop::requestedStartState();
    // "/INIT", "/DEINST" and "/DELETE" do their work inside CheckStartup.
    const readerapp::SetupContext setup = readerapp::SystemSetupContext(QCoreApplication::applicationFilePath());
    // The work is registered before CheckStartup, which runs it. The lambda holds setup by
    // reference, which is valid because setup lives until main returns.
    readerapp::SetSetupWork([&setup](const QStringList& given, readerapp::StartupFlags& flags) {
        readerapp::RunSetupSwitch(given, flags, setup);
    });
    readerapp::CheckStartup(arguments);
    const readerapp::StartupFlags& flags = readerapp::startupFlags();
    if (flags.DeinstMode || flags.DeleteMode) {
        // The uninstalling run hands the removal of the program folder to its copy.
        readerapp::StartPostRunProgram(flags);
        return 0;
    }

    readerapp::RegisterAboutSplash();
    std::unique_ptr<QWidget> splash;
    // In brochure mode the splash is not even created. MakeSplash may also return null, and then
    // the start goes on without one.
    if (!flags.BrochureMode && (splash = readerapp::MakeSplash())) {
        splash->show();
        // The event loop is not running yet, so the splash is painted at once and not left waiting
        // while the main window is built.
        splash->repaint();
    }
    readerapp::setApplicationTitle(readerapp::kReaderTitle);
    // Copies carry RTF and plain text; sound and video play through Qt Multimedia.
    convert::RegisterSelectionExport();
    render::UseQtMediaDevice();
    // Declared after app, the window is destroyed before it, as Qt requires of widgets.
    readerapp::TMainForm window(arguments, QCoreApplication::applicationDirPath(),
                                std::make_unique<readerapp::DockedToolbars>());
    // Ownership of the splash moves to the window, and the local pointer is empty from here on.
    if (splash) window.AdoptSplash(std::move(splash));
    // Published from creation, so that a reader started hidden is found by its caption.
    platform::desktop::publishWindow(&window);
    // A start state requested by the launcher replaces the plain show(), which would make a reader
    // started hidden visible.
    if (startState)
        platform::desktop::applyShowState(&window, *startState);
    else
        window.show();
    const int result = app.exec();
    // Runs once the event loop has ended, while the window object still exists.
    readerapp::StartPostRunProgram(flags);
    return result;
}
