#pragma once
// The desktop's list of recently used documents, $XDG_DATA_HOME/recently-used.xbel,
// which file choosers and launchers read. A document added again moves to the end of the
// list with its use counted and its times renewed; the entries of other programs are kept as they stand.
// The file is replaced atomically; one that cannot be read is left untouched.

#include <QDateTime>
#include <QString>

namespace readerapp {

// The list's path: $XDG_DATA_HOME (else ~/.local/share) + "/recently-used.xbel".
QString RecentDocumentsPath();

// Adds a book; false (and nothing written) when the list is damaged or cannot be saved.
bool AddToRecentDocuments(const QString& path, const QDateTime& when = QDateTime::currentDateTimeUtc());

}  // namespace readerapp
