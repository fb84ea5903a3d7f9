// The stand-in word processor: shows its main window, loads the add-ins registered for
// it and drives their connection contract until the window closes. "-Embedding" (any
// letter case) marks a start for automation; the add-ins see it on the command line.

#include "platform/dialogs/dialogs_qt.h"
#include "platform/wordproc/addin_host.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/host_window.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("wordproc");
    platform::dialogs::installQtDialogs();

    const QStringList arguments = QApplication::arguments();
    int quitAfterMs = -1;  // "--quit-after=N": close the window after N ms (smoke runs)
    for (const QString& argument : arguments) {
        if (argument.startsWith("--quit-after=")) {
            quitAfterMs = argument.mid(13).toInt();
        }
    }

    platform::wordproc::Application application(arguments);
    platform::wordproc::HostWindow window(application);
    platform::wordproc::AddinHost host(application);
    host.loadRegistered();
    QTextStream err(stderr);
    for (const QString& problem : host.problems()) {
        err << "wordproc: " << problem << "\n";
    }
    host.startUp();
    window.show();
    if (quitAfterMs >= 0) {
        QTimer::singleShot(quitAfterMs, &window, &QWidget::close);
    }
    const int result = QApplication::exec();
    host.shutDown();
    for (const QString& line : host.trace()) {
        err << "wordproc: " << line << "\n";
    }
    return result;
}
