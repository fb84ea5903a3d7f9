#pragma once
// Personal settings: string values under the current user's key
// "Software\Carrow & Tessel\" (sub-keys Colors, Misc, Fax, Active and Dirs), read into
// the add-in state, each missing value written with its default when first read.

#include "platform/registry/registry.h"

#include <QString>
#include <QtGlobal>

namespace addin {

inline constexpr const char* kSettingsKey = "Software\\Carrow & Tessel\\";

// The value under root\keyPath; when it is absent, the default is written and answered.
QString GetRegistryValue(platform::registry::Root root, const QString& keyPath, const QString& valueName,
                         const QString& defaultValue);
// The same, converted to a number. A value that is no number is replaced by the default
// (written back), so a damaged setting cannot stop the add-in.
qint32 GetRegistryNumber(platform::registry::Root root, const QString& keyPath, const QString& valueName,
                         const QString& defaultValue);
// Writes a string value under the current user, creating the key when absent.
bool SetRegistryValue(const QString& keyPath, const QString& valueName, const QString& value);

// Reads every personal setting into the add-in state and makes the personal folders.
// False when the personal folder does not exist and cannot be made (then
// Personal_Environment and PersonalFolder become "Not set").
bool LoadPersonalSettings();
// Makes the user's own folders below the personal Documents, Templates and Backups.
void CreateUserFolders();

}  // namespace addin
