// desktop_test_window: "another program" for tests. It publishes one top-level window and
// answers requests about it like any of our programs, optionally serves DDE, and records
// what it was given, so that tests of the window list and the help link have a real
// second process to find, restore, talk to and see hang.
//
//   desktop_test_window [--caption TEXT] [--class NAME] [--tool] [--owned CAPTION]
//                       [--dde SERVICE TOPIC] [--log FILE] [ARGUMENT...]
//
// Options may also come from the environment, for tests in which another program starts
// this one under a name of its own (copy or link it, e.g. as "Tarnview"):
// TARN_TEST_WINDOW_CAPTION, TARN_TEST_WINDOW_DDE ("SERVICE/TOPIC"), TARN_TEST_WINDOW_LOG.
//
// The window is shown in the start state the launcher asked for (normal by default).
// Once published it prints "ready HANDLE" on standard output. It reads commands from
// standard input, one a line, and prints "done LINE" after each: "hang" prints "hanging"
// and blocks its event loop until the next line arrives (the program then no longer
// answers), "caption TEXT" retitles the window, "quit" ends it. The log file gets one
// line each: "arg TEXT" per argument that is not an option, "state NAME" for the start
// state asked for ("none" when none was), "execute TEXT" and "poke ITEM=DATA" per DDE
// request.

#include "platform/dde/server.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/publisher.h"

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

QString logPath;

void record(const QString& line) {
    if (logPath.isEmpty()) return;
    QFile log(logPath);
    if (log.open(QIODevice::Append)) log.write((line + "\n").toUtf8());
}

// Reads one line from standard input, blocking; false at its end.
bool readLine(QByteArray& pending, QByteArray& line) {
    while (!pending.contains('\n')) {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0) return false;
        pending.append(buffer, n);
    }
    const qsizetype end = pending.indexOf('\n');
    line = pending.left(end);
    pending.remove(0, end + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString caption = qEnvironmentVariable("TARN_TEST_WINDOW_CAPTION", "Test window");
    QString className;
    QString ownedCaption;
    QStringList dde = qEnvironmentVariable("TARN_TEST_WINDOW_DDE").split('/', Qt::SkipEmptyParts);
    bool tool = false;
    logPath = qEnvironmentVariable("TARN_TEST_WINDOW_LOG");
    QStringList arguments;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--caption" && i + 1 < args.size())
            caption = args[++i];
        else if (a == "--class" && i + 1 < args.size())
            className = args[++i];
        else if (a == "--owned" && i + 1 < args.size())
            ownedCaption = args[++i];
        else if (a == "--log" && i + 1 < args.size())
            logPath = args[++i];
        else if (a == "--dde" && i + 2 < args.size())
            dde = QStringList{args[i + 1], args[i + 2]}, i += 2;
        else if (a == "--tool")
            tool = true;
        else
            arguments << a;
    }
    for (const QString& a : arguments) record("arg " + a);

    using platform::desktop::ShowState;
    const auto requested = platform::desktop::requestedStartState();
    record("state " + (requested ? platform::desktop::showStateName(*requested) : QString("none")));
    const ShowState start = requested.value_or(ShowState::Normal);

    QWidget window(nullptr, tool ? Qt::Tool : Qt::Window);
    window.setWindowTitle(caption);
    window.resize(320, 200);
    const quint32 handle = platform::desktop::publishWindow(&window, {className});
    platform::desktop::applyShowState(&window, start);

    std::unique_ptr<QWidget> owned;
    if (!ownedCaption.isEmpty()) {
        owned = std::make_unique<QWidget>(&window, Qt::Window);
        owned->setWindowTitle(ownedCaption);
        platform::desktop::publishWindow(owned.get());
        owned->show();
    }

    std::unique_ptr<platform::dde::Server> server;
    if (dde.size() == 2) {
        platform::dde::Handlers handlers;
        handlers.execute = [](const QString& command) {
            record("execute " + command);
            return true;
        };
        handlers.poke = [](const QString& item, const QString& data) {
            record("poke " + item + "=" + data);
            return true;
        };
        server = std::make_unique<platform::dde::Server>(dde[0], dde[1], handlers);
        if (!server->listen()) {
            std::fprintf(stderr, "%s\n", qPrintable(server->errorString()));
            return 2;
        }
    }

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0) {
            input.setEnabled(false);  // no more input: keep running until told or ended
            return;
        }
        pending.append(buffer, n);
        QByteArray line;
        while (pending.contains('\n') && readLine(pending, line)) {
            if (line == "hang") {
                std::printf("hanging\n");
                std::fflush(stdout);
                QByteArray wake;
                readLine(pending, wake);  // blocks the event loop: requests go unanswered
            } else if (line.startsWith("caption ")) {
                window.setWindowTitle(QString::fromUtf8(line.mid(8)));
            } else if (line == "quit") {
                app.quit();
            }
            std::printf("done %s\n", line.constData());
            std::fflush(stdout);
        }
    });

    std::printf("ready %u\n", handle);
    std::fflush(stdout);
    return app.exec();
}
