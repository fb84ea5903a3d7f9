#include "platform/sysinfo/colors.h"
#include "platform/testsupport/test_env.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/tests/book_fixture.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/frames/tests/two_frame_map.h"
#include "reader/render/markup/paragraph.h"
#include "reader/render/objects/button.h"
#include "reader/render/objects/floating.h"
#include "reader/render/objects/image.h"
#include "reader/render/richtext/aeh_box.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace render::frames {
namespace {

namespace L = engine::layout;
using engine::testing::pageSpec;
using engine::testing::writeBook;
using engine::testing::z;

// Page 1 has a two-frame map: "Left" shows page 2, whose text links to page 4, and
// "Right" shows page 3.
QString book() {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan withMap = pageSpec("Framed", z("<Z S0 >framed"));
    withMap.patches = {aehbuild::Patch::int32(L::page::FrameMap, 0)};
    const aehbuild::ObjectPlan map = testing::TwoFrameMap(2, 3, 50);
    plan.objects = {pageSpec("Plain", z("<Z S0 >plain")),
                    withMap,
                    pageSpec("L", z("<Z S0 >go <$00000004>there<%>.")),
                    pageSpec("R", z("<Z S0 >right side")),
                    pageSpec("Target", z("<Z S0 >arrived")),
                    map};
    return writeBook("framepages.aeh", plan);
}

struct Fixture {
    engine::TAEHset set;
    TInsiemeCornici frames;
    Fixture() {
        EXPECT_TRUE(set.LoadEbookFile(book()));
        frames.resize(410, 300);
        frames.SetReadOnly(true);
        frames.SetLinkedAEHset(&set);
        frames.SetMainPageNumber(1);
    }
    std::vector<qint32> shownPages() const {
        std::vector<qint32> pages;
        for (render::TAEHpage* page : frames.PageWindows()) {
            pages.push_back(page->ContentBox() ? page->PageNumber() : -100);
        }
        return pages;
    }
    // Clicks the link in the left frame's text ("there" starts at character 3).
    void clickLeftLink() {
        render::TAEHbox* box = frames.PageWindows().at(0)->ContentBox();
        ASSERT_NE(box, nullptr);
        box->FollowLink(box->Paragraphs()[0]->linkAt(3));
    }
};

TEST(FramePages, EachFrameOfAMapShowsItsPageInAPageWindow) {
    Fixture f;
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{2, 3}));
    EXPECT_EQ(f.frames.PageRegistry().Count(), 2);
    const std::vector<render::TAEHpage*> pages = f.frames.PageWindows();
    EXPECT_EQ(pages[0]->GetFrameSet(), &f.frames);
    EXPECT_EQ(f.frames.PageOfBox(pages[1]->ContentBox()->Id()), pages[1]);
    // The right frame starts after the left one and the bar between them.
    EXPECT_EQ(pages[1]->mapToGlobal(QPoint()).x() - f.frames.mapToGlobal(QPoint()).x(), 210);
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at it
        f.frames.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/frameset-pages.png"));
    }
}

// The page window of each leaf takes its frame record's border byte (1 a single line, 0
// or another value none); while only the frames show, every page window has a single border and its frame
// shows the frame's name instead of the page. Turning that mode off gives back the
// records' borders.
TEST(FramePages, EachPageWindowTakesTheBorderOfItsFrameRecord) {
    struct Case {
        int leftBorder, rightBorder;
        bool framesOnly;
        int leftWidth, rightWidth;  // the page windows' frame widths
    };
    const Case cases[] = {{0, 1, false, 0, 1}, {1, 0, false, 1, 0}, {0, 7, false, 0, 0}, {0, 1, true, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.leftBorder << c.rightBorder << c.framesOnly);
        aehbuild::BookPlan plan;
        aehbuild::ObjectPlan withMap = pageSpec("Framed", z("<Z S0 >framed"));
        withMap.patches = {aehbuild::Patch::int32(L::page::FrameMap, 0)};
        plan.objects = {withMap, pageSpec("L", z("<Z S0 >left page")), pageSpec("R", z("<Z S0 >right page")),
                        testing::TwoFrameMap(1, 2, 50, c.leftBorder, c.rightBorder)};
        engine::TAEHset set;
        ASSERT_TRUE(set.LoadEbookFile(writeBook("borders.aeh", plan)));
        TInsiemeCornici frames;
        frames.resize(410, 300);
        frames.SetReadOnly(true);
        frames.SetLinkedAEHset(&set);
        frames.SetShowFramesOnly(c.framesOnly);
        frames.SetMainPageNumber(0);
        frames.show();
        const std::vector<render::TAEHpage*> pages = frames.PageWindows();
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0]->frameWidth(), c.leftWidth);
        EXPECT_EQ(pages[1]->frameWidth(), c.rightWidth);
        // The text starts inside the border.
        EXPECT_EQ(pages[1]->viewport()->mapTo(pages[1], QPoint()), QPoint(c.rightWidth, c.rightWidth));
        const std::vector<TAEHFrame*> leaves = frames.Leaves();
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(pages[i]->ContentBox()->isVisible(), !c.framesOnly);
            EXPECT_EQ(leaves[i]->InnerPanel()->Caption(), QString::fromLatin1(leaves[i]->Name()));
        }
        if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at it
            frames.grab().save(
                qEnvironmentVariable("TARN_SHOT_DIR") +
                QStringLiteral("/borders-%1%2%3.png").arg(c.leftBorder).arg(c.rightBorder).arg(c.framesOnly));
        }
        // Switching the mode over after the page is shown gives the other mode's borders.
        frames.SetShowFramesOnly(!c.framesOnly);
        EXPECT_EQ(pages[0]->frameWidth(), c.framesOnly ? c.leftBorder : 1);
        EXPECT_EQ(pages[1]->frameWidth(), c.framesOnly ? c.rightBorder : 1);
        EXPECT_EQ(pages[0]->ContentBox()->isVisible(), c.framesOnly);
    }
}

TEST(FramePages, ALinkInAFrameChangesTheMainPageFromTheEventLoopAndBackReturns) {
    Fixture f;
    f.clickLeftLink();
    EXPECT_EQ(f.frames.MainPageNumber(), 1);  // never inside the click
    QCoreApplication::processEvents();
    EXPECT_EQ(f.frames.MainPageNumber(), 4);
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{4}));
    EXPECT_EQ(f.frames.Navigation().History(), (QList<qint32>{1}));
    EXPECT_EQ(f.frames.GoBack(), 1);
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{2, 3}));
}

// Page 2 of this book is a deleted slot. Page 0 links to it directly, to a page the book
// does not have, through a special link, and to its next page in the group (past the
// deleted one); page 1 advances to the deleted page; page 4's map shows it in a frame.
QString bookWithADeletedPage() {
    auto inGroup = [](aehbuild::ObjectPlan page, int sequence) {
        page.patches +=
            {aehbuild::Patch::int16(L::page::Group, 1), aehbuild::Patch::int16(L::page::Sequence, sequence)};
        return page;
    };
    aehbuild::ObjectPlan slide = pageSpec("Slide", z("<Z S0 >slide"));
    slide.patches = {aehbuild::Patch::int32(L::page::FollowOnObject, 2), aehbuild::Patch::int16(L::page::Delay, 0)};
    aehbuild::ObjectPlan gone = inGroup(pageSpec("Gone", z("<Z S0 >gone")), 2);
    gone.subtype = 3;  // a free slot
    aehbuild::ObjectPlan framed = pageSpec("Framed", z("<Z S0 >framed"));
    framed.patches = {aehbuild::Patch::int32(L::page::FrameMap, 0)};
    aehbuild::ObjectPlan special;
    special.kind = 10;
    special.subtype = 1;
    special.patches = {aehbuild::Patch::int32(L::specialLink::Target, 2)};
    aehbuild::ObjectPlan next;
    next.kind = 10;
    next.subtype = 5;
    aehbuild::BookPlan plan;
    plan.objects = {
        inGroup(pageSpec("Start", z("<Z S0 >to <$00000002>deleted<%>, <$00000009>missing<%>, <$0A000000>special<%>, "
                                    "<$0A000001>next<%>")),
                1),
        slide,
        gone,
        inGroup(pageSpec("Last", z("<Z S0 >back to <$00000000>start<%>")), 3),
        framed,
        testing::TwoFrameMap(2, 3, 50),
        special,
        next};
    return writeBook("deletedpage.aeh", plan);
}

// Every way into a page treats the deleted slot as a page the book does not have: a link
// to it goes nowhere (as a link to a missing page does), a page number asked for (the
// command line, a help request, the history combo) or Back gives a new empty page (as a
// missing number does), the group's next page skips it, the automatic advance stops, a
// frame of a map shows an empty page. The deleted object is never shown, and no message
// comes, then or when the page is left.
TEST(FramePages, ADeletedPageIsAMissingPageForEveryWayIn) {
    struct Way {
        const char* name;
        std::function<void(TInsiemeCornici&, engine::TAEHset&)> go;
        qint32 mainPage;  // the main page afterwards
    };
    auto click = [](TInsiemeCornici& frames, const char* word) {
        render::TAEHbox* box = frames.PageWindows().at(0)->ContentBox();
        ASSERT_NE(box, nullptr);
        const int at = static_cast<int>(box->Paragraphs()[0]->text.indexOf(word));
        box->FollowLink(box->Paragraphs()[0]->linkAt(at));
        QCoreApplication::processEvents();
    };
    const Way ways[] = {
        {"link to the deleted page", [&](TInsiemeCornici& f, engine::TAEHset&) { click(f, "deleted"); }, 0},
        {"link to a missing page", [&](TInsiemeCornici& f, engine::TAEHset&) { click(f, "missing"); }, 0},
        {"special link to the deleted page", [&](TInsiemeCornici& f, engine::TAEHset&) { click(f, "special"); }, 0},
        {"next page of the group", [&](TInsiemeCornici& f, engine::TAEHset&) { click(f, "next"); }, 3},
        {"page number of the deleted page", [](TInsiemeCornici& f, engine::TAEHset&) { f.SetMainPageNumber(2); }, 2},
        {"missing page number", [](TInsiemeCornici& f, engine::TAEHset&) { f.SetMainPageNumber(9); }, 2},
        {"Back to a page deleted since",
         [&](TInsiemeCornici& f, engine::TAEHset& set) {
             f.SetMainPageNumber(3);
             render::TAEHbox* box = f.PageWindows().at(0)->ContentBox();
             box->FollowLink(box->Paragraphs()[0]->linkAt(8));
             QCoreApplication::processEvents();
             ASSERT_EQ(f.MainPageNumber(), 0);
             set.GetPage(3)->Record().setByte(L::common::Subtype, 3);
             f.GoBack();
         },
         2},
        {"automatic advance",
         [](TInsiemeCornici& f, engine::TAEHset&) {
             f.Navigation().SetActivePreview(true);
             f.SetMainPageNumber(1);
             QTest::qWait(300);
         },
         1},
        {"frame of a map", [](TInsiemeCornici& f, engine::TAEHset&) { f.SetMainPageNumber(4); }, 4},
    };
    const QString path = bookWithADeletedPage();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        testsupport::ScriptedDialogs dialogs;  // none expected
        engine::TAEHset set;
        ASSERT_TRUE(set.LoadEbookFile(path));
        ASSERT_TRUE(set.GetPage(2)->IsDeleted());
        TInsiemeCornici frames;
        frames.resize(410, 300);
        frames.SetReadOnly(true);
        frames.SetLinkedAEHset(&set);
        frames.SetMainPageNumber(0);
        way.go(frames, set);
        EXPECT_EQ(frames.MainPageNumber(), way.mainPage);
        for (render::TAEHpage* page : frames.PageWindows()) {
            ASSERT_NE(page->ContentBox(), nullptr);
            EXPECT_TRUE(page->PageObject() == nullptr || !page->PageObject()->IsDeleted());
            EXPECT_NE(page->ContentBox()->Paragraphs()[0]->text, "gone");
        }
        EXPECT_NE(LivePage(&set, frames.MainPageNumber()), nullptr);
        frames.SetMainPageNumber(3);  // leaving the page says nothing
        frames.GoBack();
        EXPECT_TRUE(dialogs.seen().empty()) << dialogs.seen().front().text.toStdString();
    }
}

TEST(FramePages, ALinkOfAPageNoLongerShownIsDropped) {
    Fixture f;
    f.clickLeftLink();
    f.frames.SetMainPageNumber(0);  // the page window of the link is gone
    QCoreApplication::processEvents();
    EXPECT_EQ(f.frames.MainPageNumber(), 0);
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{0}));
    EXPECT_TRUE(f.frames.Navigation().History().isEmpty());
}

// The owning window shows another page for the first of two start-up links: the second,
// made for the page that went away, is dropped.
TEST(FramePages, TwoStartUpLinksOfAPageReplacedByTheFirstFollowOnlyTheFirst) {
    aehbuild::ObjectPlan startLink;
    startLink.kind = 11;
    startLink.subtype = 13;
    aehbuild::BookPlan plan;
    plan.objects = {pageSpec("Start", z("<Z S0 >go <$0B000000> and <$0B000001>")), pageSpec("Next", z("<Z S0 >next")),
                    startLink, startLink};
    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("startlinks.aeh", plan)));
    TInsiemeCornici frames;
    frames.resize(300, 200);
    frames.SetReadOnly(true);
    frames.SetActivePreview(true);
    frames.SetLinkedAEHset(&set);
    std::vector<qint32> followed;
    frames.Navigation().OnDoLink = [&](const LinkRequest&, engine::TAEHoggetto* object) {
        followed.push_back(object ? object->Index() : -1);
        frames.SetMainPageNumber(1);
    };
    frames.SetMainPageNumber(0);
    EXPECT_TRUE(followed.empty());  // never while the page is being built
    QCoreApplication::processEvents();
    EXPECT_EQ(followed, (std::vector<qint32>{0}));
    EXPECT_EQ(frames.MainPageNumber(), 1);
}

// Page 0 holds a picture placement (a red 40 x 30 PNG) and a button linking to
// page 1.
QString objectBook() {
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    aehbuild::ObjectPlan picture;
    picture.kind = engine::kindNumber(engine::TOggettiHel::immagine);
    picture.fileName = "red.png";
    picture.content = png;
    aehbuild::ObjectPlan placement;
    placement.kind = engine::kindNumber(engine::TOggettiHel::immagineNew);
    placement.patches = {
        aehbuild::Patch::int32(L::placement::Picture, 0), aehbuild::Patch::int32(L::placement::SecondPicture, -1),
        aehbuild::Patch::int32(L::placement::LinkedPicture, -1), aehbuild::Patch::int16(L::placement::Width, 40),
        aehbuild::Patch::int16(L::placement::Height, 30)};
    aehbuild::ObjectPlan button;
    button.kind = engine::kindNumber(engine::TOggettiHel::bottoneCGI);
    button.title = "Press";
    button.patches = {aehbuild::Patch::int32(L::button::Link, engine::makeObjectId(0, 1)),
                      aehbuild::Patch::int32(L::button::Picture, -1)};
    aehbuild::BookPlan plan;
    plan.objects = {pageSpec("Objects", z("<Z S0 >see <$10000000> and <$16000000> here")),
                    pageSpec("Target", z("<Z S0 >arrived")), picture, placement, button};
    return writeBook("objectpage.aeh", plan);
}

TEST(FramePages, APageShowsItsPictureAndButtonAndTheButtonFollowsItsLink) {
    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(objectBook()));
    TInsiemeCornici frames;
    frames.resize(400, 300);
    frames.SetReadOnly(true);
    frames.SetLinkedAEHset(&set);
    frames.SetMainPageNumber(0);
    frames.show();
    render::TAEHpage* page = frames.PageWindows().at(0);
    auto* image = page->findChild<render::TMyyImage*>();
    auto* button = page->findChild<render::TMyyButton*>();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(image->size(), QSize(40, 30));
    EXPECT_EQ(image->grab().toImage().pixelColor(20, 15), QColor(Qt::red));
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->findChild<QPushButton*>()->text(), "Press");
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at it
        frames.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/frameset-objects.png"));
    }

    QTest::mouseClick(button->findChild<QPushButton*>(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(frames.MainPageNumber(), 1);
}

// Page 0 holds an independent frame showing page 1; page 2 one showing page 2 itself.
QString floatingBook() {
    auto floating = [](qint32 page) {
        aehbuild::ObjectPlan frame;
        frame.kind = engine::kindNumber(engine::TOggettiHel::inputStat);
        frame.subtype = 18;
        frame.patches = {aehbuild::Patch::int32(L::input::Page, page), aehbuild::Patch::int16(L::input::Width, 200),
                         aehbuild::Patch::int16(L::input::Height, 100),
                         aehbuild::Patch::byte(L::input::SizeInPercent, 0)};
        return frame;
    };
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan inset = floating(1);
    inset.title = "Inset";
    plan.objects = {pageSpec("Outer", z("<Z S0 >outer <$14000000> end")), pageSpec("Inner", z("<Z S0 >inner")),
                    pageSpec("Self", z("<Z S0 >self <$14000001> end")), inset, floating(2)};
    return writeBook("floating.aeh", plan);
}

TEST(FramePages, AnIndependentFrameShowsItsPageInANestedFrameSetButNeverItsOwnPage) {
    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(floatingBook()));
    TInsiemeCornici frames;
    frames.resize(400, 300);
    frames.SetReadOnly(true);
    frames.SetLinkedAEHset(&set);
    frames.SetMainPageNumber(0);
    auto* frame = frames.findChild<render::TMyyFloating*>();
    ASSERT_NE(frame, nullptr);
    auto* nested = qobject_cast<TInsiemeCornici*>(frame->Nested());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->MainPageNumber(), 1);
    ASSERT_EQ(nested->PageWindows().size(), 1u);
    EXPECT_EQ(nested->PageWindows()[0]->PageNumber(), 1);
    EXPECT_TRUE(nested->ReadOnly());
    // Its top frame answers to the independent frame's name, found from the outer set.
    EXPECT_EQ(std::as_const(frames).FindFrameByName(QByteArray("INSET")), nested->TopFrame());

    frames.SetMainPageNumber(2);
    frame = frames.findChild<render::TMyyFloating*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Nested(), nullptr);
    EXPECT_EQ(frames.findChildren<TInsiemeCornici*>().size(), 0);
}

// Page 0 has a map: "Left" shows page 0 itself (with an anchor a5), "Right" page 2.
// Page 3 has a map of pages 2 and 4. Object 11/0 is the anchor, 13/0 a data object.
QString searchBook() {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan main =
        pageSpec("Main", z("<Z S0 >a cat, cats<Z S0 >concat (cat) end<Z S0 >mark <$0B000000> here"));
    main.patches = {aehbuild::Patch::int32(L::page::FrameMap, 0)};
    aehbuild::ObjectPlan other = pageSpec("Other", z("<Z S0 >other"));
    other.patches = {aehbuild::Patch::int32(L::page::FrameMap, 1)};
    aehbuild::ObjectPlan anchor;
    anchor.kind = 11;
    anchor.subtype = 14;
    anchor.fields = {{"name", "a5"}};
    aehbuild::ObjectPlan data;
    data.kind = 13;
    data.title = "Cat & dog";
    plan.objects = {main,
                    pageSpec("Unused", z("<Z S0 >unused")),
                    pageSpec("Right", z("<Z S0 >right cat")),
                    other,
                    pageSpec("Inner", z("<Z S0 >inner")),
                    testing::TwoFrameMap(0, 2, 50),
                    testing::TwoFrameMap(2, 4, 50),
                    anchor,
                    data};
    return writeBook("search.aeh", plan);
}

struct SearchFixture {
    engine::TAEHset set;
    TInsiemeCornici frames;
    explicit SearchFixture(bool readOnly = true) {
        EXPECT_TRUE(set.LoadEbookFile(searchBook()));
        frames.resize(410, 300);
        frames.SetReadOnly(readOnly);
        frames.SetLinkedAEHset(&set);
        frames.SetMainPageNumber(0);
        frames.show();
    }
    render::TAEHbox* box(size_t leaf) const { return frames.PageWindows().at(leaf)->ContentBox(); }
    std::vector<qint32> shownPages() const {
        std::vector<qint32> pages;
        for (render::TAEHpage* page : frames.PageWindows()) {
            pages.push_back(page->PageNumber());
        }
        return pages;
    }
};

using Selection = std::pair<std::pair<int, int>, std::pair<int, int>>;
Selection selectionOf(const render::TAEHbox* box) {
    return {box->GetSelStart(), box->GetSelEnd()};
}

TEST(FrameSetSearch, WholeWordsAreFoundInTheMainPageAndTheSearchGoesOnAfterTheSelection) {
    SearchFixture f;
    f.frames.SetSearchOptions({.matchCase = false, .wholeWord = true});
    render::TAEHbox* left = f.box(0);
    EXPECT_EQ(f.frames.MainFrameBox(), left);  // the frame showing the main page itself
    ASSERT_TRUE(f.frames.FindInMainPage(QStringLiteral("CAT")));
    EXPECT_EQ(selectionOf(left), (Selection{{0, 2}, {0, 5}}));
    EXPECT_EQ(f.frames.CurrentBox(), left);
    ASSERT_TRUE(f.frames.FindNextInPage(QStringLiteral("cat")));  // not "cats", not "concat"
    EXPECT_EQ(selectionOf(left), (Selection{{1, 8}, {1, 11}}));
    EXPECT_FALSE(f.frames.FindNextInPage(QStringLiteral("cat")));
    EXPECT_EQ(selectionOf(left), (Selection{{2, 0}, {2, 0}}));  // the last paragraph searched
    f.frames.SetSearchOptions({.matchCase = true, .wholeWord = false});
    EXPECT_FALSE(f.frames.FindInCurrentPage(QStringLiteral("CAT")));
    f.frames.ResetCaret();
    EXPECT_EQ(selectionOf(left), (Selection{{0, 0}, {0, 0}}));
}

TEST(FrameSetSearch, TheNextSearchRunsInTheFrameOfTheCurrentControl) {
    SearchFixture f;
    f.frames.SetCurrentControl(f.box(1));
    ASSERT_TRUE(f.frames.FindNextInPage(QStringLiteral("cat")));
    EXPECT_EQ(selectionOf(f.box(1)), (Selection{{0, 6}, {0, 9}}));
}

TEST(FrameSetSearch, AClickMakesTheBoxCurrentWithOneReportAndArrowKeysScrollItsPage) {
    SearchFixture f;
    int reports = 0;
    f.frames.OnSelectionChange = [&] { ++reports; };
    render::TAEHbox* right = f.box(1);
    QTest::mouseClick(right, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(f.frames.CurrentBox(), right);
    EXPECT_EQ(f.frames.ReadOnlyBox(), right);
    render::TAEHpage* page = f.frames.PageWindows().at(1);
    page->SetScrollRanges(2000, 2000);
    QTest::keyClick(&f.frames, Qt::Key_Down);
    QTest::keyClick(&f.frames, Qt::Key_Right);
    EXPECT_EQ(page->ScrollPosition(), QPoint(20, 20));
}

TEST(FrameSetSearch, AnchorsAreLookedForInTheFrameShowingTheMainPage) {
    SearchFixture f;
    EXPECT_FALSE(f.frames.JumpToAnchor(-1));
    EXPECT_FALSE(f.frames.JumpToAnchor(7));
    ASSERT_TRUE(f.frames.JumpToAnchor(5));
    EXPECT_EQ(selectionOf(f.box(0)), (Selection{{2, 5}, {2, 5}}));
}

TEST(FrameSetSearch, AClickedFrameIsMarkedWhileOnlyTheFramesShow) {
    SearchFixture f;
    f.frames.SetShowFramesOnly(true);
    std::vector<TAEHFrame*> clicked;
    f.frames.OnClickFrame = [&](TAEHFrame* frame) { clicked.push_back(frame); };
    const std::vector<TAEHFrame*> leaves = f.frames.Leaves();
    const QColor face = platform::sysinfo::colorFromStored(0x8000000F);
    const QColor shadow = platform::sysinfo::colorFromStored(0x80000010);
    for (render::TAEHpage* page : f.frames.PageWindows()) {
        ASSERT_TRUE(page->ContentBox()->testAttribute(Qt::WA_TransparentForMouseEvents));  // the page takes clicks
        QTest::mouseClick(page->viewport(), Qt::LeftButton);
    }
    EXPECT_EQ(clicked, leaves);
    EXPECT_EQ(leaves[0]->InnerPanel()->Color(), face);
    EXPECT_EQ(leaves[1]->InnerPanel()->Color(), shadow);
}

// Prints what the frame set hands it.
class RecordingPrinter : public TextBoxPrinter {
public:
    std::vector<render::TAEHbox*> printed;
    void PrintTextBox(TInsiemeCornici&, render::TAEHbox& box) override { printed.push_back(&box); }
};

TEST(FrameSetSearch, ALinkAskingToPrintHandsItsBoxToTheRegisteredPrinter) {
    aehbuild::ObjectPlan link;
    link.kind = 10;
    link.fields = {{"onclick", "javascript:Print(1)"}};
    aehbuild::BookPlan plan;
    plan.objects = {pageSpec("P", z("<Z S0 >print <$0A000000>this<%> page")), link};
    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("print.aeh", plan)));
    TInsiemeCornici frames;
    frames.resize(300, 200);
    frames.SetReadOnly(true);
    frames.SetLinkedAEHset(&set);
    frames.SetMainPageNumber(0);
    int links = 0;
    frames.Navigation().OnDoLink = [&](const LinkRequest&, engine::TAEHoggetto*) { ++links; };
    render::TAEHbox* box = frames.PageWindows().at(0)->ContentBox();
    ASSERT_NE(box, nullptr);
    const qint32 value = box->Paragraphs()[0]->linkAt(7);

    box->FollowLink(value);  // no printer: nothing is printed, the link still goes on
    QCoreApplication::processEvents();
    EXPECT_EQ(links, 1);

    RecordingPrinter printer;
    SetTextBoxPrinter(&printer);
    box->FollowLink(value);
    QCoreApplication::processEvents();
    SetTextBoxPrinter(nullptr);
    EXPECT_EQ(printer.printed, (std::vector<render::TAEHbox*>{box}));
    EXPECT_EQ(links, 2);
}

TEST(FrameSetObjects, AnObjectIsShownInANamedFrameAsATemporaryView) {
    SearchFixture f;
    EXPECT_FALSE(f.frames.ShowObjectInNamedFrame(QStringLiteral("Nowhere"), f.set.GetPage(4), -1, 0));
    EXPECT_FALSE(f.frames.IsShowingTmpFrameSet());

    ASSERT_TRUE(f.frames.ShowObjectInNamedFrame(QStringLiteral("RIGHT"), f.set.GetPage(4), -1, 0));
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{0, 4}));
    EXPECT_TRUE(f.frames.IsShowingTmpFrameSet());
    EXPECT_TRUE(f.frames.ShowObjectInNamedFrame(QStringLiteral("Right"), f.set.GetPage(2), -1, 7));
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{0, 4}));  // other modes show nothing

    // Mode 1: the page's own frames inside the frame.
    ASSERT_TRUE(f.frames.ShowObjectInNamedFrame(QStringLiteral("Right"), f.set.GetPage(3), -1, 1));
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{0, 2, 4}));
    EXPECT_EQ(std::as_const(f.frames).FindFrameByName(QByteArray("Right"))->Children().size(), 2u);

    // The main page again: the temporary view lets the same page be built anew.
    f.frames.SetMainPageNumber(0);
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{0, 2}));
}

TEST(FrameSetObjects, AnotherObjectGetsAGeneratedPageAndStaysInTheBook) {
    SearchFixture f;
    engine::TAEHoggetto* data = f.set.GetObject(13, 0);
    ASSERT_NE(data, nullptr);
    const int pages = f.set.GetObjectCount(0);
    ASSERT_TRUE(f.frames.ShowObjectInNamedFrame(QStringLiteral("Right"), data, -1, 0));
    render::TAEHpage* right = f.frames.PageWindows().at(1);
    EXPECT_TRUE(right->Generated());
    EXPECT_EQ(right->PageNumber(), -1);
    ASSERT_NE(right->ContentBox(), nullptr);
    const auto& paragraphs = right->ContentBox()->Paragraphs();
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0]->text, "Here an object will be shown. Click here to display:");
    EXPECT_TRUE(paragraphs[1]->text.contains("Cat")) << paragraphs[1]->text.toStdString();
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at it
        f.frames.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/frameset-object-in-frame.png"));
    }
    // The page made for it does not stay, and the object it points at is not unlinked
    // with it.
    EXPECT_FALSE(data->IsDeleted());
    EXPECT_EQ(f.set.GetObject(13, 0)->GetTitle(), "Cat & dog");
    for (int i = pages; i < f.set.GetObjectCount(0); ++i) {
        EXPECT_TRUE(f.set.GetObject(0, i) == nullptr || f.set.GetObject(0, i)->IsDeleted());
    }
    f.frames.SetMainPageNumber(0);
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{0, 2}));
}

TEST(FrameSetObjects, AnEditableSetTurnsReadOnlyForTheTemporaryViewAndBack) {
    SearchFixture f(/*readOnly=*/false);
    // Switching the view on rebuilds the tree: the frame is found again in the new one.
    ASSERT_TRUE(f.frames.ShowObjectInNamedFrame(QStringLiteral("Right"), f.set.GetPage(4), -1, 0));
    EXPECT_TRUE(f.frames.ReadOnly());
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{0, 4}));

    f.frames.SetShowNested(false);
    EXPECT_TRUE(f.frames.IsShowingTmpFrameSet());
    f.frames.SetShowNested(true);

    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Information);
    f.frames.SetTemporaryView(true);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text, "Error: this property must be set true with IsShowingTmpFrameSet false");

    f.frames.SetTemporaryView(false);
    EXPECT_FALSE(f.frames.IsShowingTmpFrameSet());
    EXPECT_FALSE(f.frames.ReadOnly());
    EXPECT_EQ(f.frames.MainPageNumber(), 0);
    EXPECT_EQ(f.shownPages(), (std::vector<qint32>{0, 2}));
}

}  // namespace
}  // namespace render::frames
