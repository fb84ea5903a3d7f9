#pragma once
// The per-user folders of the freedesktop base-directory convention, and the small file
// helpers the entry writers share.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::freedesktop {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
QString dataHome();
// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
QString configHome();
// dataHome() + "/applications": desktop entries and their MIME cache.
QString applicationsFolder();

// Makes the folder with its parents; false when something else stands in the way.
bool makeFolder(const QString& folder);
// Replaces the file's content atomically (temporary file, then rename), making its
// folder first. False, with the reason in `error` when given, when it cannot be written.
bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr);

// Runs a helper program of the desktop (update-mime-database, update-desktop-database)
// from an argument list; false when it is not installed, fails or takes over 60 seconds.
bool runHelper(const QString& program, const QStringList& arguments, QString* error = nullptr);
bool helperInstalled(const QString& program);

}  // namespace platform::freedesktop
