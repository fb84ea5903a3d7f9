#pragma once
// The reader's options, kept as strings in the current user's registry under
// "\SOFTWARE\OW\Quillane_E\"; integers are written as decimal text.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace engine {

// Single options under "...\Quillane_E\options\"; a missing option reads empty.
QString ReadOption(const QString& name);
void WriteOption(const QString& name, const QString& value);
void WriteOptionInt(const QString& name, qint64 number);

// Grouped settings under "...\Quillane_E\" + subKey.
QString ReadSetting(const QString& subKey, const QString& name);
void WriteSetting(const QString& subKey, const QString& name, const QString& value);
void WriteSettingInt(const QString& subKey, const QString& name, qint64 number);
// Fills the list with the names of the sub-key's own sub-keys.
void ListSettingKeys(const QString& subKey, QStringList& list);

// Any key of the current user. ReadKeyString answers "notfound" when the key does not
// exist, the value (empty when missing) otherwise.
QString ReadKeyString(const QString& key, const QString& name);
void WriteKeyString(const QString& key, const QString& name, const QString& value);

// The path is split at its last "\" into key and value name; with either part empty
// nothing happens. Reading answers the value, writing stores `value`. A key that cannot
// be opened shows "Key not found in registry:" with the key and the value name.
QString AccessRegistryPath(const QString& path, const QString& value, bool read);

// Installation entries under the machine's "\SOFTWARE\Microsoft\Windows\CurrentVersion\"
// + subKey; every error is ignored.
void WriteWindowsSetting(const QString& subKey, const QString& name, const QString& value);
void DeleteWindowsKey(const QString& subKey);

// Per-extension viewer settings under "...\Quillane_E\ext\" + extension: the viewer kind
// ("comp") and the viewer program ("appPath").
quint8 ExtensionViewerKind(const QString& extension, quint8 defaultKind);
QString ExtensionViewerPath(const QString& extension);

// The short name of a colour ("Red", "Navy", ...), at most 40 characters.
QString ShortColorName(quint32 colour);

}  // namespace engine
