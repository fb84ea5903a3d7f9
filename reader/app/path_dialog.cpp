/*
 * Asks for a folder through the platform prompt and stores it as a cleaned absolute path; a
 * cancelled, empty or rejected answer leaves Directory unchanged.
 */
#include "reader/app/path_dialog.h"

#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace readerapp {

bool TPathDialog::Execute() {
    const auto chosen = platform::dialogs::promptFolder(Caption, StatusText, Directory);
    if (!chosen || chosen->isEmpty()) return false;
    const QFileInfo folder(*chosen);
    if ((Options & pfReturnOnlyFSDirs) && !folder.isDir()) return false;
    Directory = QDir::cleanPath(folder.absoluteFilePath());
    return true;
}

}  // namespace readerapp
