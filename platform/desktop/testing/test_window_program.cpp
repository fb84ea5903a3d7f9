/*
 * Runs the test window program as a child process and talks to it in lines over its standard
 * streams. The constructor collects output until the "ready" line gives the handle; each later
 * call writes a line and waits for the reply that belongs to it. The unread output is kept between
 * calls, so replies must be awaited in the order they are printed.
 */
#include "platform/desktop/testing/test_window_program.h"

#include "platform/desktop/launch.h"

#include <QDeadlineTimer>

namespace platform::desktop::testing {
namespace {

constexpr int kFailureBoundMs = 30000;  // only a broken run waits this long

}  // namespace

QString testWindowProgramPath() {
    return QStringLiteral(TARN_DESKTOP_TEST_WINDOW);
}

TestWindowProgram::TestWindowProgram(const QStringList& arguments, std::optional<ShowState> start,
                                     const QStringList& environment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A start state inherited from the test's own environment must not count as requested. The
    // entries added next may set the variable again on purpose.
    env.remove(QStringLiteral("TARN_START_STATE"));
    for (const QString& entry : environment) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c".
        const qsizetype eq = entry.indexOf('=');
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process_.setProcessEnvironment(env);
    if (start) {
        // This has to follow setProcessEnvironment(), which replaces the whole environment.
        setStartState(process_, *start);
    }
    process_.start(testWindowProgramPath(), arguments);
    if (!process_.waitForStarted(kFailureBoundMs)) {
        errors_ = process_.errorString();
        return;
    }
    const QDeadlineTimer deadline(kFailureBoundMs);
    while (!deadline.hasExpired()) {
        const qsizetype at = output_.indexOf("ready ");
        const qsizetype end = at < 0 ? -1 : output_.indexOf('\n', at);
        if (end > at) {
            // For "ready 65536" and a newline, at is 0 and end is 11, so the five characters from
            // position 6 are taken.
            handle_ = output_.mid(at + 6, end - at - 6).toUInt();
            return;
        }
        if (process_.state() != QProcess::Running) break;
        process_.waitForReadyRead(100);
        output_ += process_.readAllStandardOutput();
    }
    errors_ = QString::fromLocal8Bit(process_.readAllStandardError());
}

TestWindowProgram::~TestWindowProgram() {
    // Wake a hung program before this runs: it would take "quit" merely as the line that unblocks
    // it, and be killed only after the full wait.
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kFailureBoundMs)) {
        process_.kill();
        process_.waitForFinished(kFailureBoundMs);
    }
}

bool TestWindowProgram::waitForLine(const QByteArray& line) {
    const QDeadlineTimer deadline(kFailureBoundMs);
    while (!deadline.hasExpired()) {
        const qsizetype at = output_.indexOf("\n" + line + "\n");
        if (at >= 0) {
            // The newline after the match stays, since the next search needs one in front of its
            // line; the end of the "ready" line serves the first search.
            output_.remove(0, at + line.size() + 1);
            return true;
        }
        if (process_.state() != QProcess::Running) return false;
        process_.waitForReadyRead(100);
        output_ += process_.readAllStandardOutput();
    }
    return false;
}

bool TestWindowProgram::command(const QString& line) {
    process_.write(line.toUtf8() + "\n");
    return waitForLine("done " + line.toUtf8());
}

bool TestWindowProgram::hang() {
    process_.write("hang\n");
    return waitForLine("hanging");
}

bool TestWindowProgram::wake() {
    process_.write("wake\n");
    // The program swallows the waking line and then reports the earlier command, so the reply is
    // "done hang", not "done wake".
    return waitForLine("done hang");
}

void TestWindowProgram::kill() {
    process_.kill();
    process_.waitForFinished(kFailureBoundMs);
}

}  // namespace platform::desktop::testing
