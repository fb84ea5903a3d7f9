#pragma once
// File types and the programs that open them: a shared-mime-info package under
// $XDG_DATA_HOME/mime/packages (globs and a magic text at offset 0), the program's
// desktop entry naming the types it opens, its place as the default in
// $XDG_CONFIG_HOME/mimeapps.list, and the caches the desktop reads them from.

#include "platform/freedesktop/desktop_entry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::freedesktop {

struct MimeTypeDefinition {
    QString type;             // "application/x-aeh-ebook"
    QString comment;          // what the file manager shows as the type's name
    QStringList globs;        // "*.aeh"; shared-mime-info compares them without case
    QByteArray magicAtStart;  // the bytes such a file begins with; empty: none
};

// The package file of a type: $XDG_DATA_HOME/mime/packages/<type with "-" for "/">.xml.
QString mimePackageFile(const QString& type);
// Writes the package and rebuilds the user's MIME database with update-mime-database.
bool installMimeType(const MimeTypeDefinition& definition, QString* error = nullptr);

// Writes $XDG_DATA_HOME/applications/<desktopId>.
bool installApplication(const QString& desktopId, const DesktopEntry& entry, QString* error = nullptr);

// Sets "type=desktopId;" in the "[Default Applications]" group of the user's
// mimeapps.list; other groups and lines stay as they were.
bool setDefaultApplication(const QString& mimeType, const QString& desktopId, QString* error = nullptr);
QString mimeAppsFile();

// Tells the desktop that associations changed: update-desktop-database on the user's
// applications folder, when the program is installed.
void associationsChanged();

}  // namespace platform::freedesktop
