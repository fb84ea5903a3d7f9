/*
 * Supplies names, system facts and the word processor's caption to the rest of the add-in. Most
 * routines compute their result from their arguments or from platform::sysinfo, while
 * CheckAccessMode and UpdateMainCaption read the shared add-in state. The caption needs the active
 * company and contact, which come from a callback registered with setActiveNamesProvider;
 * UpdateMainCaption calls it on each update.
 */
#include "addin/core/ui/routines.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/strings.h"
#include "platform/sysinfo/sysinfo.h"
#include "platform/wordproc/application.h"

#include <QFileInfo>

namespace addin {
namespace {

// A static inside a function is created on first use, so a provider can be registered even during
// static initialisation. It starts empty.
std::function<ActiveNames()>& activeNamesProvider() {
    static std::function<ActiveNames()> provider;
    return provider;
}

}  // namespace

QString ComposeFullName(const QString& first, const QString& middle, const QString& last) {
    QString result;
    if (!first.trimmed().isEmpty()) {
        result += first + ' ';
    }
    if (!middle.trimmed().isEmpty()) {
        result += middle + ' ';
    }
    if (!last.trimmed().isEmpty()) {
        result += last;
    }
    // Removes the blank left behind when the last name is empty: "Ann" alone gives "Ann " before
    // the trim.
    return result.trimmed();
}

bool FolderExists(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

QString GetLocaleValue(qint32 locale, qint32 item) {
    if (item != kLocaleLanguageId) {
        return {};
    }
    // Whatever locale is passed, the answer is the id that platform::sysinfo reports.
    return platform::sysinfo::localeId();
}

// Cuts at the first NUL, so "ab", NUL, "cd" gives "ab"; text without a NUL comes back unchanged.
QString TrimNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString GetMachineName() {
    return TrimNul(platform::sysinfo::machineName());
}

QString GetWindowsUserName() {
    return TrimNul(platform::sysinfo::userName());
}

QString osVersionName(int platformId, int major, int minor) {
    switch (platformId) {
        case 0:
            return "32s";
        case 1:
            // The major version plays no part here: minor 0 is "95" and any other minor is "98".
            return minor != 0 ? "98" : "95";
        case 2:
            if (major == 3) {
                switch (minor) {
                    case 0:
                        return "NT3";
                    case 1:
                        return "NT3.1";
                    case 5:
                        return "NT3.5";
                    case 51:
                        return "NT3.51";
                    default:
                        return {};
                }
            }
            if (major == 4) {
                return "NT4";
            }
            if (major == 5) {
                return "NT5 (2000)";
            }
            return {};
        default:
            return {};
    }
}

QString GetOSVersionName() {
    // The fixed numbers select "NT5 (2000)" for the NT family and "98" otherwise.
    return platform::sysinfo::isNtFamily() ? osVersionName(2, 5, 0) : osVersionName(1, 4, 10);
}

qint16 CheckAccessMode(qint16 mode) {
    // The two parts add up to 0 to 3: a superuser in the corporate data set, marked by user id -1,
    // gives 1 + 2 = 3. The mode is returned whether or not the message was shown, so the caller
    // must still act on it.
    qint16 result = publieken().IsSuperuser ? 1 : 0;
    if (publieken().CurrentUserId == -1) {
        result += 2;
    }
    if (result == mode) {
        ShowTimedMessage(1000, 338, 0, 0, 0, {});
    }
    return result;
}

QString composeMainCaption(const ActiveNames& active, bool corporateMode) {
    QString caption;
    if (active.companyId != 0) {
        caption = active.companyName;
    }
    if (active.contactId != 0) {
        caption += " (" + active.contactFullName + ")";
    } else {
        caption += " (" + LoadResString(426) + ")";
    }
    if (corporateMode) {
        caption += " / " + LoadResString(336);
    }
    // With neither a company nor a contact, text 210 replaces everything built so far, the
    // corporate suffix included.
    if (active.companyId == 0 && active.contactId == 0) {
        return LoadResString(210);
    }
    return caption;
}

void UpdateMainCaption() {
    // Without a provider the default names have both ids 0, so the caption becomes text 210.
    const ActiveNames active = activeNamesProvider() ? activeNamesProvider()() : ActiveNames{};
    const QString caption = composeMainCaption(active, publieken().CurrentUserId == -1);
    if (publieken().WordApp) {
        publieken().WordApp->setCaption(caption);
    }
}

void setActiveNamesProvider(std::function<ActiveNames()> provider) {
    // Replaces any earlier provider; an empty function returns to the default names.
    activeNamesProvider() = std::move(provider);
}

}  // namespace addin
