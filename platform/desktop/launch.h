#pragma once
// Starting another program in a given start state, and reading the start state this
// program was started in. The state travels in the started program's environment
// (TARN_START_STATE: "hidden", "normal", "minimised" or "maximised"); programs are
// started with an argument list, never through a shell.

#include "platform/desktop/window_entry.h"

#include <QString>
#include <QStringList>
#include <optional>

class QProcess;
class QWidget;

namespace platform::desktop {

struct Launched {
    qint64 pid = 0;
    QString error;  // empty when started; else names the program and the cause
    explicit operator bool() const { return error.isEmpty(); }
};

// Starts `program` detached with `arguments`, in `workingFolder` when one is given.
Launched launch(const QString& program, const QStringList& arguments, ShowState startState,
                const QString& workingFolder = {});
// For callers that keep the QProcess: the started program will read `startState`.
void setStartState(QProcess& process, ShowState startState);

// The start state a launcher asked this program for, or nothing. Read once at start-up;
// the variable is then removed so that programs this one starts do not inherit it.
std::optional<ShowState> requestedStartState();

// "hidden", "normal", "minimised" or "maximised", as the start state is written.
QString showStateName(ShowState state);

// Shows, hides, minimises or maximises a window as `state` says.
void applyShowState(QWidget* window, ShowState state);

}  // namespace platform::desktop
