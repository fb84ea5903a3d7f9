/*
 * Hands link targets to the desktop and starts programs detached from this one.
 */
#include "reader/app/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace readerapp {

bool DesktopShell::open(const QString& target) {
    // The file test comes first, so an existing file named "a.com" is not taken for a web address.
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool DesktopShell::start(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

}  // namespace readerapp
