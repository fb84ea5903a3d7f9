/*
 * Starts external programs, waits for them and hands back their exit code with everything they
 * printed. The two xdg-mime queries and the validation loop all go through runTool, so a program
 * that cannot run appears to them as exit code -1 with empty output, not as an exception.
 */
#include "platform/freedesktop/testing/desktop_tools.h"

#include "platform/freedesktop/xdg_folders.h"

#include <QDirIterator>
#include <QProcess>
#include <gtest/gtest.h>

namespace platform::freedesktop::testing {

ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun result;
    // False also when the program could not be started; the result then keeps its initial -1 and
    // empty output.
    if (!process.waitForFinished(60000)) return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll()).trimmed();
    return result;
}

int expectAllEntriesValid() {
    int checked = 0;
    QDirIterator it(dataHome(), {"*.desktop", "*.directory"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const ToolRun validated = runTool("desktop-file-validate", {"--no-hints", file});
        EXPECT_EQ(validated.exitCode, 0) << file.toStdString() << ": " << validated.output.toStdString();
        // Checked besides the exit code, so a message printed by a run that ends with 0 still
        // fails the test.
        EXPECT_EQ(validated.output, "") << file.toStdString();
        ++checked;
    }
    return checked;
}

QString fileTypeOf(const QString& path) {
    return runTool("xdg-mime", {"query", "filetype", path}).output;
}

QString defaultApplicationFor(const QString& mimeType) {
    return runTool("xdg-mime", {"query", "default", mimeType}).output;
}

}  // namespace platform::freedesktop::testing
