// "/INIT", "/DEINST" and "/DELETE" in private XDG, temporary and home folders; what they
// write is read back by the desktop's own tools.

#include "reader/app/setup.h"

#include "platform/freedesktop/file_types.h"
#include "platform/freedesktop/program_manager.h"
#include "platform/freedesktop/testing/desktop_tools.h"
#include "platform/freedesktop/xdg_folders.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "reader/engine/util/registry_options.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

namespace readerapp {
namespace {

using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::freedesktop::ProgramManager;
using platform::registry::Key;
using platform::registry::Root;
namespace fd = platform::freedesktop;

// MenuTitle makes "Carrow And Tessel" of this, the title the menu items below are looked up by.
const QString kBook = "Carrow_And_Tessel.aeh";
const QString kWindowsKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";

// Returns nothing because ASSERT_TRUE needs a void function; a file that cannot be opened fails
// the test but ends only this helper.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

QString machineValue(const QString& subKey, const QString& name) {
    const auto key = Key::open(Root::LocalMachine, kWindowsKey + subKey);
    return key ? key->readString(name).value_or("<none>") : "<no key>";
}

class SetupTest : public ::testing::Test {
protected:
    // Can also be called in the middle of a test to start afresh: the folder tree is deleted
    // first, and emplace ends the former environment override before it makes the new one.
    void SetUp() override {
        root_ = testsupport::scratchDir() + "/setup";
        QDir(root_).removeRecursively();
        // The blank in the folder name matters: it shows whether quoting and the splitting of
        // arguments work in the menu entry, the uninstall command and the "/DELETE" run.
        programFolder_ = root_ + "/my books/prog";
        home_ = root_ + "/home";
        for (const QString& folder : {programFolder_, home_, root_ + "/tmp"}) QDir().mkpath(folder);
        homeVariable_.emplace("HOME", home_.toUtf8());
        tempDirVariable_.emplace("TMPDIR", (root_ + "/tmp").toUtf8());
        program_ = programFolder_ + "/tarnview";
        writeFile(program_, "#!/bin/sh\n", true);
        writeFile(programFolder_ + "/" + kBook, "ORVO");
        writeFile(home_ + "/letter.txt", "mine");
        // Entries and file types left by an earlier test or case would otherwise be found or
        // counted again.
        QDir(fd::dataHome()).removeRecursively();
        QDir(fd::configHome()).removeRecursively();
        context_.programPath = program_;
        // Adds up the pauses instead of waiting, so tests can check their length without taking
        // that time. The lambda holds this fixture, which also owns the context.
        context_.pause = [this](int milliseconds) { paused_ += milliseconds; };
        paused_ = 0;
    }

    void TearDown() override {
        homeVariable_.reset();
        tempDirVariable_.reset();
    }

    void init() {
        const QStringList arguments{"/INIT", kBook};
        DoInit(arguments, context_, ClassifyArguments(arguments));
    }

    StartupFlags deinst(const QString& book) {
        const QStringList arguments{"/DEINST", book};
        // DoDeinst works on this object, and the caller gets it back to see which program, if any,
        // is to run after exit.
        StartupFlags flags = ClassifyArguments(arguments);
        DoDeinst(arguments, context_, flags);
        return flags;
    }

    QString item(const QString& title) const { return ProgramManager::itemFile("Ebooks", title); }

    std::optional<testsupport::ScopedEnvironmentVariable> homeVariable_, tempDirVariable_;
    QString root_, programFolder_, home_, program_;
    SetupContext context_;
    int paused_ = 0;
};

TEST_F(SetupTest, InitTwiceInstallsMenuTypeAndDefaultOnce) {
    // Both files are leftovers in the temporary folder that the installation has to clear away.
    writeFile(root_ + "/tmp/tarnview", "the copy a former uninstallation ran from");
    writeFile(root_ + "/tmp/!!licenseE.txt", "licence");
    init();
    EXPECT_FALSE(QFile::exists(root_ + "/tmp/tarnview"));
    EXPECT_FALSE(QFile::exists(root_ + "/tmp/!!licenseE.txt"));
    EXPECT_EQ(fd::testing::expectAllEntriesValid(), 4);  // two items, the group, the reader
    const QString quotedProgram = "\"" + program_ + "\"";
    QFile entry(item("Carrow And Tessel"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The line breaks at both ends make this match the whole line. The program is quoted because
    // of the blank in its path, and the book is given by its bare name.
    EXPECT_TRUE(entry.readAll().contains(("\nExec=" + quotedProgram + " " + kBook + "\n").toUtf8()));
    EXPECT_TRUE(QFile::exists(item("Uninstall Carrow And Tessel")));

    const QString samples = root_ + "/samples";
    QDir().mkpath(samples);
    writeFile(samples + "/a.aeh", "");
    writeFile(samples + "/BOOK.AEH", "");
    // This file has no extension, so only its first bytes can identify it, while the two empty
    // files above are known by name alone, in either case. The explicit length of 8 keeps the zero
    // bytes, at which a plain string would end.
    writeFile(samples + "/manual", QByteArray("ORVO\x02\x00\x00\x00", 8));
    for (const char* name : {"a.aeh", "BOOK.AEH", "manual"})
        EXPECT_EQ(fd::testing::fileTypeOf(samples + "/" + name), "application/x-aeh-ebook") << name;
    EXPECT_EQ(fd::testing::defaultApplicationFor("application/x-aeh-ebook"), "tarnview.desktop");

    EXPECT_EQ(machineValue("App Paths\\tarnview", "Path"), program_);
    EXPECT_EQ(machineValue("Uninstall\\tarnview", "DisplayName"), "Ostrel Works tarnview");
    // The uninstall command quotes the program path, while the "Path" value above holds it bare.
    EXPECT_EQ(machineValue("Uninstall\\tarnview", "UninstallString"), quotedProgram + " /DEINST " + kBook);
    EXPECT_EQ(engine::ReadOption("inst"), "1");

    // Already associated: the association and its program path stay as they are.
    engine::WriteWindowsSetting("App Paths\\tarnview", "Path", "kept");
    init();
    EXPECT_EQ(machineValue("App Paths\\tarnview", "Path"), "kept");
    // The option counts installations: it rises to 2 although the second run adds no menu entry,
    // as the unchanged 4 below shows.
    EXPECT_EQ(engine::ReadOption("inst"), "2");
    EXPECT_EQ(fd::testing::expectAllEntriesValid(), 4);
}

TEST_F(SetupTest, UnwritableMenuFolderIsReportedAndTheRestGoesOn) {
    QDir().mkpath(fd::dataHome());
    // A plain file now stands where the menu folder belongs, so no entry can be written below it.
    // Unlike withdrawn permissions, this also works for a privileged user.
    writeFile(fd::applicationsFolder(), "in the way");
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information).expect(Kind::Warning);
    init();
    EXPECT_EQ(dialogs.seen().at(0).text, "PM: No set link!");
    EXPECT_EQ(dialogs.seen().at(1).text, "PM error 2");
    // The failure in the menu does not stop the run: the installation is still counted and the
    // uninstall data still written.
    EXPECT_EQ(engine::ReadOption("inst"), "1");
    EXPECT_EQ(machineValue("Uninstall\\tarnview", "DisplayName"), "Ostrel Works tarnview");
}

TEST_F(SetupTest, DeinstRemovesEntriesKeepsAssociationAndPreparesTheLastRemoval) {
    struct Case {
        const char* inst;  // nullptr: missing
        const char* instAfter;
        bool bookDeleted, copyPrepared;
    };
    // With 3 installations one is taken off, leaving 2, and only the book is deleted. A missing
    // count, or one that is no number, ends as 0: the book stays for now and a copy of the program
    // is prepared to remove the whole folder.
    const Case cases[] = {
        {"3", "2", true, false},
        {nullptr, "0", false, true},
        {"one", "0", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inst ? c.inst : "missing");
        // The framework calls this once per test, not per case; without this call the second case
        // would meet the files, entries and summed pauses of the first.
        SetUp();
        init();
        // Has to follow init, which sets the count itself. For the missing case the value is
        // written empty and then removed, so that it is absent and not just blank.
        engine::WriteOption("inst", c.inst ? c.inst : "");
        if (!c.inst) Key::open(Root::CurrentUser, "\\SOFTWARE\\OW\\Quillane_E\\options")->removeValue("inst");
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::Yes);
        const StartupFlags flags = deinst(kBook);
        EXPECT_EQ(dialogs.seen().at(0).text, "Are you sure you want to deinstall?");

        for (const QString& gone : {item("Carrow And Tessel"), item("Uninstall Carrow And Tessel"),
                                    ProgramManager::directoryFile("Ebooks"), ProgramManager::menuFile("Ebooks")})
            EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
        EXPECT_EQ(machineValue("App Paths\\tarnview", "Path"), "<no key>");
        EXPECT_EQ(machineValue("Uninstall\\tarnview", "DisplayName"), "<no key>");
        // The key and the file type package stay after an uninstallation, and the reader remains
        // the default for the type.
        EXPECT_TRUE(Key::exists(Root::ClassesRoot, ".aeh"));
        EXPECT_TRUE(QFile::exists(fd::mimePackageFile("application/x-aeh-ebook")));
        EXPECT_EQ(fd::testing::defaultApplicationFor("application/x-aeh-ebook"), "tarnview.desktop");

        EXPECT_EQ(engine::ReadOption("inst"), c.instAfter);
        EXPECT_EQ(engine::ReadOption("LastFile"), kBook);
        EXPECT_EQ(QFile::exists(programFolder_ + "/" + kBook), !c.bookDeleted);
        const QString copy = root_ + "/tmp/tarnview";
        // The copy in the temporary folder is to be started with "/DELETE" and the program folder.
        // The folder is also recorded as an option, against which DoDelete checks its argument
        // later.
        if (c.copyPrepared) {
            EXPECT_EQ(flags.PostRunProgram, copy);
            EXPECT_EQ(flags.PostRunParameters, "/DELETE " + programFolder_);
            EXPECT_TRUE(QFileInfo(copy).isExecutable());
            EXPECT_EQ(engine::ReadOption(kDeinstFolderOption), programFolder_);
        } else {
            EXPECT_TRUE(flags.PostRunParameters.isEmpty());
            EXPECT_FALSE(QFile::exists(copy));
        }
        EXPECT_EQ(paused_, 250);
    }
}

TEST_F(SetupTest, DeinstRefusedOrDeclinedChangesNothing) {
    init();
    // Names with a folder part, the parent folder and an empty name are refused before the
    // question is asked: the script expects an error and nothing else.
    for (const char* book : {"../Carrow_And_Tessel.aeh", "sub/x.aeh", "/etc/passwd", "..", ""}) {
        SCOPED_TRACE(book);
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        deinst(book);
        EXPECT_TRUE(dialogs.seen().at(0).text.startsWith(QString("Cannot deinstall: \"") + book));
    }
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::No);
        deinst(kBook);
    }
    EXPECT_TRUE(QFile::exists(item("Carrow And Tessel")));
    // Still 1 after five refused names and one declined question, so the count is not touched
    // before the user agrees.
    EXPECT_EQ(engine::ReadOption("inst"), "1");
    EXPECT_EQ(machineValue("Uninstall\\tarnview", "DisplayName"), "Ostrel Works tarnview");

    // The copy cannot be made: told, and nothing runs after exit.
    QDir().mkpath(root_ + "/tmp/tarnview/in the way");
    // The count is 1, so this is the last removal and needs the copy, but a folder that is not
    // empty now stands at the path of the copy.
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Information);
    const StartupFlags flags = deinst(kBook);
    EXPECT_EQ(dialogs.seen().at(1).text, "Something to remove manually!");
    EXPECT_TRUE(flags.PostRunParameters.isEmpty());
    // Without a recorded folder a later "/DELETE" would be refused, so a failed preparation leaves
    // nothing half done behind.
    EXPECT_TRUE(engine::ReadOption(kDeinstFolderOption).isEmpty());
}

TEST_F(SetupTest, DeleteGuardRefusesAllButTheRecordedProgramFolder) {
    // With a program of that name in the home folder, the "home" case cannot be refused merely
    // because the program is missing.
    writeFile(home_ + "/tarnview", "a program in the home folder");
    QFile::link(home_, root_ + "/link");
    QDir().mkpath(programFolder_ + "/sub");
    // A link inside the folder that does get deleted at the end; the letter in the home folder
    // shows whether the deletion went through it.
    QFile::link(home_, programFolder_ + "/sub/to home");
    struct Case {
        const char* what;
        QString folder, recorded;
    };
    // Where the folder and the record are the same, the refusal has to come from the rule the case
    // is named after. The cases "unrecorded" and "another recorded" do the reverse: a proper
    // program folder with an empty or a different record.
    const Case cases[] = {
        {"root", "/", "/"},
        {"home", home_, home_},
        {"above home", root_, root_},
        {"system", "/usr", "/usr"},
        {"relative", "my books/prog", "my books/prog"},
        {"link to home", root_ + "/link", root_ + "/link"},
        {"unrecorded", programFolder_, ""},
        {"another recorded", programFolder_, root_ + "/my books"},
        {"without the program", root_ + "/my books", root_ + "/my books"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::WriteOption(kDeinstFolderOption, c.recorded);
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        // The sum runs on across calls, so it is cleared for each case; the pause of 500 is made
        // even when the folder is then refused.
        paused_ = 0;
        DoDelete({"/DELETE", c.folder}, context_);
        EXPECT_EQ(paused_, 500);
        EXPECT_TRUE(dialogs.seen().at(0).text.startsWith("Cannot delete " + c.folder + ": "));
        EXPECT_TRUE(dialogs.seen().at(0).text.endsWith(". Nothing was deleted."));
        EXPECT_TRUE(QFile::exists(program_));
        EXPECT_TRUE(QFile::exists(home_ + "/letter.txt"));
    }
    DoDelete({"/DELETE"}, context_);  // no folder: nothing at all

    engine::WriteOption(kDeinstFolderOption, programFolder_);
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::No);
        DoDelete({"/DELETE", programFolder_}, context_);
        EXPECT_EQ(dialogs.seen().at(0).text, "Can I delete " + programFolder_ + "?");
        EXPECT_TRUE(QFile::exists(program_));
    }
    testsupport::ScriptedDialogs dialogs;
    // The record is not written again here, so the declined run above must have left it in place.
    // The deletion that succeeds clears it, and the same record cannot serve twice.
    dialogs.expect(Kind::Question, Button::Yes);
    DoDelete({"/DELETE", programFolder_}, context_);
    EXPECT_FALSE(QFileInfo::exists(programFolder_));
    EXPECT_TRUE(QFile::exists(home_ + "/letter.txt")) << "a link inside was followed";
    EXPECT_TRUE(engine::ReadOption(kDeinstFolderOption).isEmpty());
}

TEST_F(SetupTest, PostRunProgramGetsTheFolderAsOneArgument) {
    const QString script = root_ + "/copy";
    const QString out = root_ + "/arguments.txt";
    // The script prints its arguments one per line. It writes to a second name and renames it when
    // done, so the wait below cannot see a half-written file.
    writeFile(
        script,
        ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\n").toUtf8(),
        true);
    StartupFlags flags;
    // With nothing prepared, no program is started and the result is false.
    EXPECT_FALSE(StartPostRunProgram(flags));
    flags.PostRunProgram = script;
    flags.PostRunParameters = "/DELETE " + programFolder_;
    ASSERT_TRUE(StartPostRunProgram(flags));
    // The script runs as a process of its own, so its file is waited for, at most 500 times 10 ms,
    // or about 5 seconds.
    for (int i = 0; i < 500 && !QFile::exists(out); ++i) QThread::msleep(10);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Two lines mean two arguments. Splitting the parameters at each blank would give three, since
    // the folder name "my books" holds one as well.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), "/DELETE\n" + programFolder_ + "\n");
}

TEST(SetupWorkTest, RunsAfterThePlatformTestAndNotWhenItFails) {
    QStringList ran;
    // The hook is kept outside this test and refers to a local list, so it has to be taken out
    // again before the list goes out of scope.
    SetSetupWork([&ran](const QStringList& arguments, StartupFlags&) { ran << arguments.value(0); });
    const PlatformFacts failing{[] { return std::optional<int>(); }, [] { return 10; }};
    const PlatformFacts passing{[] { return std::optional<int>(6); }, [] { return 10; }};
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        CheckStartup({"/INIT", kBook}, failing);
    }
    CheckStartup({"/DEINST", kBook}, failing);  // the uninstall runs skip the test
    CheckStartup({"/delete", "/opt/x"}, failing);
    CheckStartup({"/INIT", kBook}, passing);
    SetSetupWork(nullptr);
    // The first "/INIT", made with the failing facts, is missing: it ended in the error dialog.
    // The one recorded here comes from the passing run.
    EXPECT_EQ(ran, QStringList({"/DEINST", "/delete", "/INIT"}));
}

// Only what follows the last dot of the file name is cut, so "v1.2_notes.aeh" keeps its "1.2". The
// dot in "books.d/Manual" belongs to the folder and leaves the text unchanged.
TEST(MenuTitleTest, ExtensionGoesAndUnderscoresBecomeBlanks) {
    EXPECT_EQ(MenuTitle("Carrow_And_Tessel.aeh"), "Carrow And Tessel");
    EXPECT_EQ(MenuTitle("Manual"), "Manual");
    EXPECT_EQ(MenuTitle("v1.2_notes.aeh"), "v1.2 notes");
    EXPECT_EQ(MenuTitle("books.d/Manual"), "books.d/Manual");
}

}  // namespace
}  // namespace readerapp
