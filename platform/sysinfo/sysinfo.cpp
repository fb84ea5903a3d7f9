/*
 * Answers questions about the user, host, locale and kernel from environment variables and POSIX
 * calls, and asks afresh on each call. The two name lookups try an environment override, then the
 * system, then a fallback. The locale goes from a variable's text through a table to a hexadecimal
 * id. The one value kept between calls is the pixels-per-inch setting, an atomic, so it may be
 * read and set from different threads.
 */
#include "platform/sysinfo/sysinfo.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <climits>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace platform::sysinfo {
namespace {

// The function-local static is built on first use, so code running during static initialisation
// also finds 96 here.
std::atomic<int>& pixelsPerInch() {
    static std::atomic<int> ppi{96};
    return ppi;
}

// Locale ids of the original platform for the locales its users had; a language alone
// stands for its main country.
struct LocaleEntry {
    const char* locale;
    unsigned id;
};
// Entries are matched whole, so their order is free; the bare languages catch countries that have
// no entry.
constexpr LocaleEntry kLocales[] = {
    {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"nl", 0x0413},    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09},
    {"en_CA", 0x1009}, {"en_IE", 0x1809}, {"en", 0x0409},    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07},
    {"de", 0x0407},    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr", 0x040C},
    {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"it", 0x0410},    {"es_ES", 0x0C0A}, {"es", 0x0C0A},    {"pt_PT", 0x0816},
    {"pt_BR", 0x0416}, {"pt", 0x0816},    {"da_DK", 0x0406}, {"da", 0x0406},    {"sv_SE", 0x041D}, {"sv", 0x041D},
    {"nb_NO", 0x0414}, {"no", 0x0414},    {"fi_FI", 0x040B}, {"fi", 0x040B},
};

// A variable that is set but empty counts as unset, so LC_ALL="" lets LC_MESSAGES or LANG decide.
QByteArray localeSetting() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

}  // namespace

QString userName() {
    // A second user on one machine (a test's peer program, a shared terminal session)
    // is named by the environment.
    const QString overridden = qEnvironmentVariable("TARN_USER_NAME");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    // sysconf gives -1 when the system names no limit; the buffer then starts at 16384 bytes.
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles and the call repeats. Any other
    // result ends the loop, with found null if there is no entry.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found && found->pw_name) {
        // pw_name points into buffer, so the text must be copied into a QString before the
        // function returns.
        return QString::fromLocal8Bit(found->pw_name);
    }
    // A user id without a passwd entry falls back to $USER, then to the number itself.
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QString::number(getuid()) : fromEnvironment;
}

QString machineName() {
    const QString overridden = qEnvironmentVariable("TARN_MACHINE_NAME");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    // HOST_NAME_MAX is 64 on Linux; the larger buffer and the explicit end keep even an
    // unusually long name whole.
    char name[HOST_NAME_MAX + 2] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return QStringLiteral("localhost");
    }
    return QString::fromLocal8Bit(name);
}

QString localeId() {
    // "nl_BE.UTF-8@euro" → "nl_BE"
    QByteArray locale = localeSetting();
    for (char stop : {'.', '@'}) {
        const qsizetype at = locale.indexOf(stop);
        if (at >= 0) {
            locale.truncate(at);
        }
    }
    const QByteArray language = locale.left(locale.indexOf('_'));
    unsigned id = 0x0409;  // C, POSIX and locales without an id of their own
    // The full name goes first so that a country beats its language: "de_CH" gives 0807, while
    // "de_LU" has no entry and gives 0407 through "de".
    for (const QByteArray& candidate : {locale, language}) {
        const auto* entry = std::find_if(std::begin(kLocales), std::end(kLocales), [&](const LocaleEntry& e) {
            return candidate.compare(e.locale, Qt::CaseInsensitive) == 0;
        });
        if (entry != std::end(kLocales)) {
            id = entry->id;
            break;
        }
    }
    // Zero padding to four digits and upper case turn 0x40C into "040C".
    return QString("%1").arg(id, 4, 16, QChar('0')).toUpper();
}

QString osName() {
    utsname info{};
    return uname(&info) == 0 ? QString::fromLocal8Bit(info.sysname) : QStringLiteral("Linux");
}

QString osVersion() {
    utsname info{};
    return uname(&info) == 0 ? QString::fromLocal8Bit(info.release) : QString();
}

bool isNtFamily() {
    return true;
}
int freeSystemResources() {
    return 75;
}
int screenPixelsPerInch() {
    return pixelsPerInch().load();
}
// Zero or a negative value restores 96, so readers can divide by the result.
void setScreenPixelsPerInch(int ppi) {
    pixelsPerInch().store(ppi > 0 ? ppi : 96);
}

}  // namespace platform::sysinfo
