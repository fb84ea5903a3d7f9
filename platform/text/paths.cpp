/*
 * Converts paths between backslash and slash form, finds the real spelling of a path on disk, and
 * compares paths by text alone. The lookup tries the whole path as given and, only when that
 * fails, walks it component by component, so the folder prefix handed to findEntry already has its
 * true case. A component without a match ends the walk with an empty result.
 */
#include "platform/text/paths.h"

#include <QDir>
#include <QFileInfo>

namespace platform::text {
namespace {

QString withSlashes(const QString& path) {
    QString local = path;
    local.replace('\\', '/');
    return local;
}

// The entry of `folder` named `name` without regard to case: the exact name when it
// exists, else the first match in name order. Empty when there is none.
QString findEntry(const QString& folder, const QString& name) {
    if (QFileInfo::exists(folder + name)) {
        return name;
    }
    // The listing below leaves these two out, so they can match only through the test above.
    if (name == "." || name == "..") {
        return {};
    }
    const QStringList entries =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    return {};
}

}  // namespace

QString toLocalSeparators(const QString& storedPath) {
    return withSlashes(storedPath);
}

QString toStoredSeparators(const QString& localPath) {
    QString stored = localPath;
    stored.replace('/', '\\');
    return stored;
}

QString findCaseInsensitive(const QString& path) {
    const QString local = withSlashes(path);
    if (local.isEmpty()) {
        return {};
    }
    if (QFileInfo::exists(local)) {
        return local;
    }
    // A relative path starts from an empty prefix, which findEntry lists as ".", so the result
    // stays relative too.
    QString found = local.startsWith('/') ? QStringLiteral("/") : QString();
    const QStringList names = local.split('/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString entry = findEntry(found, names[i]);
        if (entry.isEmpty()) {
            return {};
        }
        found += entry;
        if (i + 1 < names.size()) {
            found += '/';
        }
    }
    return found;
}

bool samePath(const QString& a, const QString& b) {
    // Separators are unified first so that cleanPath sees every component: "a\.\B/" becomes "a/B"
    // and then equals "A/b".
    return QDir::cleanPath(withSlashes(a)).compare(QDir::cleanPath(withSlashes(b)), Qt::CaseInsensitive) == 0;
}

}  // namespace platform::text
