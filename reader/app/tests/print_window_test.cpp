/*
 * Works the print window directly, without the main window, by calling its click handlers and
 * reading its list of pages, its preview and the PDF it produces. The fixture loads a four-page
 * book and a page setup whose printer writes PDF, and both are handed to the windows the tests
 * create. The output file name has to be set on that printer before the OK handler runs. Tests
 * change page records in the loaded set only, and the next test loads a newly written book.
 */
#include "reader/app/print_window.h"

#include "platform/testsupport/test_env.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/print/tests/pdf_readback.h"
#include "reader/engine/util/registry_options.h"
#include "reader/print/page_setup.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/markup/paragraph.h"
#include "reader/render/page/page_window.h"
#include "reader/render/richtext/aeh_box.h"
#include "tools/aehbuild/aehbuild.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

// Pages 0 to 3 titled "Page n" (page 0 links to page 2); the chapter tree names page 2 twice and leaves page 3 out.
QString writeBook() {
    aehbuild::BookPlan plan;
    for (int n = 0; n < 4; ++n) {
        aehbuild::ObjectPlan page;
        page.title = "Page " + QByteArray::number(n);
        page.content = "<Z S0 >text of page " + QByteArray::number(n) + '\0';
        // Replaces the plain text of page 0 with a link whose target, 00000002, is kind 0 and
        // number 2, so page 2.
        if (n == 0) page.content = QByteArray("<Z S0 >go to <$00000002>page two<%>") + '\0';
        plan.objects << page;
    }
    // Read downwards the tree gives 2, 0, 2, 1. Keeping the first mention of each page leaves 2,
    // 0, 1, the order the tests below expect.
    plan.chapters = {"= Book", "  #2", "  Chapter", "    #0", "    #2", "  #1"};
    const QString path = testsupport::scratchDir() + QStringLiteral("/print-window.aeh");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(aehbuild::build(plan).bytes);
    return path;
}

// The set and the setup are fixture members, so they outlive the windows that tests create as
// locals.
class PrintWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running on a set without pages.
        ASSERT_TRUE(set.LoadEbookFile(writeBook()));
        setup.SetUpAsMainWindow();
        // With PDF output chosen, confirming the window writes a file instead of going to a real
        // printer.
        setup.Printer().setOutputFormat(QPrinter::PdfFormat);
    }
    engine::TAEHset set;
    print::TPageSetupDialog setup;
};

TEST_F(PrintWindowTest, AddingAPageSkipsNegativeMissingAndListedOnes) {
    // The second argument is the page the preview starts on; it doesn't put that page in the list.
    TFprint window(set, 0, setup);
    const struct {
        int page;
        QList<int> listed;
    } cases[] = {{-1, {}}, {99, {}}, {1, {1}}, {1, {1}}, {3, {1, 3}}, {4, {1, 3}}};
    // The cases run in turn on one window, so each expected list is the state built up so far.
    // Page 4 is the first number past the end, and page 3 is accepted although the chapter tree
    // leaves it out.
    for (const auto& c : cases) {
        window.AddPage(c.page);
        EXPECT_EQ(window.ListedPages(), c.listed) << "after adding " << c.page;
    }
    EXPECT_EQ(window.PagScelte->topLevelItem(0)->text(0), QStringLiteral("Page 1"));
}

TEST_F(PrintWindowTest, MovesStopAtTheEndsAndDeleteRemovesTheSelection) {
    TFprint window(set, 0, setup);
    for (int n : {0, 1, 2}) window.AddPage(n);
    QTreeWidget* list = window.PagScelte;
    list->setCurrentItem(list->topLevelItem(0));
    // The first row can't move up, so the order stays. Moving it down then swaps it with its
    // neighbour, 0, 1, 2 becoming 1, 0, 2, and the current row goes along to index 1, so repeated
    // clicks keep moving the same page.
    window.BupClick();
    EXPECT_EQ(window.ListedPages(), (QList<int>{0, 1, 2}));
    window.BdownClick();
    EXPECT_EQ(window.ListedPages(), (QList<int>{1, 0, 2}));
    EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1);
    list->setCurrentItem(list->topLevelItem(2));
    window.BdownClick();
    EXPECT_EQ(window.ListedPages(), (QList<int>{1, 0, 2}));
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("Page 2"));

    // Making a row current also selects it, so the selection is cleared first. Rows 0 and 2 hold
    // pages 1 and 2 at this point, and deleting both leaves page 0.
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    window.BdelPageClick();
    EXPECT_EQ(window.ListedPages(), (QList<int>{0}));
}

TEST_F(PrintWindowTest, TheListPreviewOptionIsTickedUnlessStoredAsZeroAndWrittenAtClosing) {
    const struct {
        const char* stored;  // nullptr: none stored
        bool ticked;
    } cases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"yes", true}};
    // The case with nothing stored has to come first, because closing the window writes the
    // option.
    for (const auto& c : cases) {
        if (c.stored) engine::WriteSetting(QStringLiteral("options"), QStringLiteral("clicprintprev"), c.stored);
        TFprint window(set, 0, setup);
        window.show();
        EXPECT_EQ(window.CBprev->isChecked(), c.ticked) << (c.stored ? c.stored : "none");
        // The box is flipped before closing, so the value read back must have been written by this
        // window: a box that began ticked has to store "0".
        window.CBprev->setChecked(!c.ticked);
        window.close();
        EXPECT_EQ(engine::ReadSetting(QStringLiteral("options"), QStringLiteral("clicprintprev")),
                  c.ticked ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

TEST_F(PrintWindowTest, DefaultOrderFollowsTheChapterTreeEachPageOnce) {
    TFprint window(set, 3, setup);
    window.show();
    EXPECT_EQ(window.PreviewPage(), 3);
    // The tree names page 2 twice and page 3 not at all, so the list becomes 2, 0, 1.
    window.BtutteClick();
    EXPECT_EQ(window.ListedPages(), (QList<int>{2, 0, 1}));
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR"))  // to look at it
        window.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/print-window.png"));
    // Replaces the list with the pages in number order, this time including page 3, which the tree
    // lacks.
    window.AllPagesClick();
    EXPECT_EQ(window.ListedPages(), (QList<int>{0, 1, 2, 3}));
}

TEST_F(PrintWindowTest, PagesReachedByLinksInThePreviewJoinTheListWhileBrowsingMarksThem) {
    TFprint window(set, 0, setup);
    window.show();
    // Returns to page 0 first, since that page holds the link, and then follows it to page 2. A
    // fatal assertion inside the lambda leaves only the lambda; the test goes on after the call.
    auto followLink = [&] {
        window.ShowInPreview(0);
        QCoreApplication::processEvents();
        ASSERT_FALSE(window.Preview->PageWindows().empty());
        render::TAEHbox* box = window.Preview->PageWindows().at(0)->ContentBox();
        ASSERT_NE(box, nullptr);
        const qsizetype at = box->Paragraphs()[0]->text.indexOf("page two");
        ASSERT_GE(at, 0);
        box->FollowLink(box->Paragraphs()[0]->linkAt(int(at)));
        QCoreApplication::processEvents();
        EXPECT_EQ(window.PreviewPage(), 2);
    };
    // With the box unticked the preview still moves to page 2, but the list stays empty.
    window.CBsegna->setChecked(false);
    followLink();
    EXPECT_EQ(window.ListedPages(), QList<int>{});
    window.CBsegna->setChecked(true);
    followLink();
    followLink();  // reached twice, listed once
    EXPECT_EQ(window.ListedPages(), QList<int>{2});
}

TEST_F(PrintWindowTest, ListedPagesPrintInListOrderAndAnEmptyListPrintsThePreviewsPage) {
    const struct {
        QList<int> listed;
        QString printed;
    } cases[] = {{{3, 1}, QStringLiteral("text of page 3\ftext of page 1")}, {{}, QStringLiteral("text of page 2")}};
    // Pages 3 and 1 show that the order of adding decides, not the page number. In the second case
    // nothing is listed, so the preview's page 2 is printed.
    for (const auto& c : cases) {
        const QString pdf = testsupport::scratchDir() + QStringLiteral("/listed.pdf");
        QFile::remove(pdf);
        setup.Printer().setOutputFileName(pdf);
        TFprint window(set, 2, setup);
        window.show();
        for (int page : c.listed) window.AddPage(page);
        EXPECT_TRUE(window.BOkClick());
        EXPECT_EQ(window.PrintResult, 1);
        EXPECT_FALSE(window.ProgressBar1->isVisible());
        // Line feeds are removed so that wrapping doesn't matter, while the form feed between two
        // sheets stays and shows where one page ends.
        EXPECT_EQ(print::testing::pdfText(pdf).trimmed().replace(QStringLiteral("\n"), QString()), c.printed);
    }
}

TEST_F(PrintWindowTest, TheBackgroundOptionPrintsThePageBackground) {
    // The lowest byte is red and the next one green, so 00FFFF has both full and no blue.
    set.GetPage(1)->Record().setInt32(engine::layout::page::Background, 0x00FFFF);  // yellow
    for (bool background : {false, true}) {
        const QString pdf = testsupport::scratchDir() + QStringLiteral("/background.pdf");
        setup.Printer().setOutputFileName(pdf);
        TFprint window(set, 1, setup);
        window.show();
        window.CBsfondo->setChecked(background);
        window.AddPage(1);
        ASSERT_TRUE(window.BOkClick());
        const QImage sheet = print::testing::pdfSheet(pdf, 1);
        // The page has one short line of text, so the middle of the sheet shows the background
        // alone.
        const QColor middle = sheet.pixelColor(sheet.width() / 2, sheet.height() / 2);
        // One comparison covers both passes: the pixel has to be yellow with the option on and
        // some other colour with it off.
        EXPECT_EQ(middle == QColor(Qt::yellow), background) << middle.name().toStdString();
    }
}

TEST_F(PrintWindowTest, PrintingFromAWindowNeverShownKeepsTheChapterTree) {
    setup.Printer().setOutputFileName(testsupport::scratchDir() + QStringLiteral("/unshown.pdf"));
    {
        // The inner block destroys this window before the next one is built, so anything its
        // closing did to the shared set would show in the second window's list.
        TFprint window(set, 0, setup);
        window.AddPage(1);
        ASSERT_TRUE(window.BOkClick());
    }
    TFprint again(set, 0, setup);
    again.BtutteClick();
    EXPECT_EQ(again.ListedPages(), (QList<int>{2, 0, 1}));
}

TEST_F(PrintWindowTest, NextSlideShowsThePageTheShownOneNames) {
    TFprint window(set, 0, setup);
    window.show();
    // The records are changed after the window is shown, so the handler has to read the value at
    // the time of the click.
    set.GetPage(1)->Record().setInt32(engine::layout::page::NextSlide, 3);
    set.GetPage(3)->Record().setInt32(engine::layout::page::NextSlide, -1);
    window.ShowInPreview(1);
    window.NextSlideClick();
    EXPECT_EQ(window.PreviewPage(), 3);
    // Page 3 names -1, which is no page, so the preview stays where it is.
    window.NextSlideClick();
    EXPECT_EQ(window.PreviewPage(), 3);
}

TEST_F(PrintWindowTest, AnUnwritableOutputRestoresTheWindowAndShowsWhy) {
    const QString pdf = testsupport::scratchDir() + QStringLiteral("/no/such/folder/out.pdf");
    setup.Printer().setOutputFileName(pdf);
    TFprint window(set, 0, setup);
    window.show();
    window.AddPage(1);
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    // A failed print reports false and leaves PrintResult at 0, which sets it apart from the 1 of
    // a finished one. The button is enabled and the progress bar hidden again, so the user can try
    // once more.
    EXPECT_FALSE(window.BOkClick());
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains(QStringLiteral("out.pdf"))) << dialogs.seen()[0].text.toStdString();
    EXPECT_TRUE(window.BOk->isEnabled());
    EXPECT_FALSE(window.ProgressBar1->isVisible());
    EXPECT_EQ(window.PrintResult, 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
}  // namespace readerapp
