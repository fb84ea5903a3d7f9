// Prints the visible widgets of our running programs (those started with
// TARN_DESKTOP_PROBE=1) with their places on the screen, for the desktop scenarios:
//
//   desktop_probe [--pid PID] [--timeout MS]
//
// One line per widget, the program's process id first, then the fields that
// platform/desktop/widget_probe.h describes, separated by tabs. Without --pid, every
// program that published a window answers, newest window first. Exit 1 when no program
// answered.

#include "platform/dde/client.h"
#include "platform/desktop/widget_probe.h"
#include "platform/desktop/windows.h"

#include <QCoreApplication>
#include <QTextStream>
#include <set>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    qint64 onlyPid = 0;
    int timeoutMs = 3000;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pid") && i + 1 < args.size()) {
            onlyPid = args[++i].toLongLong();
        } else if (args[i] == QLatin1String("--timeout") && i + 1 < args.size()) {
            timeoutMs = args[++i].toInt();
        } else {
            QTextStream(stdout) << "usage: desktop_probe [--pid PID] [--timeout MS]\n";
            return args[i] == QLatin1String("--help") ? 0 : 2;
        }
    }
    std::vector<qint64> pids;
    std::set<qint64> seen;
    if (onlyPid != 0) {
        pids.push_back(onlyPid);
    } else {
        for (const auto& window : platform::desktop::topLevelWindows()) {
            if (seen.insert(window.pid).second) pids.push_back(window.pid);
        }
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool answered = false;
    for (const qint64 pid : pids) {
        platform::dde::Client client(timeoutMs);
        try {
            const int channel = client.initiate(platform::desktop::requestService(pid),
                                                QString::fromLatin1(platform::desktop::kRequestTopic));
            const QString lines = client.request(channel, QString::fromLatin1(platform::desktop::kWidgetsItem));
            client.terminate(channel);
            for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                out << pid << '\t' << line << '\n';
            }
            answered = true;
        } catch (const platform::dde::Error& e) {
            err << "desktop_probe: program " << pid << " did not answer: " << e.message() << "\n";
        }
    }
    return answered ? 0 : 1;
}
