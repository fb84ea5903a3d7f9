/*
 * Builds small books in memory, writes them to a scratch file, loads them into a document set and
 * checks how a page window shows, scrolls, searches, saves and unloads their pages. The fixture's
 * `open` must run before a test touches `frameSet` or `window`, since it creates both on top of
 * the loaded set. The fake frame set stands between window and set: it supplies the search options
 * and the preview state, and keeps the links it is asked to follow. Background tiling and plain
 * text matching are checked without a book.
 */
#include "platform/testsupport/test_env.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/render/page/control_factory.h"
#include "reader/render/page/page_book.h"
#include "reader/render/page/page_window.h"
#include "reader/render/tablebox/table_box.h"
#include "tools/aehbuild/aehbuild.h"

#include <QFile>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace render {
namespace {

namespace L = engine::layout;

// The added NUL counts in the array's size, unlike the hidden one QByteArray keeps for itself:
// `z("ab")` has size 3. Stored page text ends this way, so comparisons with `ContentBytes()` need
// it too.
QByteArray z(const char* text) {
    return QByteArray(text) + '\0';
}

// A frame set that records what its page windows ask of it.
class FakeFrameSet : public QWidget, public PageFrameSet {
public:
    // Keeps a plain pointer, so the document set must outlive the frame set.
    explicit FakeFrameSet(engine::TAEHset* set) : set_(set) {}
    engine::TAEHset* DocumentSet() const override { return set_; }
    engine::TAEHundoIndiciList& PageRegistry() override { return pages_; }
    // An arbitrary but recognisable number: the undo test expects it as the last entry of the
    // control path.
    int FrameSetNumber() const override { return 4; }
    quint64 FrameSetId() const override { return 77; }
    bool ActivePreview() const override { return activePreview; }
    SearchOptions CurrentSearchOptions() const override { return options; }
    // Stores the pair instead of opening anything, so a test can see which widget asked and for
    // which link object.
    void FollowLink(QWidget* control, engine::TAEHoggetto* link) override { links.push_back({control, link}); }
    void QueueFollowLink(const FollowLinkRequest&) override {}
    void SelectionChanged(quint64) override {}
    void Clicked(quint64) override {}
    void OpenDroppedBook(const QString&) override {}
    void FilesDropped(const QStringList&, quint64) override {}
    void OpenExternal(const QString&) override {}

    // Off by default, so loading a page leaves its start-up links alone until a test turns this
    // on.
    bool activePreview = false;
    SearchOptions options;
    std::vector<std::pair<QWidget*, engine::TAEHoggetto*>> links;

private:
    engine::TAEHset* set_;
    // Hands out the numbers of the page windows; a window's own number appears in the undo
    // record's control path.
    engine::TAEHundoIndiciList pages_;
};

// The content goes in as given; callers wrap it in `z` to end it with a NUL.
aehbuild::ObjectPlan page(const QByteArray& content) {
    aehbuild::ObjectPlan plan;
    plan.kind = 0;
    plan.title = "Page";
    plan.content = content;
    return plan;
}

// A table of two 50 % columns over the whole width (two rows unless told).
aehbuild::ObjectPlan table(int rows = 2) {
    // Column modes lie one byte apart and column widths two, hence the `+ 1` and `+ 2` for the
    // second column. The cell texts are not here: they stand in the page's text after the table's
    // mark, so a page needs rows times two `<T>` ends, 4 for the default table and 2 for
    // `table(1)`.
    aehbuild::ObjectPlan plan;
    plan.kind = 8;
    plan.patches = {aehbuild::Patch::byte(L::table::Rows, rows),
                    aehbuild::Patch::byte(L::table::Columns, 2),
                    aehbuild::Patch::byte(L::table::ColumnModes, 0),
                    aehbuild::Patch::byte(L::table::ColumnModes + 1, 0),
                    aehbuild::Patch::int16(L::table::ColumnWidths, 50),
                    aehbuild::Patch::int16(L::table::ColumnWidths + 2, 50),
                    aehbuild::Patch::byte(L::table::WidthInPercent, 1),
                    aehbuild::Patch::byte(L::table::WidthPercentage, 100),
                    aehbuild::Patch::byte(L::table::CellSpacing, 2),
                    aehbuild::Patch::int32(L::table::Background, 0xFFFFFF)};
    return plan;
}

aehbuild::ObjectPlan style(const QByteArray& name) {
    aehbuild::ObjectPlan plan;
    plan.kind = 17;
    plan.title = name;
    return plan;
}

// One text stream holds both page and cells. The mark's high byte is the object's kind and the
// rest its index among objects of that kind, so `<$08000000>` is the first table. The four texts
// ended by `<T>` fill it row by row: cell (0, 0) is "one cat", (1, 0) is "three", (1, 1) is "four
// cat". The box itself then has three paragraphs: 0 before the table, 1 with the table as one
// character, 2 after it.
constexpr const char* TablePage =
    "<Z S0 >Before the table<Z S0 ><$08000000><Z S1 >one cat<T><Z S1 >two<T><Z S1 >three<T><Z S1 >"
    "four cat<T><Z S0 >After, cat.";

class PageTest : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros leave a function with a bare return.
    void open(const QList<aehbuild::ObjectPlan>& objects, const QList<aehbuild::Patch>& header = {}) {
        aehbuild::BookPlan plan;
        plan.objects = objects;
        plan.headerPatches = header;
        // The two styles go in after the test's objects, so the positions a test counts on, such
        // as page 0 or a linked text at 1, do not shift.
        plan.objects.append(style("[no style]"));
        plan.objects.append(style("[no style intab]"));
        const QString path = testsupport::scratchDir() + QStringLiteral("/book.aeh");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(aehbuild::build(plan).bytes);
        // Closing flushes the bytes to disk; the loader opens the same path next.
        file.close();
        ASSERT_TRUE(set.LoadEbookFile(path));
        frameSet = std::make_unique<FakeFrameSet>(&set);
        frameSet->resize(400, 300);
        // The window belongs to the frame set as its Qt child. Being created before
        // `frameSet->show()`, it is shown along with it; windows added later need a `show()` of
        // their own.
        window = new TAEHpage(frameSet.get());
        window->resize(400, 300);
        window->SetReadOnly(true);
        frameSet->show();
    }

    // Searches the box's descendants at any depth and gives null when the page shows no table,
    // which is why callers assert on the result first.
    TMyyTable* shownTable() const { return window->ContentBox()->findChild<TMyyTable*>(); }

    // Declared before `frameSet` so that it is destroyed after it: the frame set and the page
    // window still point into the set while they go down.
    engine::TAEHset set;
    std::unique_ptr<FakeFrameSet> frameSet;
    TAEHpage* window = nullptr;
};

TEST_F(PageTest, StoredPageReachesTheBoxAndIsWrittenBackUnchanged) {
    open({page(z(TablePage)), table()});
    window->LoadPage(set.GetPage(0));
    TAEHbox* box = window->ContentBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(window->PageNumber(), 0);
    EXPECT_FALSE(window->Generated());
    // The table's mark makes up a paragraph of its own, and the cell texts go to the cells instead
    // of adding paragraphs here.
    ASSERT_EQ(box->Paragraphs().size(), 3u);
    EXPECT_EQ(box->Paragraphs()[0]->text, "Before the table");
    EXPECT_EQ(box->Paragraphs()[2]->text, "After, cat.");

    TMyyTable* grid = shownTable();
    ASSERT_NE(grid, nullptr);
    // Qt reports a widget as visible only when its ancestors are shown as well, so this also
    // covers the box and the window.
    EXPECT_TRUE(grid->isVisible());
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->Cell(1, 1)->Paragraphs()[0]->text, "four cat");
    EXPECT_GT(grid->width(), 300);  // a 100 % table across the page
    EXPECT_EQ(grid->Cell(0, 0)->ReadOnly(), true);

    // The working copy names the table by its place in the page's control list.
    const QByteArray shown = window->WorkingCopy()->ContentBytes();
    EXPECT_TRUE(shown.contains("<$FF000000>"));
    // `shown` was taken before saving, so the comparison below catches any byte that a load and
    // save round trip alters.
    ASSERT_TRUE(box->SaveToObject());
    EXPECT_EQ(window->WorkingCopy()->ContentBytes(), shown);
    EXPECT_EQ(window->WorkingCopy()->Record().byteAt(L::page::TextFormat), 2);
}

TEST_F(PageTest, OlderTextVersionIsRefusedWithAMessage) {
    open({page(z("<Z S0 >old"))});
    // Must exist before the load, so that the error message is met by the script and recorded in
    // `seen()`.
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    engine::TAEHtesto* stored = set.GetPage(0);
    // The version is changed in the loaded record, after the file was read, so it is the box's own
    // check that refuses the text and not the book loader.
    stored->Record().setByte(L::page::TextFormat, 1);
    // Stands in for the page window: the box reads the stored page directly through it, with no
    // working copy. Declared before the box, it also outlives it.
    PageBook book(*stored, nullptr);
    TAEHbox box;
    box.SetTextObject(&book);
    EXPECT_FALSE(box.LoadFromObject());
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains(QStringLiteral("testo ver 1")));
    EXPECT_TRUE(box.Paragraphs().empty());
}

TEST_F(PageTest, UndoRecordOfACellNamesEveryControlUpToTheFrameSet) {
    open({page(z(TablePage)), table()});
    // Switched before loading, so the controls are created for an editable page.
    window->SetReadOnly(false);
    window->LoadPage(set.GetPage(0));
    TMyyTable* grid = shownTable();
    ASSERT_NE(grid, nullptr);
    TAEHbox* cell = grid->Cell(1, 0);
    // Paragraph 0, characters 0 to 5: the whole word "three", which the record's markup must then
    // contain along with its paragraph mark.
    cell->UpdateSelection(0, 0, 0, 5);
    cell->MakeUndoRecord(QStringLiteral("Typing"));

    ASSERT_EQ(set.UndoList().Undo().size(), 1u);
    const auto* record = dynamic_cast<const engine::TboBackup*>(set.UndoList().Undo()[0].second.get());
    ASSERT_NE(record, nullptr);
    // A control's number is its index in the window's registry; -1 means that it never registered.
    auto number = [&](const QObject* control) {
        for (int i = 0; i < window->Controls().Count(); ++i) {
            if (window->Controls().Get(i) == control) return i;
        }
        return -1;
    };
    // The path runs from the inside out: cell, table, content box, page window, frame set.
    const QList<int> expected{number(cell), number(grid), number(window->ContentBox()), window->Number(), 4};
    EXPECT_EQ(record->ControlPath, expected);
    // Guards the comparison above: two missing controls would both give -1 and could match by
    // accident.
    EXPECT_FALSE(expected.mid(0, 3).contains(-1));
    EXPECT_EQ(record->Markup, QByteArray("<Z S1 >three") + '\0');
    EXPECT_TRUE(window->Modified());
    EXPECT_EQ(record->Set, &set);
}

TEST_F(PageTest, EmptyGeneratedPageWithoutObject) {
    open({page(z("<Z S0 >x"))});
    // With no page object the window makes an empty page itself; it still gets a box with one
    // empty paragraph, so there is a place for a caret.
    window->LoadPage(nullptr);
    EXPECT_TRUE(window->Generated());
    EXPECT_EQ(window->PageNumber(), -1);
    ASSERT_NE(window->ContentBox(), nullptr);
    EXPECT_EQ(window->ContentBox()->Paragraphs().size(), 1u);
    EXPECT_TRUE(window->ContentBox()->Paragraphs()[0]->text.isEmpty());
    window->UnloadPage();
    EXPECT_EQ(window->ContentBox(), nullptr);
    EXPECT_EQ(window->WorkingCopy(), nullptr);
}

// A shown scroll bar appears only when there is something to scroll: a read-only page
// whose text fits shows none, whatever its scroll mode.
TEST_F(PageTest, ScrollModesShowOrHideTheBars) {
    // Sixty lines overflow the 300-pixel height; the 300 letters of `wide` contain no space to
    // wrap at, so they overflow the width instead.
    QByteArray tall;
    for (int i = 0; i < 60; ++i) {
        tall += "<Z S0 >line " + QByteArray::number(i);
    }
    const QByteArray wide = "<Z S0 >" + QByteArray(300, 'W');
    open({page(z("<Z S0 >fits")), page(z(tall)), page(z(wide))});
    // The values double as page indices for `GetPage`, so they must follow the order of the pages
    // passed to `open`.
    enum Page { Fits, Tall, Wide };
    struct Case {
        bool readOnly;
        int mode;
        Page shown;
        bool vertical;
        bool horizontal;
    };
    // Reading the rows: in a read-only window mode 0 hides even the vertical bar a tall page
    // needs, and mode 1 the horizontal bar a wide one needs, while mode 3 shows whichever is
    // needed. In an editable window mode 0 still shows the vertical bar for a tall page.
    const Case cases[] = {
        {true, 3, Fits, false, false}, {true, 2, Fits, false, false}, {true, 3, Tall, true, false},
        {true, 2, Tall, true, false},  {true, 3, Wide, false, true},  {true, 0, Tall, false, false},
        {true, 1, Wide, false, false}, {false, 0, Tall, true, false}, {false, 1, Fits, false, false},
    };
    for (const Case& c : cases) {
        // A fresh window for every case keeps the bars and mode of one case from leaking into the
        // next.
        auto* page = new TAEHpage(frameSet.get());
        page->resize(400, 300);
        page->SetReadOnly(c.readOnly);
        page->SetScrollMode(c.mode);
        page->LoadPage(set.GetPage(c.shown));
        page->show();
        EXPECT_EQ(page->verticalScrollBar()->isVisible(), c.vertical) << c.readOnly << " " << c.mode << " " << c.shown;
        EXPECT_EQ(page->horizontalScrollBar()->isVisible(), c.horizontal)
            << c.readOnly << " " << c.mode << " " << c.shown;
        EXPECT_EQ(page->verticalScrollBar()->singleStep(), TAEHpage::ScrollStep);
        // The text takes the window's whole width, less a bar that is shown.
        EXPECT_EQ(page->ContentBox()->Layout().LayoutWidth(),
                  400 - 2 * page->frameWidth() - (c.vertical ? page->verticalScrollBar()->width() : 0))
            << c.readOnly << " " << c.mode << " " << c.shown;
        delete page;
    }
    // A larger mode leaves the bars as they were.
    TAEHpage page(frameSet.get());
    page.resize(400, 300);
    page.SetReadOnly(true);
    page.SetScrollMode(0);
    page.SetScrollMode(7);
    page.LoadPage(set.GetPage(Tall));
    page.show();
    EXPECT_FALSE(page.verticalScrollBar()->isVisible());
}

// A page far taller than the old platform's 32,600-pixel scroll range scrolls to its
// end, and a search hit near the end is brought into view; the overflow flag still says
// that the text is taller than that.
TEST_F(PageTest, ATallPageScrollsToItsLastLine) {
    QByteArray tall;
    for (int i = 0; i < 3000; ++i) {
        tall += "<Z S0 >line " + QByteArray::number(i);
    }
    open({page(z(tall))});
    window->LoadPage(set.GetPage(0));
    TAEHbox* box = window->ContentBox();
    ASSERT_NE(box, nullptr);
    // Makes sure the text exceeds the old range by a wide margin (52,600 pixels); otherwise the
    // scrolling checks below would prove nothing.
    ASSERT_GT(box->TextHeight(), 32600 + 20000);
    EXPECT_TRUE(box->Overflow());
    const TextLayout& layout = box->Layout();
    const LaidParagraph& last = layout.At(layout.Count() - 1);
    ASSERT_EQ(layout.Paragraph(layout.Count() - 1).text, "line 2999");
    // Where the last line stands in the window when scrolled to the end: inside it.
    auto lastLineInView = [&] {
        // The box moves up inside the viewport as the page scrolls, so its `y()` turns negative
        // and adding it converts a position in the text to one in the window.
        const int top = box->y() + last.top;
        return top >= 0 && box->y() + last.bottom < window->viewport()->height();
    };
    window->verticalScrollBar()->setValue(window->verticalScrollBar()->maximum());
    EXPECT_TRUE(lastLineInView()) << "box at " << box->y() << ", last line " << last.top << ".." << last.bottom;
    // Saves a picture when the variable is set; the checks do not depend on it.
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at it
        window->grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/tall-page-end.png"));
    }
    // Back to the top first, so that the last line can come into view again only through the
    // search scrolling to its hit.
    window->verticalScrollBar()->setValue(0);
    EXPECT_FALSE(lastLineInView());
    window->BeginSearch();
    ASSERT_TRUE(window->FindText(QStringLiteral("line 2999")));
    EXPECT_TRUE(lastLineInView());
}

TEST(PageBackground, PictureIsTiledFromTheTileAtOrBeforeTheClip) {
    QImage corner(10, 10, QImage::Format_ARGB32);
    // One red pixel per tile marks where the tiles begin; the rest is see-through and lets the
    // fill colour show.
    corner.fill(Qt::transparent);
    corner.setPixelColor(0, 0, Qt::red);
    QImage solid(10, 10, QImage::Format_ARGB32);
    solid.fill(Qt::blue);
    struct Case {
        QImage picture;
        bool opaque;
        QColor at21;  // inside a tile, away from its corner
        QColor at20;  // a tile's corner
    };
    const Case cases[] = {
        {corner, false, Qt::green, Qt::red},  // the colour fills first under a see-through picture
        {solid, true, Qt::blue, Qt::blue},
        {QImage(), false, Qt::green, Qt::green},  // no picture: the colour alone
    };
    for (const Case& c : cases) {
        QImage target(40, 40, QImage::Format_ARGB32);
        target.fill(Qt::white);
        // The clip starts in the middle of a tile: with 10-pixel tiles the first one begins at 10,
        // and corners fall at 20 and 30. Tiling from the clip's own edge would put them at 15 and
        // 25, and the check at (20, 20) would fail for the red corner.
        const QRect clip(15, 15, 20, 20);
        QPainter painter(&target);
        painter.setClipRect(clip);
        PaintPageBackground(painter, clip, c.picture, c.opaque, 0x00FF00);
        // Painting has to be finished before the image's pixels are read.
        painter.end();
        EXPECT_EQ(target.pixelColor(21, 21), c.at21);
        EXPECT_EQ(target.pixelColor(20, 20), c.at20);
        EXPECT_EQ(target.pixelColor(30, 30), c.at20);
        EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white));  // outside the clip
    }
}

TEST(PageMatch, WholeWordsAndCase) {
    struct Case {
        const char* text;
        const char* pattern;
        bool wholeWord;
        bool matchCase;
        int at;
    };
    // A whole word may be bounded by the text's start or end, a comma, a bracket or a space. An
    // accented letter counts as part of the word, so "caté" does not match, and the tab row shows
    // that a tab before the word does not count as a boundary. Without case matching, É and é are
    // equal too.
    const Case cases[] = {
        {",cat,", "cat", true, false, 1},  {"(cat)", "cat", true, false, 1},   {"cats", "cat", true, false, -1},
        {"concat", "cat", true, false, -1}, {"caté", "cat", true, false, -1},   {"cat", "cat", true, false, 0},
        {"concat cat", "cat", true, false, 7}, {"concat", "cat", false, false, 3}, {"Cat", "cat", false, true, -1},
        {"Cat", "cat", false, false, 0},    {"CAFÉ", "café", false, false, 0}, {"a\tcat", "cat", true, false, -1},
    };
    for (const Case& c : cases) {
        // Decoding from UTF-8 first makes positions count characters, not bytes. The options take
        // case before whole word, the reverse of the order in `Case`.
        EXPECT_EQ(FindMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), 0, {c.matchCase, c.wholeWord}),
                  c.at)
            << c.text << " / " << c.pattern;
    }
    // Starting at 1 passes over the match at 0, so the second word at 4 is found.
    EXPECT_EQ(FindMatch(QStringLiteral("cat cat"), QStringLiteral("cat"), 1, {}), 4);
}

TEST_F(PageTest, SearchDescendsIntoCellsAndContinuesAfterASelection) {
    open({page(z(TablePage)), table()});
    frameSet->options.wholeWord = true;
    window->LoadPage(set.GetPage(0));
    TAEHbox* box = window->ContentBox();
    TMyyTable* grid = shownTable();
    ASSERT_NE(grid, nullptr);

    window->BeginSearch();
    // The search goes through paragraph 0 without a hit, then enters the table in paragraph 1; in
    // "one cat" the word starts at character 4.
    ASSERT_TRUE(window->FindText(QStringLiteral("cat")));
    EXPECT_TRUE(grid->Cell(0, 0)->HasSelection());
    EXPECT_EQ(grid->Cell(0, 0)->GetSelStart(), std::make_pair(0, 4));

    // Going on after a selection that ends its cell's paragraph: the next cells, then the
    // paragraph after the table.
    window->BeginSearch();
    // The end position 7 is the length of "one cat", so nothing is left in this cell. "two" and
    // "three" have no match, which leaves "four cat" at 5.
    window->StartAfterSelection(grid->Cell(0, 0), {0, 4}, {0, 7});
    ASSERT_TRUE(window->FindText(QStringLiteral("cat")));
    EXPECT_EQ(grid->Cell(1, 1)->GetSelStart(), std::make_pair(0, 5));

    window->BeginSearch();
    // This is the last cell, so the search leaves the table and finds the word in "After, cat." at
    // character 7 of the box's paragraph 2.
    window->StartAfterSelection(grid->Cell(1, 1), {0, 5}, {0, 8});
    ASSERT_TRUE(window->FindText(QStringLiteral("cat")));
    EXPECT_EQ(box->GetSelStart(), std::make_pair(2, 7));

    // After the last one nothing is found; the last paragraph searched gets an empty
    // selection at its start.
    window->BeginSearch();
    window->StartAfterSelection(box, {2, 7}, {2, 10});
    EXPECT_FALSE(window->FindText(QStringLiteral("cat")));
    EXPECT_FALSE(box->HasSelection());
    EXPECT_EQ(box->CaretPosition().paragraphIndex, 2);
    EXPECT_EQ(box->CaretPosition().charIndex, 0);

    // A cell that never had a caret reports paragraph -1: going on after it starts at its
    // first paragraph.
    window->BeginSearch();
    window->StartAfterSelection(grid->Cell(1, 0), {-1, -1}, {-1, -1});
    ASSERT_TRUE(window->FindText(QStringLiteral("cat")));
    EXPECT_EQ(grid->Cell(1, 1)->GetSelStart(), std::make_pair(0, 5));
}

TEST_F(PageTest, LinkedTextsAreShownButNotSearched) {
    aehbuild::ObjectPlan main = page(z("<Z S0 >a dog<Z S0 >the cat"));
    // The values are positions in the object list below: object 1 is shown above the page's own
    // text and object 2 beneath it.
    main.patches = {aehbuild::Patch::int32(L::page::FirstSubText, 1), aehbuild::Patch::int32(L::page::SecondSubText, 2)};
    open({main, page(z("<Z S0 >cat above")), page(z("<Z S0 >cat below"))},
         {aehbuild::Patch::int32(L::header::FirstSubText, -1), aehbuild::Patch::int32(L::header::SecondSubText, -1)});
    window->LoadPage(set.GetPage(0));
    TAEHbox* box = window->ContentBox();
    // One linked paragraph, the page's own two, and one more linked one.
    ASSERT_EQ(box->Paragraphs().size(), 4u);
    EXPECT_EQ(box->LeadingCount(), 1);
    EXPECT_EQ(box->TrailingCount(), 1);
    EXPECT_EQ(box->Paragraphs()[0]->text, "cat above");

    window->BeginSearch();
    ASSERT_TRUE(window->FindText(QStringLiteral("cat")));
    // Paragraph indices count the leading linked text, so "the cat" is paragraph 2 though it is
    // second in the page's own text. The "cat" in paragraph 0 was passed over.
    EXPECT_EQ(box->GetSelStart(), std::make_pair(2, 4));
    window->BeginSearch();
    window->StartAfterSelection(box, {2, 4}, {2, 7});
    EXPECT_FALSE(window->FindText(QStringLiteral("cat")));

    // Saving writes the page's own text only.
    ASSERT_TRUE(box->SaveToObject());
    EXPECT_EQ(window->WorkingCopy()->ContentBytes(), z("<Z S0 >a dog<Z S0 >the cat"));
}

TEST_F(PageTest, NamedElementsAreListedOnceInTextOrderWithCells) {
    aehbuild::ObjectPlan logo;
    logo.kind = 16;
    logo.fields = {{"name", "Logo"}};
    // Same kind as the logo and listed after it, so `<$10000001>` in the first cell refers to this
    // one.
    aehbuild::ObjectPlan inner = logo;
    inner.fields = {{"name", "Inner"}};
    aehbuild::ObjectPlan field;
    field.kind = 20;
    field.subtype = 1;
    // Has no name field; its title supplies the listed name "field1". Names come out in lower
    // case.
    field.title = "Field1";
    open({page(z("<Z S0 ><$10000000> and <$14000000><Z S0 ><$08000000><Z S1 ><$10000001><T><Z S1 ><T>"
                 "<Z S0 >again <$10000000>")),
          table(1), logo, inner, field});
    window->LoadPage(set.GetPage(0));
    ASSERT_NE(window->Book(), nullptr);
    QList<QByteArray> names;
    // The walk enters the table where its mark stands, so "inner" from the cell comes before the
    // logo of the last paragraph.
    for (const NamedObject& named : ListNamedObjects(*window->ContentBox(), *window->Book())) {
        names << named.name;
    }
    // The second mark of the image is a copy of its own on the page, with the same name.
    EXPECT_EQ(names, (QList<QByteArray>{"logo", "field1", "inner", "logo"}));

    TAEHbox* box = window->ContentBox();
    box->FitToText(3, 4);
    EXPECT_EQ(box->geometry(), QRect(3, 4, box->Layout().NeededWidth(), box->TextHeight()));
}

TEST_F(PageTest, AnImageInTheSelectionGivesItsPictureOtherObjectsNone) {
    aehbuild::ObjectPlan logo;
    logo.kind = 16;
    logo.fields = {{"name", "Logo"}};
    aehbuild::ObjectPlan field;
    field.kind = 20;
    field.subtype = 1;
    field.title = "Field1";
    open({page(z("<Z S0 >a <$10000000> b <$14000000> c")), logo, field});
    window->LoadPage(set.GetPage(0));
    TAEHbox* box = window->ContentBox();
    // An object takes up one character: the image is character 2 and the input field character 6.
    // The range 0 to 5 therefore covers the first and 5 to 9 the second.
    box->UpdateSelection(0, 0, 0, 5);  // "a ", the image, " b"
    const QImage picture = box->selectedPicture();
    ASSERT_FALSE(picture.isNull());
    const QWidget* control = window->Book()->ControlOf(*box->Paragraphs()[0]->objects[0]);
    ASSERT_NE(control, nullptr);
    // The picture may hold more pixels than the control's size on a high-density screen; dividing
    // by its pixel ratio brings both to the same units.
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), control->size());
    box->UpdateSelection(0, 5, 0, 9);  // " b", the input field, " c"
    EXPECT_TRUE(box->selectedPicture().isNull());
}

TEST_F(PageTest, MissingAnchorIsReportedOnlyWhileEditing) {
    open({page(z("<Z S0 >x"))});
    window->LoadPage(set.GetPage(0));
    // No dialog is scripted yet: in a read-only window the jump just returns false.
    EXPECT_FALSE(window->JumpToAnchor(9));
    window->SetReadOnly(false);
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Warning);
    EXPECT_FALSE(window->JumpToAnchor(9));
    ASSERT_EQ(dialogs.seen().size(), 1u);
    // The message shows the number in the form an anchor's name has, "a" followed by digits.
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("Anchor not found: a9"));
}

TEST_F(PageTest, AnchorsAndStartLinksRegisterWithTheirPage) {
    aehbuild::ObjectPlan startLink;
    startLink.kind = 11;
    // Both objects are links of kind 11; the subtype decides which list they enter, 13 the
    // start-up links and 14 the anchors.
    startLink.subtype = 13;
    aehbuild::ObjectPlan anchor;
    anchor.kind = 11;
    anchor.subtype = 14;
    // The name gives the anchor its number, 2, which is what `JumpToAnchor` looks up; it is
    // unrelated to the object's index.
    anchor.fields = {{"name", "a2"}};
    open({page(z("<Z S0 >Start <$0B000000>here<Z S0 >second<Z S0 >third <$0B000001> end")), startLink, anchor});
    window->LoadPage(set.GetPage(0));
    EXPECT_TRUE(frameSet->links.empty());  // start-up links are followed only while previewing
    TAEHbox* box = window->ContentBox();
    EXPECT_EQ(window->AnchorCount(), 1);
    EXPECT_EQ(window->StartLinkCount(), 1);

    EXPECT_FALSE(window->JumpToAnchor(-1));
    EXPECT_FALSE(window->JumpToAnchor(3));  // read-only: no warning
    ASSERT_TRUE(window->JumpToAnchor(2));
    // The anchor follows "third " in the last paragraph, hence character 6. The jump leaves a bare
    // caret there, with no selection.
    EXPECT_EQ(box->GetSelStart(), std::make_pair(2, 6));
    EXPECT_FALSE(box->HasSelection());

    // Set before the reload, because the links are followed as part of loading. The list was empty
    // until now, so the single entry also shows that the link is followed once.
    frameSet->activePreview = true;
    window->LoadPage(set.GetPage(0));
    ASSERT_EQ(frameSet->links.size(), 1u);
    // The window itself is passed as the source, not the start-up link's control.
    EXPECT_EQ(frameSet->links[0].first, window);
    ASSERT_NE(frameSet->links[0].second, nullptr);
    EXPECT_EQ(frameSet->links[0].second->Kind(), 11);
    EXPECT_EQ(frameSet->links[0].second->Subtype(), 13);

    window->UnloadPage();
    EXPECT_EQ(window->AnchorCount(), 0);
    EXPECT_EQ(window->StartLinkCount(), 0);
}

TEST_F(PageTest, SelectingAnObjectSelectsItsCharacter) {
    open({page(z(TablePage)), table()});
    window->LoadPage(set.GetPage(0));
    TAEHbox* box = window->ContentBox();
    TMyyTable* grid = shownTable();
    ASSERT_NE(grid, nullptr);
    box->SelectObject(grid);
    EXPECT_TRUE(box->HasSelection());
    // The table is the sole character of paragraph 1, so selecting it covers 0 to 1.
    EXPECT_EQ(box->GetSelStart(), std::make_pair(1, 0));
    EXPECT_EQ(box->GetSelEnd(), std::make_pair(1, 1));
}

}  // namespace
}  // namespace render
