/*
 * Checks how TATShell ties a file extension to the program that opens it, through the registry, a
 * file record, a backup key and the error dialogs. The round-trip tests take a complete
 * association from filled(), store it with Save, SaveToFile or BackupTo, read it into a second
 * TATShell and compare the two with expectSame. The failure tests check instead that nothing was
 * written, or that the object keeps the values it had. They share the registry's classes root, so
 * the fixture removes the keys they use before each test.
 */
#include "reader/app/file_association.h"

#include "platform/freedesktop/xdg_folders.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

using platform::dialogs::Kind;
using platform::registry::Key;
using platform::registry::Root;

QString defaultOf(const QString& path) {
    const auto key = Key::open(Root::ClassesRoot, path);
    return key ? key->readString(QString()).value_or("<none>") : "<no key>";
}

class TATShellTest : public ::testing::Test {
protected:
    // The program's folder has a space in its name, so a command that lost its quotes would fail
    // the comparisons. The program file stays empty: it has only to exist for Save to accept it.
    void SetUp() override {
        folder_ = testsupport::scratchDir() + "/assoc";
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_ + "/my books");
        program_ = folder_ + "/my books/tarnview";
        QFile file(program_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Some tests assert that keys are absent, so what an earlier test wrote has to go first.
        for (const char* key : {".aeh", ".xyz", "tarnview", "viewer", "backup"}) Key::remove(Root::ClassesRoot, key);
    }

    // SetExtension comes first because it loads from the registry and clears the other fields when
    // the extension is unknown; called last, it would wipe the assignments. ShellCommands holds
    // "name|parameters" pairs split by commas: "print|/p,show|," is print with /p, then show
    // without parameters.
    TATShell filled() {
        TATShell shell;
        shell.SetExtension("AEH");
        shell.KeyName = "tarnview";
        shell.TypeName = "Vexo hypertext/ebook";
        shell.IconPath = program_;
        shell.PathToApp = program_;
        shell.ShowInNew = true;
        shell.QuickView = true;
        shell.ShellCommands = "print|/p,show|,";
        return shell;
    }

    // Uses EXPECT rather than ASSERT, so one run reports every field that differs.
    static void expectSame(const TATShell& a, const TATShell& b) {
        EXPECT_EQ(a.Extension(), b.Extension());
        EXPECT_EQ(a.KeyName, b.KeyName);
        EXPECT_EQ(a.TypeName, b.TypeName);
        EXPECT_EQ(a.IconPath, b.IconPath);
        EXPECT_EQ(a.PathToApp, b.PathToApp);
        EXPECT_EQ(a.ShowInNew, b.ShowInNew);
        EXPECT_EQ(a.QuickView, b.QuickView);
        EXPECT_EQ(a.ShellCommands, b.ShellCommands);
        EXPECT_EQ(a.ParamPos, b.ParamPos);
    }

    QString folder_;
    QString program_;
};

TEST(FileAssociationWordsTest, ExtensionsAndCommandPrograms) {
    // The four spellings differ in case, leading dot and outer blanks, and must all end as the one
    // form used for registry keys.
    for (const char* given : {"aeh", "AEH", ".Aeh", " .aeh "}) EXPECT_EQ(NormaliseExtension(given), ".aeh") << given;
    struct Case {
        QString command, program;
    };
    // A quoted program runs to its closing quote, an unquoted one to the first blank after any
    // leading ones: "  /opt/t/tv /p %1" gives "/opt/t/tv". Without a closing quote the whole rest
    // counts as the program, "%1" included.
    const Case cases[] = {
        {"/opt/t/tarnview %1", "/opt/t/tarnview"},
        {"\"/opt/my books/tarnview\" %1", "/opt/my books/tarnview"},
        {"\"/opt/my books/tarnview\"", "/opt/my books/tarnview"},
        {"/opt/t/TARNVIEW.EXE", "/opt/t/TARNVIEW.EXE"},
        {"  /opt/t/tv /p %1", "/opt/t/tv"},
        {"\"/opt/unclosed quote %1", "/opt/unclosed quote %1"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TATShell::CommandProgram(c.command), c.program) << c.command.toStdString();
}

TEST_F(TATShellTest, SavedAssociationLoadsBackWithItsQuotedProgram) {
    TATShell saved = filled();
    ASSERT_TRUE(saved.Save());
    EXPECT_EQ(defaultOf(".aeh"), "tarnview");
    EXPECT_EQ(defaultOf("tarnview"), "Vexo hypertext/ebook");
    EXPECT_EQ(defaultOf("tarnview\\shell\\open\\command"), "\"" + program_ + "\" %1");
    // The parameters of "print" go between the program and %1, the default position. "show" has
    // none, and its command must not gain a second blank.
    EXPECT_EQ(defaultOf("tarnview\\shell\\print\\command"), "\"" + program_ + "\" /p %1");
    EXPECT_EQ(defaultOf("tarnview\\shell\\show\\command"), "\"" + program_ + "\" %1");
    EXPECT_EQ(defaultOf("tarnview\\QuickView"), "*");
    // The extension's ShellNew key exists but has no default value; "Nullfile" is the default
    // value of the ShellNew key under the file type.
    EXPECT_EQ(defaultOf(".aeh\\ShellNew"), "<none>");
    EXPECT_EQ(defaultOf("tarnview\\ShellNew"), "Nullfile");

    TATShell loaded;
    // SetExtension also loads: ".AEH" is normalised to ".aeh", found in the registry, and the
    // other fields are filled from there.
    EXPECT_TRUE(loaded.SetExtension(".AEH"));
    expectSame(loaded, saved);
    EXPECT_EQ(loaded.GetAssociatedProgram(), program_);

    // The desktop opens the type with the program.
    const QString entry = platform::freedesktop::applicationsFolder() + "/tarnview.desktop";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("MimeType=application/x-aeh-ebook;")) << text.toStdString();
    EXPECT_TRUE(text.contains("Exec=\"" + program_ + "\" %f")) << text.toStdString();

    // After the parameters, with ppAfter.
    saved.ParamPos = TParamPos::ppAfter;
    ASSERT_TRUE(saved.Save());
    EXPECT_EQ(defaultOf("tarnview\\shell\\print\\command"), "\"" + program_ + "\" %1 /p");
}

// Covers two refusals, a program that does not exist and an empty type name. The key checks at the
// end hold for both, since neither call may leave a half-written association.
TEST_F(TATShellTest, MissingProgramOrPartsWriteNothing) {
    TATShell shell = filled();
    shell.PathToApp = folder_ + "/gone";
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        EXPECT_FALSE(shell.Save());
        EXPECT_EQ(dialogs.seen().at(0).text, "Error: Program not found: " + folder_ + "/gone");
    }
    shell = filled();
    shell.TypeName.clear();
    EXPECT_FALSE(shell.Save());
    EXPECT_FALSE(Key::exists(Root::ClassesRoot, ".aeh"));
    EXPECT_FALSE(Key::exists(Root::ClassesRoot, "tarnview"));
}

// The call returns false yet still takes the new extension, normalised to ".xyz". Nothing of the
// old association may stay, or it could be saved under the wrong extension.
TEST_F(TATShellTest, LoadingAnUnknownExtensionClearsEverything) {
    TATShell shell = filled();
    EXPECT_FALSE(shell.SetExtension("xyz"));
    EXPECT_EQ(shell.Extension(), ".xyz");
    EXPECT_TRUE(shell.KeyName.isEmpty() && shell.PathToApp.isEmpty() && shell.TypeName.isEmpty());
    EXPECT_FALSE(shell.ShowInNew || shell.QuickView);
    EXPECT_EQ(shell.GetAssociatedProgram(), "");
}

// One TATShell is asked three times while the registry grows, so each answer must come from the
// registry as it then stands and not from loaded fields. The last step gives "/usr/bin/xyz": the
// open command wins over the type value, and "-v %1" is dropped.
TEST_F(TATShellTest, AssociatedProgramWithoutOpenCommandIsTheTypeValue) {
    Key::open(Root::ClassesRoot, ".xyz", true)->writeString(QString(), "viewer");
    TATShell shell;
    shell.SetExtension(".xyz");
    EXPECT_EQ(shell.GetAssociatedProgram(), "") << "the file-type key does not exist";
    Key::open(Root::ClassesRoot, "viewer", true)->writeString(QString(), "XYZ drawing");
    EXPECT_EQ(shell.GetAssociatedProgram(), "XYZ drawing");
    Key::open(Root::ClassesRoot, "viewer\\Shell\\Open\\Command", true)->writeString(QString(), "/usr/bin/xyz -v %1");
    EXPECT_EQ(shell.GetAssociatedProgram(), "/usr/bin/xyz");
}

TEST_F(TATShellTest, FileRecordRoundTripsAndRefusesLongTexts) {
    const TATShell saved = filled();
    const QString file = folder_ + "/assoc.dat";
    ASSERT_TRUE(saved.SaveToFile(file));
    // Six texts in slots of 256 bytes make 1536, and one byte each for ShowInNew, QuickView and
    // ParamPos makes 1539.
    EXPECT_EQ(QFileInfo(file).size(), 1539);
    TATShell loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    expectSame(loaded, saved);

    // A slot keeps one byte for the length, which leaves 255. This text has 255 characters but 254
    // + 2 = 256 bytes, so a check that counted characters would let it through.
    TATShell longText = filled();
    longText.TypeName = QString(254, 'a') + "é";  // 256 bytes in UTF-8
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error).expect(Kind::Error);
    EXPECT_FALSE(longText.SaveToFile(folder_ + "/long.dat"));
    EXPECT_FALSE(QFile::exists(folder_ + "/long.dat"));
    EXPECT_TRUE(dialogs.seen().at(0).text.startsWith("Could not save " + folder_ + "/long.dat"));
    // A plain file stands where the path needs a folder, so opening fails whatever the user's
    // permissions.
    QFile blocker(folder_ + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(saved.SaveToFile(folder_ + "/file/assoc.dat"));
    EXPECT_EQ(dialogs.seen().at(1).text, "Could not open " + folder_ + "/file/assoc.dat");
}

TEST_F(TATShellTest, DamagedFileRecordChangesNothing) {
    QFile file(folder_ + "/assoc.dat");
    ASSERT_TRUE(filled().SaveToFile(file.fileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Offset 1537 lies in the three single bytes after the texts, where a flag is 0 or 1.
    QByteArray badFlag = good;
    badFlag[1537] = 2;
    // The second slot starts at 256 with its length byte, so its text starts at 257. 0xC3 opens a
    // two-byte sequence, and 'x' cannot continue it.
    QByteArray badText = good;
    badText[256 + 1] = char(0xC3);  // a key name with a broken UTF-8 sequence
    badText[256 + 2] = 'x';
    QByteArray badExtension = good;
    badExtension[1] = 'A';  // ".aeh" → "Aaeh"
    // The size must match exactly: 1538 and 1540 bytes are both refused.
    const Case cases[] = {
        {"empty", {}},       {"short", good.left(1538)}, {"long", good + "x"},
        {"flag 2", badFlag}, {"broken UTF-8", badText},  {"extension without its dot", badExtension},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = folder_ + "/damaged.dat";
        QFile damaged(name);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(c.bytes);
        damaged.close();
        // KeyName is set after SetExtension, which would clear it. These values survive only if
        // the record is checked in full before any field is assigned.
        TATShell shell;
        shell.SetExtension(".xyz");
        shell.KeyName = "kept";
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        EXPECT_FALSE(shell.LoadFromFile(name));
        EXPECT_EQ(dialogs.seen().at(0).text, "Could not open " + name);
        EXPECT_EQ(shell.Extension(), ".xyz");
        EXPECT_EQ(shell.KeyName, "kept");
    }
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error);
    TATShell shell;
    EXPECT_FALSE(shell.LoadFromFile(folder_ + "/missing.dat"));
}

// No Save runs here, so SetExtension finds no ".aeh" key and the restored fields come from the
// backup alone. The copy sits under the extension's own name, "backup\.aeh"; asking for ".xyz"
// therefore finds none, returns false and leaves KeyName alone.
TEST_F(TATShellTest, BackupAndRestoreCopyTheAssociation) {
    TATShell saved = filled();
    saved.ParamPos = TParamPos::ppAfter;
    ASSERT_TRUE(saved.BackupTo("backup"));
    EXPECT_TRUE(Key::exists(Root::ClassesRoot, "backup\\.aeh"));
    TATShell restored;
    restored.SetExtension(".aeh");
    ASSERT_TRUE(restored.RestoreFrom("backup"));
    expectSame(restored, saved);
    TATShell other;
    other.SetExtension(".xyz");
    other.KeyName = "kept";
    EXPECT_FALSE(other.RestoreFrom("backup"));
    EXPECT_EQ(other.KeyName, "kept");
}

}  // namespace
}  // namespace readerapp
