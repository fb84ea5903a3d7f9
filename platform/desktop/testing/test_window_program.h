#pragma once
// Test support: runs desktop_test_window (testing/test_window.cpp) as another program,
// waits until its window is published, and drives it through its standard input. Waits
// are bounded only to fail a broken run; a working run never waits for a time-out.

#include "platform/desktop/window_entry.h"

#include <QProcess>
#include <QStringList>
#include <optional>

namespace platform::desktop::testing {

// Where the test program was built.
QString testWindowProgramPath();

class TestWindowProgram {
public:
    // Starts the program with `arguments` (its options and any others) in `start`, or
    // without a requested start state; `environment` entries are added to the test's own.
    explicit TestWindowProgram(const QStringList& arguments, std::optional<ShowState> start = std::nullopt,
                               const QStringList& environment = {});
    ~TestWindowProgram();  // tells it to quit; kills it when it does not
    TestWindowProgram(const TestWindowProgram&) = delete;
    TestWindowProgram& operator=(const TestWindowProgram&) = delete;

    bool ready() const { return handle_ != 0; }
    quint32 handle() const { return handle_; }  // its main window
    qint64 pid() const { return process_.processId(); }
    QString errors() const { return errors_; }

    // Sends one command line and waits until the program has carried it out.
    bool command(const QString& line);
    // Blocks the program's event loop; returns once it is blocked.
    bool hang();
    // Lets a hung program go on.
    bool wake();
    // Ends the program without letting it clean up (its published file stays behind).
    void kill();

private:
    bool waitForLine(const QByteArray& line);

    QProcess process_;
    QByteArray output_;
    QString errors_;
    quint32 handle_ = 0;
};

}  // namespace platform::desktop::testing
