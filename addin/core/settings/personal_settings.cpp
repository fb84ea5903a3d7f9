/*
 * Loads the personal settings from the registry into the shared ModRegistry and sees to the
 * folders they name. Reading goes through helpers that write the default back when a value is
 * absent, so a first load also fills the registry. LoadPersonalSettings works out the personal
 * folder and the paths below it; CreateUserFolders builds on those paths and so has to come after
 * it. PreparePersonalFolder checks a folder beforehand and returns the reason it cannot be used,
 * or an empty text.
 */
#include "addin/core/settings/personal_settings.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/routines.h"

#include <QDir>
#include <QFileInfo>

namespace addin {

using platform::registry::Key;
using platform::registry::Root;

namespace {

QString subKey(const char* name) {
    return QString(kSettingsKey) + name;
}

// Parses into 64 bits first, so that "2147483648" is caught by the range check. On failure the
// number keeps its old value.
bool parseNumber(const QString& text, qint32& number) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        return false;
    }
    number = qint32(value);
    return true;
}

// Out of range gives the fallback instead of wrapping round: 40000 would otherwise turn into
// -25536.
qint16 toShort(qint32 value, qint16 fallback) {
    return value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max() ? fallback
                                                                                                    : qint16(value);
}

}  // namespace

QString GetRegistryValue(Root root, const QString& keyPath, const QString& valueName, const QString& defaultValue) {
    if (const auto key = Key::open(root, keyPath)) {
        if (const auto value = key->readString(valueName)) {
            return *value;
        }
    }
    // Reading also creates: an absent value is stored with its default. If that cannot be written,
    // the default is still returned.
    if (auto key = Key::open(root, keyPath, true)) {
        key->writeString(valueName, defaultValue);
    }
    return defaultValue;
}

qint32 GetRegistryNumber(Root root, const QString& keyPath, const QString& valueName, const QString& defaultValue) {
    qint32 number = 0;
    if (parseNumber(GetRegistryValue(root, keyPath, valueName, defaultValue), number)) {
        return number;
    }
    // Text that is no number is replaced in the registry too: "abc" as start hour becomes "19". A
    // default that does not parse would give 0.
    if (auto key = Key::open(root, keyPath, true)) {
        key->writeString(valueName, defaultValue);
    }
    parseNumber(defaultValue, number);
    return number;
}

// Writes under the current user only, whereas the getters take the root as an argument. False
// means the key could not be opened or the value not written.
bool SetRegistryValue(const QString& keyPath, const QString& valueName, const QString& value) {
    auto key = Key::open(Root::CurrentUser, keyPath, true);
    return key && key->writeString(valueName, value);
}

bool LoadPersonalSettings() {
    ModRegistry& reg = modRegistry();
    const Root user = Root::CurrentUser;
    const QString colors = subKey("Colors");
    const QString misc = subKey("Misc");
    const QString fax = subKey("Fax");
    bool answer = true;

    reg.AnimationOn = GetRegistryValue(user, colors, "Personal_Animation", "Yes");
    reg.NormalForeColor = GetRegistryNumber(user, colors, "Personal_Normal_ForegroundColor", "0");
    reg.NormalBackColor = GetRegistryNumber(user, colors, "Personal_Normal_BackgroundColor", "16777215");
    reg.EditForeColor = GetRegistryNumber(user, colors, "Personal_Edit_ForegroundColor", "255");
    reg.EditBackColor = GetRegistryNumber(user, colors, "Personal_Edit_BackgroundColor", "16777175");
    reg.FastLookupOn = GetRegistryValue(user, misc, "Personal_Fastlookup_In_Lists", "No");
    reg.SafetyOn = GetRegistryValue(user, misc, "Personal_Safety_On", "No");
    reg.PersonalTitle = GetRegistryValue(user, misc, "Personal_Dialog_Title", "Personal Dialog Title");
    reg.ShowSplash = GetRegistryValue(user, misc, "Personal_Show_Screen", "Yes");
    reg.EmailHotkey = GetRegistryValue(user, misc, "Personal_Hotkey_For_Email", "%e");
    // The fallback repeats the default. A stored 70000 fits GetRegistryNumber but not a short, so
    // 1 is used here while the registry keeps 70000.
    reg.EmailTimer = toShort(GetRegistryNumber(user, misc, "Personal_Timer_For_Email", "1"), 1);
    reg.FaxInstalled = GetRegistryValue(user, fax, "Personal_Fax_Installed", "No");
    reg.FaxPrefix = GetRegistryValue(user, fax, "Personal_Fax_Prefix", "");
    reg.FaxSchedule = GetRegistryValue(user, fax, "Personal_Fax_Schedule", "No");
    reg.FaxWindow.StartHour = toShort(GetRegistryNumber(user, fax, "Personal_Fax_Start_Hour", "19"), 19);
    reg.FaxWindow.StartMinute = toShort(GetRegistryNumber(user, fax, "Personal_Fax_Start_Minute", "00"), 0);
    reg.FaxWindow.EndHour = toShort(GetRegistryNumber(user, fax, "Personal_Fax_End_Hour", "6"), 6);
    reg.FaxWindow.EndMinute = toShort(GetRegistryNumber(user, fax, "Personal_Fax_End_Minute", "59"), 59);
    // The result is not used; the call is there to create the value when it is absent.
    GetRegistryValue(user, subKey("Active"), "Personal_Work_Mode", "Yes");

    // The folder chosen in the settings window is the one used; without a usable choice
    // the folder below the add-in folder is used, and stored so that the window shows it.
    const QString defaultFolder = addinFolder() + "/Personal";
    const QString stored = GetRegistryValue(user, subKey("Dirs"), "Personal_Environment", defaultFolder);
    const QString personal = PersonalFolderFor(stored);
    // Written back only when it differs, for instance when a relative path gave way to the default
    // folder or a trailing slash was dropped.
    if (stored != personal) SetRegistryValue(subKey("Dirs"), "Personal_Environment", personal);
    reg.PersonalFolder = personal;
    for (const char* sub : {"", "/Documents", "/Templates", "/Backups"}) {
        // The empty entry makes the personal folder itself. Results are ignored because the check
        // below decides.
        QDir().mkpath(personal + sub);
    }
    if (!FolderExists(reg.PersonalFolder)) {
        // "Not set" is not an absolute path, so the next load goes back to the default folder and
        // tries again.
        SetRegistryValue(subKey("Dirs"), "Personal_Environment", "Not set");
        reg.PersonalFolder = "Not set";
        answer = false;
    } else {
        reg.UserDocumentsFolder = reg.PersonalFolder + "/Documents";
        reg.PersonalTemplatesFolder = reg.PersonalFolder + "/Templates";
        reg.PersonalBackupsFolder = reg.PersonalFolder + "/Backups";
        for (const QString& folder :
             {reg.UserDocumentsFolder, reg.PersonalTemplatesFolder, reg.PersonalBackupsFolder}) {
            if (!FolderExists(folder)) {
                QDir().mkpath(folder);
            }
        }
    }
    return answer;
}

QString PersonalFolderFor(const QString& stored) {
    const QString folder = stored.trimmed();
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return addinFolder() + "/Personal";
    return QDir::cleanPath(folder);
}

// Stops at the first obstacle; folders made before it stay.
QString PreparePersonalFolder(const QString& folder) {
    if (folder.trimmed().isEmpty() || !QDir::isAbsolutePath(folder)) return QStringLiteral("no folder has been chosen");
    for (const char* sub : {"", "/Documents", "/Templates", "/Backups"}) {
        const QString path = QDir::cleanPath(folder) + sub;
        const QFileInfo info(path);
        if (info.exists() && !info.isDir()) return QStringLiteral("%1 is a file, not a folder").arg(path);
        if (!info.exists() && !QDir().mkpath(path)) {
            // The nearest folder that exists says why nothing could be made in it.
            QFileInfo parent(info.absolutePath());
            while (!parent.exists() && !parent.isRoot()) parent.setFile(parent.absolutePath());
            // If "/a/b" is a file, making "/a/b/c" fails and the search ends at "/a/b", which is
            // named as the cause. If only "/a" exists, the search climbs to it and the message is
            // about permission there.
            if (parent.exists() && !parent.isDir())
                return QStringLiteral("%1 is a file, not a folder").arg(parent.absoluteFilePath());
            return QStringLiteral("%1 cannot be made (no permission to write in %2)")
                .arg(path, parent.absoluteFilePath());
        }
        // Folders that already existed are tested as well, since the branch above only deals with
        // those that had to be made.
        if (!QFileInfo(path).isWritable()) return QStringLiteral("no permission to write in %1").arg(path);
    }
    return {};
}

void CreateUserFolders() {
    const ModRegistry& reg = modRegistry();
    // Each data set gets a subfolder named after its number, so 5 gives "/Documents/5" below the
    // personal folder.
    const QString user = QString::number(publieken().CurrentUserId);
    for (const QString& folder : {reg.UserDocumentsFolder, reg.PersonalTemplatesFolder, reg.PersonalBackupsFolder}) {
        // A path is empty until the settings have been loaded; going on would try to make "/5" at
        // the root.
        if (folder.isEmpty()) {
            continue;
        }
        const QString own = folder + "/" + user;
        if (!FolderExists(own)) {
            QDir().mkpath(own);
        }
    }
}

}  // namespace addin
