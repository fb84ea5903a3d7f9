/*
 * Tests what happens when a link leads to a file: TFFiles acts on the choice stored for the
 * extension, or shows its window when that choice cannot be used. A fake linked file and a call
 * log stand in for the disk and the desktop, so the tests see which file would be saved, opened or
 * handed to a program. AehLinkedFile is then run on a real book built for the test, and
 * TPathDialog on scripted folder replies.
 */
#include "reader/app/files_window.h"

#include "platform/testsupport/test_env.h"
#include "reader/app/path_dialog.h"
#include "reader/app/tests/recording_shell.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "tools/aehbuild/aehbuild.h"
#include "reader/engine/util/registry_options.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::dialogs::Reply;

// Touches no disk: Unpack only makes up a path and SaveTo only notes where it was sent.
// UnpackedPath stays empty until Unpack has run.
class FakeLinkedFile final : public LinkedFile {
public:
    explicit FakeLinkedFile(QString name) : name_(std::move(name)) {}
    QString Name() const override { return name_; }
    QString UnpackedPath() const override { return unpacked_; }
    QString Unpack() override {
        // Keeps what follows the last backslash: "C:\docs\Report.PDF" becomes "/work
        // folder/T1_Report.PDF". A name without a backslash is kept whole.
        unpacked_ = "/work folder/T1_" + Name().section('\\', -1);
        return unpacked_;
    }
    bool SaveTo(const QString& path) override {
        savedTo << path;
        return true;
    }
    QStringList savedTo;

private:
    QString name_;
    QString unpacked_;
};

// The settings outlive the call and are kept per extension, so a later case with the same
// extension overwrites them.
void storeChoice(const QString& extension, const QString& comp, const QString& appPath = {}) {
    engine::WriteSetting("ext\\" + extension, "comp", comp);
    engine::WriteSetting("ext\\" + extension, "appPath", appPath);
}

TEST(TFFilesTest, StoredChoiceActsWithoutTheWindow) {
    struct Case {
        const char* comp;
        QStringList opened, saved;
        QString program;
    };
    // "1" saves a copy, "2" opens the unpacked file with the desktop, "3" starts the program in
    // appPath. The path is stored in all three cases, so "1" and "2" must leave it unused.
    const Case cases[] = {
        {"1", {}, {"/saved/Report.PDF"}, {}},
        {"2", {"/work folder/T1_Report.PDF"}, {}, {}},
        {"3", {}, {}, "/opt/My Viewer/view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comp);
        // The choice is stored for ".pdf" while the file ends in ".PDF", so the lookup must not
        // depend on case.
        storeChoice(".pdf", c.comp, "/opt/My Viewer/view");
        FakeLinkedFile file("C:\\docs\\Report.PDF");
        testing::CallLog shell;
        TFFiles window(file, shell);
        testsupport::ScriptedDialogs dialogs;
        // Only the saving case may ask for a path; the scripted reply supplies the one that SaveTo
        // must receive.
        if (!c.saved.isEmpty()) {
            Reply chosen(Button::Ok);
            chosen.files = c.saved;
            dialogs.expect(Kind::SaveFile, chosen);
        }
        EXPECT_EQ(window.ShowFileLink(), TFFiles::Done);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(shell.opened, c.opened);
        EXPECT_EQ(file.savedTo, c.saved);
        if (!c.saved.isEmpty()) {
            // The save dialog proposes the bare file name, without the "C:\docs" folder of the
            // stored name.
            EXPECT_EQ(dialogs.seen().at(0).initialText, "Report.PDF");
        }
        ASSERT_EQ(shell.started.size(), c.program.isEmpty() ? 0 : 1);
        if (!c.program.isEmpty()) {
            EXPECT_EQ(shell.started[0].program, c.program);
            // The unpacked path has a blank and must still arrive as a single argument.
            EXPECT_EQ(shell.started[0].arguments, QStringList{"/work folder/T1_Report.PDF"});
        }
    }
}

TEST(TFFilesTest, WithoutAUsableChoiceTheWindowAsks) {
    struct Case {
        const char* comp;  // nullptr: no key for the extension
        const char* appPath;
        bool execute;  // press "&Execute", else "&Cancel"
    };
    // These count as no choice: no key, an empty value, text that is no number, "0", and "3"
    // without a program path. Pressing Execute then opens the file through the desktop and starts
    // no program.
    const Case cases[] = {
        {nullptr, "", false}, {"", "", true}, {"x", "", false}, {"0", "", true}, {"3", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comp ? c.comp : "no key");
        if (c.comp) storeChoice(".txt", c.comp, c.appPath);
        // The case without a key needs an extension for which nothing is stored, hence ".odt".
        FakeLinkedFile file(c.comp ? "notes.TXT" : "notes.odt");
        testing::CallLog shell;
        TFFiles window(file, shell);
        QString shownLabel;
        bool advancedHidden = false;
        // ShowFileLink does not return until a button is pressed, so the click has to be queued
        // beforehand; it runs once the window's event loop turns. The label is read there too,
        // while the window is up.
        QTimer::singleShot(0, &window, [&] {
            shownLabel = window.LabelFile->text();
            advancedHidden = window.BAdvanced->isHidden();
            if (qEnvironmentVariableIsSet("TARN_SHOT_DIR"))  // to look at it
                window.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + "/link-to-file.png");
            (c.execute ? window.BExecute : window.BCancel)->click();
        });
        const int result = window.ShowFileLink();
        EXPECT_EQ(shownLabel, c.comp ? "notes.TXT" : "notes.odt");
        EXPECT_TRUE(advancedHidden);
        EXPECT_EQ(window.windowTitle(), "Link to file");
        EXPECT_EQ(result, c.execute ? TFFiles::Done : TFFiles::Cancelled);
        EXPECT_EQ(shell.opened.size(), c.execute ? 1 : 0);
        EXPECT_TRUE(shell.started.isEmpty());
    }
}

// The book's embedded file: its stored name, unpacked into the work folder, saved.
TEST(AehLinkedFileTest, EmbeddedFileIsUnpackedAndSaved) {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan page;
    page.kind = 0;
    page.title = "Page";
    page.content = QByteArray("<Z S0 >text") + '\0';
    aehbuild::ObjectPlan embedded;
    embedded.kind = 3;
    embedded.title = "Report.txt";
    embedded.content = "the report";
    plan.objects = {page, embedded};
    const QString folder = testsupport::scratchDir() + "/linked";
    QDir().mkpath(folder);
    QFile book(folder + "/Linked.aeh");
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    book.write(aehbuild::build(plan).bytes);
    book.close();
    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(book.fileName()));
    // The index counts within a kind: the embedded file is the second object of the book but the
    // first of kind 3, so it is 3/0.
    engine::TAEHoggetto* object = set.GetObject(3, 0);
    ASSERT_NE(object, nullptr);
    AehLinkedFile file(*object);
    EXPECT_EQ(file.Name(), "Report.txt");
    EXPECT_EQ(file.UnpackedPath(), "");
    const QString unpacked = file.Unpack();
    EXPECT_EQ(file.UnpackedPath(), unpacked);
    // Unpack has already written the first path; only the second needs SaveTo. Both files must
    // hold the embedded bytes unchanged.
    for (const QString& path : {unpacked, folder + "/saved copy.txt"}) {
        if (path != unpacked) {
            ASSERT_TRUE(file.SaveTo(path));
        }
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(written.readAll(), "the report");
    }
}

TEST(TPathDialogTest, OnlyAChosenExistingFolderIsTaken) {
    const QString folder = testsupport::scratchDir() + "/cd";
    QDir().mkpath(folder);
    struct Case {
        Reply reply;
        bool chosen;
        QString directory;
    };
    // An accepted folder loses its trailing slash. Ok on a folder that does not exist counts as no
    // choice, just like Cancel, and Directory keeps "/start".
    const Case cases[] = {
        {Reply(Button::Ok, folder + "/"), true, folder},
        {Reply(Button::Ok, folder + "/missing"), false, "/start"},
        {Reply(Button::Cancel), false, "/start"},
    };
    for (const Case& c : cases) {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::FolderPrompt, c.reply);
        TPathDialog picker;
        picker.StatusText = "Select CD path:";
        picker.Directory = "/start";
        EXPECT_EQ(picker.Execute(), c.chosen);
        EXPECT_EQ(picker.Directory, c.directory);
        EXPECT_EQ(dialogs.seen().at(0).text, "Select CD path:");
        EXPECT_EQ(dialogs.seen().at(0).initialText, "/start");
    }
}

}  // namespace
}  // namespace readerapp
