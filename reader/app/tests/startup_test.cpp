#include "reader/app/startup.h"

#include "platform/testsupport/test_env.h"
#include "reader/engine/util/registry_options.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

using platform::dialogs::Kind;

TEST(StartupFlagsTest, OnlyKnownWordsAreSwitches) {
    struct Case {
        QStringList arguments;
        bool setup, init, deinst, del, brochure;
    };
    const Case cases[] = {
        {{}, false, false, false, false, false},
        {{"/init", "Book.aeh"}, true, true, false, false, false},
        {{"/DeInst", "Book.aeh"}, true, false, true, false, false},
        {{"/DELETE", "c:\\x"}, true, false, false, true, false},
        {{"Brochure.AEH"}, false, false, false, false, true},
        {{"dir/brochure.aeh"}, false, false, false, false, false},
        // Absolute Linux paths and page switches begin with "/" and are no set-up switch.
        {{"/home/reader/Book.aeh"}, false, false, false, false, false},
        {{"/INITIAL.aeh"}, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const StartupFlags flags = ClassifyArguments(c.arguments);
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(flags.SetupSwitchGiven, c.setup);
        EXPECT_EQ(flags.InitMode, c.init);
        EXPECT_EQ(flags.DeinstMode, c.deinst);
        EXPECT_EQ(flags.DeleteMode, c.del);
        EXPECT_EQ(flags.BrochureMode, c.brochure);
    }
}

TEST(StartupFlagsTest, FailedPlatformTestShowsErrorAndSetsTitle) {
    const PlatformFacts failing{[] { return std::optional<int>(); }, [] { return 10; }};
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        EXPECT_FALSE(CheckStartup({"/init", "Book.aeh"}, failing));
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_EQ(dialogs.seen()[0].text, "System resources too low. Close some apps.  Please reinstall.");
        EXPECT_EQ(applicationTitle(), "Scrivolt INST");
    }
    // The uninstall runs skip the test; version 5 or free resources above 19 pass it.
    EXPECT_TRUE(CheckStartup({"/deinst", "Book.aeh"}, failing));
    EXPECT_EQ(applicationTitle(), "Scrivolt DEINST");
    EXPECT_TRUE(CheckStartup({}, {[] { return std::optional<int>(5); }, [] { return 0; }}));
    EXPECT_EQ(applicationTitle(), "Scrivolt");
    EXPECT_TRUE(CheckStartup({}, {[] { return std::optional<int>(4); }, [] { return 20; }}));
    EXPECT_FALSE(PlatformPasses(4, 19));
}

class StartDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::scratchDir() + "/start";
        QDir().mkpath(root_ + "/program");
        QDir().mkpath(root_ + "/books");
        touch(root_ + "/program/Manual.AEH");
        touch(root_ + "/books/Book.aeh");
        QDir().mkpath(root_ + QString::fromUtf8("/Łódź"));
        touch(root_ + QString::fromUtf8("/Łódź/Книга.aeh"));
        engine::WriteOption("LastFile", "");
        engine::WriteOption("AtStartBlank", "");
    }
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QString root_;
};

TEST_F(StartDocumentTest, CommandLineNamesBookAndPage) {
    const QString book = root_ + "/books/Book.aeh";
    const QString manual = root_ + "/program/Manual.AEH";
    const QString longPage = QString(200, u'7');
    const QString unicode = root_ + QString::fromUtf8("/Łódź/Книга.aeh");
    struct Case {
        QStringList arguments;
        QString file;
        QString link;
        QString notFound = {};
        bool folder = false;
    };
    const Case cases[] = {
        {{book, "/page=12"}, book, "vexo://" + book + "|12"},
        {{unicode, "/Page=2"}, unicode, "vexo://" + unicode + "|2"},
        {{book, "/PAGE12"}, book, ""},
        {{book, "/Page=" + longPage}, book, "vexo://" + book + "|" + QString(127, u'7')},
        {{"/INIT", book}, book, ""},
        {{"/init", book, "/page=3"}, book, ""},
        // Relative names missing here are found in the program folder in any letter case.
        {{"manual.aeh", "/Page=6"}, manual, "vexo://" + manual + "|6"},
        {{"/INIT", "MANUAL.aeh"}, manual, ""},
        // An absolute name is taken as it is.
        {{root_ + "/elsewhere/Manual.AEH"}, "", "", root_ + "/elsewhere/Manual.AEH"},
        {{"missing.aeh"}, "", "", "missing.aeh"},
        {{root_ + "/books", "/page=2"}, "", "", root_ + "/books", true},
        {{"/page=4"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const StartDocument start = ResolveStartDocument(c.arguments, root_ + "/program");
        EXPECT_EQ(start.file, c.file);
        EXPECT_EQ(start.pageLink, c.link);
        EXPECT_FALSE(start.fromLastFile);
        EXPECT_EQ(start.notFound, c.notFound);
        EXPECT_EQ(start.notFoundIsFolder, c.folder);
    }
}

TEST_F(StartDocumentTest, WithoutBookTheLastOneReopensUnlessBlankAsked) {
    const QString book = root_ + "/books/Book.aeh";
    engine::WriteOption("LastFile", book);
    StartDocument start = ResolveStartDocument({}, root_ + "/program");
    EXPECT_EQ(start.file, book);
    EXPECT_TRUE(start.fromLastFile);
    engine::WriteOption("AtStartBlank", "1");
    start = ResolveStartDocument({"missing.aeh"}, root_ + "/program");
    EXPECT_TRUE(start.file.isEmpty());
}

}  // namespace
}  // namespace readerapp
