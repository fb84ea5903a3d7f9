#pragma once
// Small text and system routines shared by the add-in's windows and its start-up.

#include <QString>
#include <QtGlobal>
#include <functional>

namespace addin {

// First, middle and last name joined by single blanks, empty parts left out.
QString ComposeFullName(const QString& first, const QString& middle, const QString& last);
// True when the folder exists; false on any error (an empty path included).
bool FolderExists(const QString& path);
// A locale item of the given locale; item 1 is the language id as four hexadecimal
// digits ("0413" is Dutch). "" for items this system does not know.
QString GetLocaleValue(qint32 locale, qint32 item);
constexpr qint32 kSystemDefaultLocale = 0x800;
constexpr qint32 kLocaleLanguageId = 1;
QString GetMachineName();
QString GetWindowsUserName();
QString TrimNul(const QString& text);
// The name of the running version of the original platform: this system runs as its
// NT family, version 5.
QString GetOSVersionName();
// The version name for a platform id (0 "32s", 1 the 95 family, 2 the NT family) and its
// major and minor version; "" for combinations without a name.
QString osVersionName(int platformId, int major, int minor);

// The user's access mode: 1 for a system manager, plus 2 in the corporate data set.
// When it equals `mode`, "No authorisation.." is shown for a second.
qint16 CheckAccessMode(qint16 mode);

// The word processor's caption from the active company and contact.
struct ActiveNames {
    qint32 companyId = 0;
    QString companyName;
    qint32 contactId = 0;
    QString contactFullName;
};
QString composeMainCaption(const ActiveNames& active, bool corporateMode);
// Sets the word processor's caption (when connected) from the names that the record
// module provides for CurrentContact and CurrentCompany.
void UpdateMainCaption();
void setActiveNamesProvider(std::function<ActiveNames()> provider);

}  // namespace addin
