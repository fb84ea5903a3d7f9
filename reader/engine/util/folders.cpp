#include "reader/engine/util/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMimeDatabase>
#include <QStringList>

namespace engine {
namespace {

constexpr auto AllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

void emptyTree(const QString& folder) {
    QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(AllEntries)) {
        if (entry.isDir() && !entry.isSymLink()) {
            emptyTree(entry.filePath());
        } else {
            QFile::remove(entry.filePath());
        }
    }
    dir.rmdir(dir.absolutePath());
}

struct IconCache {
    QMap<QString, int> byExtension;  // sorted by extension
    QStringList iconNames;           // index → icon name; index 0 is the generic file icon
    IconCache() { iconNames << QStringLiteral("text-x-generic"); }
};

IconCache& iconCache() {
    static IconCache cache;
    return cache;
}

}  // namespace

void EmptyFolderTree(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return;
    }
    emptyTree(folder);
}

void DeleteFolderFiles(const QString& folder) {
    if (folder.isEmpty()) {
        return;
    }
    QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::remove(entry.filePath());
    }
}

QString GetTempFolder() {
    QString path = QDir::tempPath();
    if (path.isEmpty()) {
        path = QStringLiteral("/tmp");
    }
    QDir().mkpath(path);
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return path;
}

int SystemIconIndex(const QString& fileName) {
    if (fileName.isEmpty()) {
        return 0;
    }
    QString extension = fileName;
    if (!fileName.startsWith(QLatin1Char('.'))) {
        const QString suffix = QFileInfo(fileName).suffix();
        extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    }
    extension = extension.toLower();
    IconCache& cache = iconCache();
    const auto found = cache.byExtension.constFind(extension);
    if (found != cache.byExtension.constEnd()) {
        return found.value();
    }
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file") + extension, QMimeDatabase::MatchExtension);
    QString icon = type.iconName();
    if (!type.isValid() || type.isDefault()) {
        icon = cache.iconNames.first();
    }
    qsizetype index = cache.iconNames.indexOf(icon);
    if (index < 0) {
        cache.iconNames << icon;
        index = cache.iconNames.size() - 1;
    }
    cache.byExtension.insert(extension, static_cast<int>(index));
    return static_cast<int>(index);
}

QString SystemIconName(int index) {
    const QStringList& names = iconCache().iconNames;
    return index >= 0 && index < names.size() ? names[index] : QString();
}

QIcon SystemIcon(int index) {
    const QString name = SystemIconName(index);
    if (name.isEmpty()) return {};
    return QIcon::fromTheme(name, QIcon::fromTheme(iconCache().iconNames.first()));
}

void AttachSystemImageLists(QList<QPixmap>& large, QList<QPixmap>& small) {
    large.clear();
    small.clear();
    const qsizetype count = iconCache().iconNames.size();
    for (int index = 0; index < count; ++index) {
        const QIcon icon = SystemIcon(index);
        for (auto [list, size] : {std::pair{&large, 32}, std::pair{&small, 16}}) {
            QPixmap picture = icon.pixmap(size, size);
            if (picture.isNull()) {
                // No icon theme: a transparent picture keeps the list positions.
                picture = QPixmap(size, size);
                picture.fill(Qt::transparent);
            }
            list->append(picture);
        }
    }
}

}  // namespace engine
