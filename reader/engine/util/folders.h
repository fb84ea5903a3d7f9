#pragma once
// Folder cleaning, the temporary folder and the cache of file-type icons.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

namespace engine {

// Empties the folder and its subfolders and removes them all; an empty path does
// nothing. Entries that cannot be deleted are skipped.
void EmptyFolderTree(const QString& folder);
// Deletes every file of the folder, not its subfolders.
void DeleteFolderFiles(const QString& folder);
// The system temporary folder, ending in a separator; created when missing.
QString GetTempFolder();
// The index of the icon of a file's type, by its extension (the name itself when it
// begins with "."); answers are cached for the run. An empty name gives 0.
int SystemIconIndex(const QString& fileName);
// The freedesktop icon name behind an index of SystemIconIndex ("" when unknown).
QString SystemIconName(int index);
// The icon behind an index of SystemIconIndex, from the icon theme (the generic file icon
// when the theme lacks it, an empty icon when there is no theme).
QIcon SystemIcon(int index);
// Fills the two lists with the large (32 px) and small (16 px) pictures of every icon
// index known so far, in index order, so that a list position is a SystemIconIndex.
void AttachSystemImageLists(QList<QPixmap>& large, QList<QPixmap>& small);

}  // namespace engine
