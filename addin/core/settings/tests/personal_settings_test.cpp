/*
 * Checks that loading the personal settings fills the registry, the add-in state and the disk in
 * agreement. The fixture gives each test a removed settings key and a folder name of its own,
 * handed over through an environment variable. A test then seeds odd values or spoils the folder,
 * calls LoadPersonalSettings, and compares modRegistry() with what the registry holds afterwards.
 * Seeding has to come before the load, since the load is what reads the values and repairs them.
 */
#include "addin/core/settings/personal_settings.h"

#include "addin/core/state/state.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace addin;
using platform::registry::Key;
using platform::registry::Root;

namespace {

// State, registry key and environment variable belong to the whole process, so SetUp resets them
// before each test; without that, values written back by one test would hide missing defaults in
// the next.
class PersonalSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        resetState();
        Key::remove(Root::CurrentUser, "Software\\Carrow & Tessel");
        // The counter is static because gtest builds a new fixture object for each test; a plain
        // member would start at 0 again and give them all the same folder. The folder is named
        // here but not yet made.
        folder_ = testsupport::scratchDir() + "/addin-" + QString::number(++count_);
        qputenv("DURUDUZ_DATA_DIR", folder_.toLocal8Bit());
    }
    void TearDown() override {
        // Gives back the write right that UnwritableFolderGivesNotSet takes away, so that the
        // scratch folder can be emptied later.
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qunsetenv("DURUDUZ_DATA_DIR");
    }
    // Reads the registry directly, not through GetRegistryValue, which would write the default for
    // an absent value and so make the check pass by itself. The two markers tell a missing sub-key
    // from a missing value.
    static QString stored(const char* sub, const char* name) {
        auto key = Key::open(Root::CurrentUser, QString("Software\\Carrow & Tessel\\") + sub);
        return key ? key->readString(name).value_or("<absent>") : "<no key>";
    }
    QString folder_;
    static inline int count_ = 0;
};

TEST_F(PersonalSettingsTest, FreshProfileGetsEveryDefaultWrittenBack) {
    ASSERT_TRUE(LoadPersonalSettings());
    struct Expected {
        const char* sub;
        const char* name;
        QString value;
    };
    const Expected table[] = {
        {"Colors", "Personal_Animation", "Yes"},
        {"Colors", "Personal_Normal_ForegroundColor", "0"},
        {"Colors", "Personal_Normal_BackgroundColor", "16777215"},
        {"Colors", "Personal_Edit_ForegroundColor", "255"},
        {"Colors", "Personal_Edit_BackgroundColor", "16777175"},
        {"Misc", "Personal_Fastlookup_In_Lists", "No"},
        {"Misc", "Personal_Safety_On", "No"},
        {"Misc", "Personal_Dialog_Title", "Personal Dialog Title"},
        {"Misc", "Personal_Show_Screen", "Yes"},
        {"Misc", "Personal_Hotkey_For_Email", "%e"},
        {"Misc", "Personal_Timer_For_Email", "1"},
        {"Fax", "Personal_Fax_Installed", "No"},
        {"Fax", "Personal_Fax_Prefix", ""},
        {"Fax", "Personal_Fax_Schedule", "No"},
        {"Fax", "Personal_Fax_Start_Hour", "19"},
        {"Fax", "Personal_Fax_Start_Minute", "00"},
        {"Fax", "Personal_Fax_End_Hour", "6"},
        {"Fax", "Personal_Fax_End_Minute", "59"},
        {"Active", "Personal_Work_Mode", "Yes"},
        {"Dirs", "Personal_Environment", folder_ + "/Personal"},
    };
    // The registry is compared as text, so "00" must be stored with both digits, while the state
    // checks below expect the number 0 for the same setting.
    for (const Expected& e : table) {
        EXPECT_EQ(stored(e.sub, e.name), e.value) << e.sub << "\\" << e.name;
    }
    const ModRegistry& reg = modRegistry();
    EXPECT_EQ(reg.EditForeColor, 255);
    EXPECT_EQ(reg.EditBackColor, 16777175);
    EXPECT_EQ(reg.FaxWindow.StartMinute, 0);
    EXPECT_EQ(reg.PersonalTitle, "Personal Dialog Title");
    EXPECT_EQ(reg.PersonalFolder, folder_ + "/Personal");
    for (const char* sub : {"Documents", "Templates", "Backups"}) {
        EXPECT_TRUE(QDir(folder_ + "/Personal/" + sub).exists()) << sub;
    }
}

// A text that converts keeps its stored form, and one that does not is overwritten. " 42 " gives
// 42 and stays " 42 ", "07" gives 7 and stays "07", "red" becomes the default 0, and 99999999999
// is beyond the qint32 maximum of 2147483647, so the end hour becomes 6.
TEST_F(PersonalSettingsTest, OddStoredValuesAreReadOrReplacedByTheirDefault) {
    struct Case {
        const char* sub;
        const char* name;
        const char* stored;
        qint32 expected;    // what the state holds
        const char* after;  // what the registry holds afterwards
    };
    const Case cases[] = {
        {"Colors", "Personal_Edit_ForegroundColor", "16711680", 16711680, "16711680"},
        {"Colors", "Personal_Edit_BackgroundColor", " 42 ", 42, " 42 "},
        {"Colors", "Personal_Normal_ForegroundColor", "red", 0, "0"},
        {"Colors", "Personal_Normal_BackgroundColor", "", 16777215, "16777215"},
        {"Fax", "Personal_Fax_Start_Minute", "07", 7, "07"},
        {"Fax", "Personal_Fax_End_Hour", "99999999999", 6, "6"},
    };
    for (const Case& c : cases) {
        // The third argument creates the sub-key, which SetUp has removed; the returned key is
        // used without a test for null.
        Key::open(Root::CurrentUser, QString("Software\\Carrow & Tessel\\") + c.sub, true)
            ->writeString(c.name, c.stored);
    }
    ASSERT_TRUE(LoadPersonalSettings());
    const ModRegistry& reg = modRegistry();
    // Must stay in the order of the cases table, because the loop below pairs the two by index.
    const qint32 got[] = {reg.EditForeColor,   reg.EditBackColor,         reg.NormalForeColor,
                          reg.NormalBackColor, reg.FaxWindow.StartMinute, reg.FaxWindow.EndHour};
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(got[i], cases[i].expected) << cases[i].name;
        EXPECT_EQ(stored(cases[i].sub, cases[i].name), cases[i].after) << cases[i].name;
    }
}

// The folder chosen in the settings window is the folder used; a value that names no
// folder falls back to the add-in folder's "Personal", which is then stored.
TEST_F(PersonalSettingsTest, StoredEnvironmentIsThePersonalFolderWhenItIsAFullPath) {
    const QString chosen = folder_ + "-chosen/My work";
    // A trailing slash is dropped both in the state and in the stored value, so that joining
    // "/Documents" does not give a double slash. The cases share one profile: each pass overwrites
    // the value that the pass before left behind.
    const struct {
        QString stored, used;
    } cases[] = {
        {chosen, chosen},
        {chosen + "/", chosen},
        {"Not set", folder_ + "/Personal"},
        {"", folder_ + "/Personal"},
        {"relative/folder", folder_ + "/Personal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Key::open(Root::CurrentUser, "Software\\Carrow & Tessel\\Dirs", true)
            ->writeString("Personal_Environment", c.stored);
        ASSERT_TRUE(LoadPersonalSettings());
        const ModRegistry& reg = modRegistry();
        EXPECT_EQ(reg.PersonalFolder, c.used);
        EXPECT_EQ(reg.UserDocumentsFolder, c.used + "/Documents");
        EXPECT_EQ(reg.PersonalBackupsFolder, c.used + "/Backups");
        EXPECT_TRUE(QDir(c.used + "/Templates").exists());
        EXPECT_EQ(stored("Dirs", "Personal_Environment"), c.used);
    }
}

TEST_F(PersonalSettingsTest, UnwritableFolderGivesNotSet) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    // The folder has to exist before its rights can be reduced. Without the write right nothing
    // can be created in it, so making "Personal" below it fails.
    QDir().mkpath(folder_);
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(LoadPersonalSettings());
    EXPECT_EQ(modRegistry().PersonalFolder, "Not set");
    EXPECT_EQ(stored("Dirs", "Personal_Environment"), "Not set");
}

TEST_F(PersonalSettingsTest, FolderThatIsAFileGivesNotSet) {
    // A file where the personal folder belongs stops the folder as surely as missing
    // rights, also for root.
    QDir().mkpath(folder_);
    // No environment is stored in this test, so the load aims at the default folder_ +
    // "/Personal", which is the very path the file takes up.
    QFile file(folder_ + "/Personal");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(LoadPersonalSettings());
    EXPECT_EQ(modRegistry().PersonalFolder, "Not set");
    EXPECT_EQ(stored("Dirs", "Personal_Environment"), "Not set");
}

TEST_F(PersonalSettingsTest, UserFoldersAreNamedByTheUserId) {
    ASSERT_TRUE(LoadPersonalSettings());
    // Set after the load, since CreateUserFolders needs the personal folders already known and
    // made; id 12 must then give Documents/12, Templates/12 and Backups/12.
    publieken().CurrentUserId = 12;
    CreateUserFolders();
    for (const char* sub : {"Documents", "Templates", "Backups"}) {
        EXPECT_TRUE(QDir(folder_ + "/Personal/" + sub + "/12").exists()) << sub;
    }
}

}  // namespace
