/*
 * Compares the reported facts with environment variables the tests set and with the system's own
 * answers. The tests can change variables between calls because the functions read them anew each
 * time. The environment belongs to the whole process, so what one test leaves set is seen by the
 * next.
 */
#include "platform/sysinfo/sysinfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

using namespace platform::sysinfo;

TEST(SysInfo, LocaleIdFollowsTheFirstSetLocaleVariable) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* id;
    };
    const Case cases[] = {
        {"", "", "nl_NL.UTF-8", "0413"},
        {"", "", "nl_BE.UTF-8@euro", "0813"},
        {"", "", "en_US.UTF-8", "0409"},
        {"", "", "en_GB", "0809"},
        {"", "", "de_DE.UTF-8", "0407"},
        {"", "", "fr_FR.UTF-8", "040C"},
        {"", "", "it_IT", "0410"},
        {"", "", "nl_SR.UTF-8", "0413"},  // the language decides when the country is unknown
        {"", "", "C", "0409"},
        {"", "", "POSIX", "0409"},
        {"", "", "xx_YY", "0409"},
        {"", "", "", "0409"},
        {"", "nl_BE.UTF-8", "en_US.UTF-8", "0813"},
        {"fr_FR.UTF-8", "nl_BE.UTF-8", "en_US.UTF-8", "040C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcMessages + "|" + c.lang);
        // Unused variables are set to "" and not removed, so the cases also show that an empty
        // value is passed over.
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LC_MESSAGES", c.lcMessages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(localeId(), c.id);
    }
}

// Holds only while the two TARN_ overrides are unset or empty, since they would win over the
// system's names.
TEST(SysInfo, NamesAreWhole) {
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host), 0);
    EXPECT_EQ(machineName(), QString::fromLocal8Bit(host));
    const passwd* user = getpwuid(getuid());
    // The assertion ends the test before a null entry could be dereferenced.
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(userName(), QString::fromLocal8Bit(user->pw_name));
    EXPECT_FALSE(osName().isEmpty());
    EXPECT_FALSE(osVersion().isEmpty());
}

TEST(SysInfo, NamesFromTheEnvironmentWinAndEmptyOnesAreIgnored) {
    // The real names are read before the overrides go in, to compare with at the end.
    const QString realUser = userName();
    const QString realHost = machineName();
    // The name mixes an apostrophe, a two-byte and a four-byte UTF-8 sequence; the last takes two
    // QChars.
    setenv("TARN_USER_NAME", "O'Brien \xC2\xBB \xF0\x9F\x98\x80", 1);
    setenv("TARN_MACHINE_NAME", "host-b", 1);
    EXPECT_EQ(userName(), QString::fromUtf8("O'Brien \xC2\xBB \xF0\x9F\x98\x80"));
    EXPECT_EQ(machineName(), "host-b");
    // One override is emptied and the other removed; both ways must bring the real name back.
    setenv("TARN_USER_NAME", "", 1);
    unsetenv("TARN_MACHINE_NAME");
    EXPECT_EQ(userName(), realUser);
    EXPECT_EQ(machineName(), realHost);
    unsetenv("TARN_USER_NAME");
}
