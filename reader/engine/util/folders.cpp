/*
 * Cleans folders, finds the temporary folder and numbers the icons of file types. SystemIconIndex
 * maps an extension to an index in a cache that lives for the whole run, and the other icon
 * functions read that cache by index. Icon names are only appended, so an index handed out once
 * stays valid. The icon theme is set up on the first request for an actual icon, not when an index
 * is asked for.
 */
#include "reader/engine/util/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMap>
#include <QMimeDatabase>
#include <QStringList>

namespace engine {
namespace {

// Hidden and system entries must be listed, or they would stay behind and rmdir would fail on the
// folder. Leaving out "." and ".." keeps the recursion from looping or climbing to the parent.
constexpr auto AllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

void emptyTree(const QString& folder) {
    QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(AllEntries)) {
        // A link to a folder is removed as a link; following it would empty a folder outside the
        // tree.
        if (entry.isDir() && !entry.isSymLink()) {
            emptyTree(entry.filePath());
        } else {
            QFile::remove(entry.filePath());
        }
    }
    // rmdir removes only an empty folder, so a folder with an entry that could not be deleted
    // remains, and so do its parents.
    dir.rmdir(dir.absolutePath());
}

struct IconCache {
    QMap<QString, int> byExtension;  // sorted by extension
    // Several extensions can share one index when their types have the same icon name.
    QStringList iconNames;           // index → icon name; index 0 is the generic file icon
    IconCache() { iconNames << QStringLiteral("text-x-generic"); }
};

IconCache& iconCache() {
    static IconCache cache;
    return cache;
}

}  // namespace

void EmptyFolderTree(const QString& folder) {
    // Besides the empty path, this turns away missing paths and plain files, so emptyTree starts
    // from an existing folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return;
    }
    emptyTree(folder);
}

void DeleteFolderFiles(const QString& folder) {
    // QDir takes an empty path as the current folder, so without this check the files there would
    // be deleted.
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
    // The separator lets a caller append a file name directly: "/tmp" becomes "/tmp/".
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
    // "Report.PDF" gives ".pdf" and "archive.tar.gz" gives ".gz". A name without a suffix gives an
    // empty extension, which is cached like any other.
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
    // Matching by extension alone goes by the name, so the made-up file "file.pdf" need not exist.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file") + extension, QMimeDatabase::MatchExtension);
    QString icon = type.iconName();
    // An unknown or default type gets the generic name, which is found at index 0 below, so no new
    // index is made.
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

namespace {

// Without a desktop session nothing names an icon theme or where themes lie: Qt then
// looks only in its own resources, which hold no file-type icons. The freedesktop icon
// folders are searched then, with the installed Adwaita theme.
void useInstalledIconTheme() {
    // The static initialiser runs the lambda once per process, so later changes to the environment
    // or the theme folders are not noticed.
    static const bool chosen = [] {
        QStringList paths = QIcon::themeSearchPaths();
        QStringList folders{QDir::homePath() + QStringLiteral("/.icons")};
        QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        if (dataHome.isEmpty()) {
            dataHome = QDir::homePath() + QStringLiteral("/.local/share");
        }
        QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dataDirs.isEmpty()) {
            dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        }
        // The user's data folder comes before the shared ones. With both variables unset, the
        // folders added include "/usr/local/share/icons" and "/usr/share/icons".
        for (const QString& dir : (QStringList{dataHome} + dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))) {
            folders << dir + QStringLiteral("/icons");
        }
        for (const QString& folder : folders) {
            // Qt's own search paths stay in front, and folders that are listed already or do not
            // exist are not added.
            if (!paths.contains(folder) && QFileInfo(folder).isDir()) {
                paths << folder;
            }
        }
        QIcon::setThemeSearchPaths(paths);
        const QString current = QIcon::themeName();
        // hicolor is the common fallback theme, so having it as the current one counts as no theme
        // chosen. Another theme is left as it is.
        if (!current.isEmpty() && current != QStringLiteral("hicolor")) {
            return true;
        }
        for (const QString& folder : paths) {
            for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("adwaita")}) {
                // A folder counts as a theme only with its index.theme; the first match in search
                // order wins.
                if (QFileInfo::exists(folder + QLatin1Char('/') + theme + QStringLiteral("/index.theme"))) {
                    QIcon::setThemeName(theme);
                    return true;
                }
            }
        }
        return false;
    }();
    (void)chosen;
}

}  // namespace

QIcon SystemIcon(int index) {
    const QString name = SystemIconName(index);
    if (name.isEmpty()) return {};
    useInstalledIconTheme();
    // A theme without the type's own icon has its family's generic one ("text-plain" →
    // "text-x-generic"); the generic file icon is the last resort.
    const QString generic = name.section(QLatin1Char('-'), 0, 0) + QStringLiteral("-x-generic");
    // The arguments are evaluated from the inside out: generic file icon, family icon, then the
    // type's own. For "image-png" the family name is "image-x-generic".
    return QIcon::fromTheme(name, QIcon::fromTheme(generic, QIcon::fromTheme(iconCache().iconNames.first())));
}

// Both lists are rebuilt from nothing. Indexes that SystemIconIndex creates afterwards have no
// picture until this is called again.
void AttachSystemImageLists(QList<QPixmap>& large, QList<QPixmap>& small) {
    large.clear();
    small.clear();
    const qsizetype count = iconCache().iconNames.size();
    for (int index = 0; index < count; ++index) {
        const QIcon icon = SystemIcon(index);
        // Both lists get one picture per index, so they stay equally long.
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
