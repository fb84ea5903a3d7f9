#pragma once
// The desktop's own tools reading back what the stand-in wrote: desktop-file-validate
// and xdg-mime (which reads shared-mime-info through mimetype when no desktop runs).

#include <QString>
#include <QStringList>

namespace platform::freedesktop::testing {

struct ToolRun {
    int exitCode = -1;  // -1: did not start, crashed or timed out
    QString output;     // standard output and error, trimmed
};
ToolRun runTool(const QString& program, const QStringList& arguments);

// Validates every ".desktop" and ".directory" file below $XDG_DATA_HOME, failing the
// running test on any error or warning; answers how many files were checked.
int expectAllEntriesValid();

// xdg-mime's answers.
QString fileTypeOf(const QString& path);
QString defaultApplicationFor(const QString& mimeType);

}  // namespace platform::freedesktop::testing
