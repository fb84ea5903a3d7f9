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
// The personal folder is the one Personal_Environment names (the folder chosen in the
// settings window) when that is a full path; otherwise (absent, "Not set", a relative
// text) it is the add-in folder's "Personal", which is then stored. False when the
// personal folder does not exist and cannot be made (then Personal_Environment and
// PersonalFolder become "Not set").
bool LoadPersonalSettings();
// The personal folder that a stored Personal_Environment value stands for.
QString PersonalFolderFor(const QString& stored);
// Makes a personal work folder with its Documents, Templates and Backups, as
// LoadPersonalSettings will. Nothing when the folder can be used; otherwise the reason,
// in words for the user ("no folder has been chosen", "… is a file, not a folder", …).
QString PreparePersonalFolder(const QString& folder);
// Makes the user's own folders below the personal Documents, Templates and Backups.
void CreateUserFolders();

}  // namespace addin
