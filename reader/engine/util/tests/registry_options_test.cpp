/*
 * Exercises the registry functions and TMyFont, reading written values back through the same
 * functions or directly through the platform's Key. Several lookups change the letter case of a
 * key or value name, which pins down that names match without regard to case. The extension test
 * counts on .avi, .mid and .wav being the only sub-keys of ext, because one expected result is a
 * position among them. Where a message box may appear, scripted dialogs stand in for the user.
 */
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "reader/engine/util/my_font.h"
#include "reader/engine/util/registry_options.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using platform::dialogs::Kind;

TEST(RegistryOptionsTest, OptionsAndSettingsReadBackWhatWasWritten) {
    EXPECT_EQ(ReadOption(QStringLiteral("NeverWritten")), QString());
    WriteOption(QStringLiteral("LastFile"), QStringLiteral("c:\\books\\manual.aeh"));
    WriteOptionInt(QStringLiteral("Zoom"), -42);
    EXPECT_EQ(ReadOption(QStringLiteral("lastfile")), QStringLiteral("c:\\books\\manual.aeh"));
    EXPECT_EQ(ReadOption(QStringLiteral("Zoom")), QStringLiteral("-42"));
    // Opening the key directly proves where options are stored; the path lacks the leading
    // backslash and differs in case, yet has to reach the same key.
    const auto options = platform::registry::Key::open(platform::registry::Root::CurrentUser,
                                                       QStringLiteral("Software\\OW\\Quillane_E\\Options"));
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->readString(QStringLiteral("Zoom")), QStringLiteral("-42"));

    WriteSetting(QStringLiteral("search"), QStringLiteral("Term"), QStringLiteral("cat"));
    // A backslash inside the sub-key nests it, so "main" becomes a sub-key of "forms" and appears
    // in the listing below.
    WriteSettingInt(QStringLiteral("forms\\main"), QStringLiteral("Left"), 10);
    EXPECT_EQ(ReadSetting(QStringLiteral("Search"), QStringLiteral("term")), QStringLiteral("cat"));
    EXPECT_EQ(ReadSetting(QStringLiteral("forms\\main"), QStringLiteral("Left")), QStringLiteral("10"));
    EXPECT_EQ(ReadSetting(QStringLiteral("nothing"), QStringLiteral("x")), QString());
    // Starts with an entry so that the test notices if the list is appended to instead of
    // replaced.
    QStringList keys{QStringLiteral("stale")};
    ListSettingKeys(QStringLiteral("forms"), keys);
    EXPECT_EQ(keys, QStringList{QStringLiteral("main")});
}

TEST(RegistryOptionsTest, ReadKeyStringTellsAMissingKeyFromAMissingValue) {
    EXPECT_EQ(ReadKeyString(QStringLiteral("\\SOFTWARE\\OW\\Nowhere"), QStringLiteral("x")),
              QStringLiteral("notfound"));
    WriteKeyString(QStringLiteral("\\SOFTWARE\\OW\\VexoRD\\"), QStringLiteral("cddrive"), QStringLiteral("d:\\"));
    EXPECT_EQ(ReadKeyString(QStringLiteral("\\SOFTWARE\\OW\\VexoRD\\"), QStringLiteral("cddrive")),
              QStringLiteral("d:\\"));
    // The key exists by now, so the missing value reads empty and not as "notfound".
    EXPECT_EQ(ReadKeyString(QStringLiteral("\\SOFTWARE\\OW\\VexoRD\\"), QStringLiteral("other")), QString());
}

TEST(RegistryOptionsTest, AccessRegistryPathSplitsAtTheLastBackslash) {
    testsupport::ScriptedDialogs dialogs;  // no box expected unless scripted below
    EXPECT_EQ(AccessRegistryPath(QStringLiteral("NoBackslash"), QStringLiteral("v"), false), QString());
    // The trailing backslash leaves no value name; the check that follows makes sure that not even
    // the key was created.
    EXPECT_EQ(AccessRegistryPath(QStringLiteral("\\SOFTWARE\\OW\\Empty\\"), QStringLiteral("v"), false), QString());
    EXPECT_FALSE(
        platform::registry::Key::exists(platform::registry::Root::CurrentUser, QStringLiteral("SOFTWARE\\OW\\Empty")));

    // Storing creates the missing key without a message, whereas reading a missing one further
    // down shows a box.
    AccessRegistryPath(QStringLiteral("\\SOFTWARE\\OW\\Paths\\Home"), QStringLiteral("/home/x"), false);
    EXPECT_EQ(AccessRegistryPath(QStringLiteral("\\software\\ow\\paths\\HOME"), QString(), true),
              QStringLiteral("/home/x"));

    // Scripted only now, so the calls above must have finished without showing a box.
    dialogs.expect(Kind::Information);
    EXPECT_EQ(AccessRegistryPath(QStringLiteral("\\SOFTWARE\\OW\\Missing\\Value"), QString(), true), QString());
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text,
              QStringLiteral("Key not found in registry:\\SOFTWARE\\OW\\Missing, (string \"Value\")"));
}

TEST(RegistryOptionsTest, ExtensionViewerKindFollowsTheStoredComp) {
    const QString ext = QStringLiteral("ext\\");
    WriteSetting(ext + QStringLiteral(".avi"), QStringLiteral("comp"), QStringLiteral("3"));
    // Writing an empty value still creates the .mid key, which makes the extension known and gives
    // 0 instead of the default.
    WriteSetting(ext + QStringLiteral(".mid"), QStringLiteral("comp"), QString());
    WriteSetting(ext + QStringLiteral(".wav"), QStringLiteral("comp"), QStringLiteral("player"));
    WriteSetting(ext + QStringLiteral(".wav"), QStringLiteral("appPath"), QStringLiteral("/usr/bin/play"));
    struct Case {
        const char* extension;
        quint8 expected;
    };
    const Case cases[] = {
        {".avi", 3}, {".AVI", 3}, {".mid", 0},  // empty value
        {".wav", 2},                            // not a number: its place in the sorted list (.avi, .mid, .wav)
        {".mp3", 9},                            // unknown: the default
    };
    // The default of 9 differs from the other expected kinds, so falling back to it by mistake
    // would show.
    for (const Case& c : cases) {
        EXPECT_EQ(ExtensionViewerKind(QString::fromLatin1(c.extension), 9), c.expected) << c.extension;
    }
    EXPECT_EQ(ExtensionViewerPath(QStringLiteral(".wav")), QStringLiteral("/usr/bin/play"));
}

TEST(RegistryOptionsTest, MachineWideEntriesAreWrittenAndDeleted) {
    WriteWindowsSetting(QStringLiteral("App Paths\\tarnview"), QStringLiteral("Path"), QStringLiteral("/opt/t"));
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tarnview");
    EXPECT_TRUE(platform::registry::Key::exists(platform::registry::Root::LocalMachine, key));
    DeleteWindowsKey(QStringLiteral("App Paths\\tarnview"));
    EXPECT_FALSE(platform::registry::Key::exists(platform::registry::Root::LocalMachine, key));
    // The key is already gone, so this covers removal of a key that does not exist.
    DeleteWindowsKey(QStringLiteral("App Paths\\tarnview"));  // a second deletion is harmless
}

TEST(RegistryOptionsTest, ShortColourNamesDropThePrefix) {
    EXPECT_EQ(ShortColorName(0x0000FF), QStringLiteral("Red"));
    EXPECT_EQ(ShortColorName(0x800000), QStringLiteral("Navy"));
    // Two characters are cut whether or not the colour has a name, so seven of the eight hex
    // digits remain.
    EXPECT_EQ(ShortColorName(0x123456), QStringLiteral("0123456"));
}

TEST(MyFontTest, StartsAtTenPointsAndCopiesItselfIntoAQtFont) {
    TMyFont font;
    EXPECT_EQ(font.size, 10);
    EXPECT_EQ(font.style, 0);
    EXPECT_EQ(font.colour, 0u);
    EXPECT_EQ(font.vertPosition, 0);
    EXPECT_TRUE(font.name.isEmpty());

    font.name = QStringLiteral("Times New Roman");
    font.size = 14;
    // Bold and underline give 5; italic and strike-out stay clear, so each of the four bits is
    // checked on its own.
    font.style = 1 | 4;
    font.colour = 0x0000FF;
    font.vertPosition = 2;
    QFont qt;
    QColor colour;
    font.AssignTo(qt, colour);
    EXPECT_EQ(qt.family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(qt.pointSize(), 14);
    EXPECT_TRUE(qt.bold());
    EXPECT_FALSE(qt.italic());
    EXPECT_TRUE(qt.underline());
    EXPECT_FALSE(qt.strikeOut());
    // Red sits in the lowest byte of the colour value, so 0x0000FF is pure red and not blue.
    EXPECT_EQ(colour, QColor(255, 0, 0));

    TMyFont copy;
    font.AssignTo(copy);
    // The comparison covers all five fields, including the vertical position, which the Qt font
    // did not receive.
    EXPECT_EQ(copy, font);
}

}  // namespace
}  // namespace engine
