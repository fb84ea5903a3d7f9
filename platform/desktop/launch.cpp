/*
 * Starts programs with a wanted window state and lets a started program find out which state was
 * wanted. The state travels as a word in an environment variable: launch() has setStartState() put
 * it into the child's environment, and the child reads it through requestedStartState() and can
 * pass it to applyShowState(). Both directions use the same table of names.
 */
#include "platform/desktop/launch.h"

#include <QProcess>
#include <QWidget>

namespace platform::desktop {
namespace {

constexpr const char* kStartStateVariable = "TARN_START_STATE";

struct StateName {
    ShowState state;
    const char* name;
};
constexpr StateName kStateNames[] = {
    {ShowState::Hidden, "hidden"},
    {ShowState::Normal, "normal"},
    {ShowState::Minimised, "minimised"},
    {ShowState::Maximised, "maximised"},
};

std::optional<ShowState> readStartState() {
    const QString value = qEnvironmentVariable(kStartStateVariable).trimmed().toLower();
    // Removed once read, so that programs this process starts by other means do not inherit a
    // state meant for this one.
    qunsetenv(kStartStateVariable);
    for (const auto& n : kStateNames) {
        if (value == QLatin1String(n.name)) return n.state;
    }
    return std::nullopt;
}

}  // namespace

QString showStateName(ShowState state) {
    for (const auto& n : kStateNames) {
        if (n.state == state) return QString::fromLatin1(n.name);
    }
    return QStringLiteral("normal");
}

void setStartState(QProcess& process, ShowState startState) {
    QProcessEnvironment environment = process.processEnvironment();
    // An empty environment here means that the child inherits ours. Inserting a single variable
    // into it would leave the child with nothing else, so the system's environment is copied
    // first.
    if (environment.isEmpty()) {
        environment = QProcessEnvironment::systemEnvironment();
    }
    environment.insert(QString::fromLatin1(kStartStateVariable), showStateName(startState));
    process.setProcessEnvironment(environment);
}

Launched launch(const QString& program, const QStringList& arguments, ShowState startState,
                const QString& workingFolder) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    setStartState(process, startState);
    Launched result;
    if (!process.startDetached(&result.pid)) {
        result.pid = 0;
        result.error = QStringLiteral("Cannot start \"%1\": %2").arg(program, process.errorString());
    }
    return result;
}

std::optional<ShowState> requestedStartState() {
    // The variable is gone after the first read, so the answer, even an absent one, is kept for
    // later calls.
    static const std::optional<ShowState> requested = readStartState();
    return requested;
}

void applyShowState(QWidget* window, ShowState state) {
    switch (state) {
        case ShowState::Hidden:
            window->hide();
            break;
        case ShowState::Normal:
            window->showNormal();
            break;
        case ShowState::Minimised:
            window->showMinimized();
            break;
        case ShowState::Maximised:
            window->showMaximized();
            break;
    }
}

}  // namespace platform::desktop
