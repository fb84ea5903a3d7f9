// The stand-in word processor: shows its main window, loads the add-ins registered for
// it and drives their connection contract until the window closes. "-Embedding" (any
// letter case) marks a start for automation; the add-ins see it on the command line.
//
//   wordproc [--register LIBRARY] [--unregister LIBRARY] [-Embedding] [--quit-after=MS]
//
// "--register" has the add-in library register itself (its DllRegisterServer) before the
// add-ins load; "--unregister" has it remove its entries (DllUnregisterServer) and ends.

#include "platform/desktop/publisher.h"
#include "platform/dialogs/dialogs_qt.h"
#include "platform/wordproc/addin_host.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/host_window.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include <dlfcn.h>

namespace {

// Calls one of the library's registration entry points; false (with a message) on failure.
bool callRegistration(const QString& library, const char* entry) {
    void* handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    QTextStream err(stderr);
    if (!handle) {
        err << "wordproc: cannot load " << library << ": " << dlerror() << "\n";
        return false;
    }
    auto fn = reinterpret_cast<platform::wordproc::DllRegisterServerFn>(dlsym(handle, entry));
    const bool ok = fn && fn() == platform::wordproc::kOk;
    if (!ok) {
        err << "wordproc: " << library << ": " << entry << " failed\n";
    }
    dlclose(handle);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    platform::dialogs::useOffscreenWithoutDisplay("wordproc");
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("wordproc");
    // Without a display a box goes to standard error and answers itself.
    platform::dialogs::installProgramDialogs();

    const QStringList arguments = QApplication::arguments();
    int quitAfterMs = -1;  // "--quit-after=N": close the window after N ms (smoke runs)
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith("--quit-after=")) {
            quitAfterMs = argument.mid(13).toInt();
        } else if ((argument == "--register" || argument == "--unregister") && i + 1 < arguments.size()) {
            const bool registering = argument == "--register";
            if (!callRegistration(arguments[++i], registering ? "DllRegisterServer" : "DllUnregisterServer")) {
                return 1;
            }
            if (!registering) {
                return 0;
            }
        }
    }

    // The time limit runs from before the add-ins load: a window or box one of them opens
    // on the way is closed when time is up, and the program then ends.
    bool timeUp = false;
    QTimer quitTimer;
    quitTimer.setSingleShot(true);
    QObject::connect(&quitTimer, &QTimer::timeout, [&timeUp] {
        timeUp = true;
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    if (quitAfterMs >= 0) {
        quitTimer.start(quitAfterMs);
    }

    platform::wordproc::Application application(arguments);
    platform::wordproc::HostWindow window(application);
    // The word processor ends with its own window, also while an add-in's window is open.
    QObject::connect(&window, &platform::wordproc::HostWindow::closed, &qtApp, &QApplication::quit,
                     Qt::QueuedConnection);
    // Other programs find the word processor's window by its caption, as it is shown.
    platform::desktop::publishWindow(&window);
    platform::wordproc::AddinHost host(application);
    host.loadRegistered();
    QTextStream err(stderr);
    for (const QString& problem : host.problems()) {
        err << "wordproc: " << problem << "\n";
    }
    if (!timeUp) {
        host.startUp();
    }
    int result = 0;
    if (!timeUp) {
        window.show();
        result = QApplication::exec();
    }
    // The documents close (each raising its event, so add-ins can file them) before
    // the word processor's own Quit and the add-ins' shutdown.
    application.quit(platform::wordproc::Application::PromptToSaveChanges);
    host.shutDown();
    for (const QString& line : host.trace()) {
        err << "wordproc: " << line << "\n";
    }
    return result;
}
