/*
 * Drives a frame set over a small book written for each test and checks which leaf frames it
 * builds, which pages they get and in what order. The leaf callbacks append to one string list, so
 * an order of calls can be compared with a plain vector. Each test starts from a fresh fixture
 * that has loaded the book and linked it but shows no page yet; SetMainPageNumber then builds the
 * first tree. Tests that expect a message set up scripted dialogs before the call that raises it.
 */
#include "platform/testsupport/test_env.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/tests/book_fixture.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/frames/tests/two_frame_map.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace render::frames {
namespace {

namespace L = engine::layout;
using engine::testing::pageSpec;
using engine::testing::writeBook;
using engine::testing::z;

// Log entries read "load Left 2": callback, frame name, page index, with "-" for a null page.
// Unload entries carry no page and do not go through note(), so they leave the watched flag alone.
class RecordingLeaves : public LeafPages {
public:
    std::vector<std::string> calls;
    QPointer<TAEHFrame> watched;  // a frame that must still exist while pages are given out
    bool watchedAliveWhileBuilding = false;

    void ShowBackground(TAEHFrame& leaf, engine::TAEHoggetto* page) override { note("background", leaf, page); }
    void LoadPage(TAEHFrame& leaf, engine::TAEHoggetto* page) override { note("load", leaf, page); }
    void UnloadPage(TAEHFrame& leaf) override { calls.push_back("unload " + leaf.Name().toStdString()); }

private:
    void note(const char* what, TAEHFrame& leaf, engine::TAEHoggetto* page) {
        // The QPointer turns null once its frame is destroyed, so the flag is set if the frame
        // still exists at one or more of the background or load calls.
        if (watched) {
            watchedAliveWhileBuilding = true;
        }
        calls.push_back(std::string(what) + " " + leaf.Name().toStdString() + " " +
                        (page ? std::to_string(page->Index()) : std::string("-")));
    }
};

// Page 0 without a map, page 1 with a two-frame map showing pages 2 and 3, page 4 whose
// map has no content.
QString book() {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan withMap = pageSpec("Framed", z("<Z S0 >framed"));
    // The value counts among the book's maps, not its objects: 0 is the two-frame map, 1 in the
    // next patch the empty one.
    withMap.patches = {aehbuild::Patch::int32(L::page::FrameMap, 0)};
    aehbuild::ObjectPlan emptyMap = pageSpec("Broken", z("<Z S0 >broken"));
    emptyMap.patches = {aehbuild::Patch::int32(L::page::FrameMap, 1)};
    const aehbuild::ObjectPlan map = testing::TwoFrameMap(2, 3, 40);
    aehbuild::ObjectPlan noContent;
    noContent.kind = map.kind;
    plan.objects = {pageSpec("Plain", z("<Z S0 >plain")),
                    withMap,
                    pageSpec("L", z("<Z S0 >l")),
                    pageSpec("R", z("<Z S0 >r")),
                    emptyMap,
                    map,
                    noContent};
    return writeBook("frameset.aeh", plan);
}

// Members are destroyed in reverse order, so the frames go before the recorder and the book they
// point to.
struct Fixture {
    engine::TAEHset set;
    RecordingLeaves leaves;
    TInsiemeCornici frames;
    Fixture() {
        EXPECT_TRUE(set.LoadEbookFile(book()));
        // The 10-pixel bar takes its share first: 410 - 10 leaves 400 to divide between the
        // frames.
        frames.resize(410, 300);
        frames.SetLeafPages(&leaves);
        frames.SetLinkedAEHset(&set);
    }
};

TEST(FrameSet, AMapGivesFramesTheirPagesInTwoPasses) {
    Fixture f;
    f.frames.SetMainPageNumber(1);
    ASSERT_NE(f.frames.TopFrame(), nullptr);
    EXPECT_EQ(f.frames.TopFrame()->Name(), "Pag1");
    EXPECT_EQ(f.leaves.calls,
              (std::vector<std::string>{"background Left 2", "background Right 3", "load Left 2", "load Right 3"}));
    const std::vector<TAEHFrame*> leaves = f.frames.Leaves();
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0]->geometry(), QRect(0, 0, 160, 300));  // 40 % of 400
    EXPECT_EQ(f.frames.FindFrameByName("right"), leaves[1]);
    // Runs only when the variable names a directory; the checks above do not depend on it.
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at it
        f.frames.SetShowFramesOnly(true);
        f.frames.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/frameset-map.png"));
    }
}

TEST(FrameSet, ShowNestedOffShowsOneFrame) {
    Fixture f;
    f.frames.SetMainPageNumber(1);
    f.leaves.calls.clear();
    f.frames.SetShowNested(false);
    EXPECT_EQ(f.frames.Leaves().size(), 1u);
    // With nesting off the map is ignored, so the single frame shows page 1 itself instead of
    // pages 2 and 3.
    EXPECT_EQ(f.leaves.calls,
              (std::vector<std::string>{"unload Left", "unload Right", "background Pag1 1", "load Pag1 1"}));
}

TEST(FrameSet, AMapWithoutContentWarnsAndShowsOneFrame) {
    Fixture f;
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Warning);
    f.frames.SetMainPageNumber(4);
    EXPECT_EQ(dialogs.seen()[0].text, "Map problem.");
    EXPECT_EQ(f.frames.Leaves().size(), 1u);
    EXPECT_EQ(f.leaves.calls.back(), "load Pag4 4");
}

TEST(FrameSet, TheOldTreeIsFreedOnlyAfterTheNewOneStands) {
    Fixture f;
    f.frames.SetMainPageNumber(1);
    // Watching starts after the first build, so only the change to page 0 can set the flag.
    f.leaves.watched = f.frames.TopFrame();
    f.frames.SetMainPageNumber(0);
    EXPECT_TRUE(f.leaves.watchedAliveWhileBuilding);
    EXPECT_TRUE(f.leaves.watched.isNull());
    EXPECT_EQ(f.frames.TopFrame()->Name(), "Pag0");
}

TEST(FrameSet, MissingPageBecomesANewEmptyPageAndMinusOneShowsNone) {
    Fixture f;
    // Taken before the call, because the new page is added at the end and its index equals the old
    // count.
    const int pages = f.set.GetObjectCount(0);
    f.frames.SetMainPageNumber(500);
    EXPECT_EQ(f.frames.MainPageNumber(), pages);
    EXPECT_NE(f.set.GetPage(pages), nullptr);
    f.frames.SetMainPageNumber(-1);
    EXPECT_EQ(f.frames.TopFrame(), nullptr);
    EXPECT_EQ(f.frames.MainPageNumber(), -1);
}

TEST(FrameSet, LeavingAPageThatWentOutOfTheBookSaysSoAndGoesOn) {
    Fixture f;
    f.frames.SetMainPageNumber(0);
    // The shown page leaves the book while its frame still stands, so the next change has to leave
    // a page that is no longer there.
    f.set.GetPage(0)->Unlink();
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    f.frames.SetMainPageNumber(3);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("Nessuna cornice è stata registrata come master per la mappa cornici!"));
    EXPECT_EQ(f.frames.TopFrame()->Name(), "Pag3");
}

TEST(FrameSet, OpeningAnotherBookClearsTheFrames) {
    Fixture f;
    f.frames.SetMainPageNumber(1);
    f.frames.Navigation().SetAutoJump(true);
    f.frames.Navigation().DoFollowLink(f.frames.Navigation().Request(LinkRaiser::TextBox, f.set.GetPage(0)));
    // The history holds the page that was left, 1, and not the target of the link.
    EXPECT_EQ(f.frames.Navigation().History(), (QList<qint32>{1}));
    EXPECT_EQ(f.set.Views().Get(f.frames.ViewNumber()), &f.frames);
    ASSERT_TRUE(f.set.LoadEbookFile(book()));
    EXPECT_EQ(f.frames.TopFrame(), nullptr);
    EXPECT_EQ(f.frames.MainPageNumber(), -1);
    EXPECT_TRUE(f.frames.Navigation().History().isEmpty());

    engine::TAEHset other;
    // Linking to another book also takes the frames off the first book's list of views.
    f.frames.SetLinkedAEHset(&other);
    EXPECT_EQ(f.set.Views().Get(0), nullptr);
}

TEST(FrameSet, ReloadRebuildsThePageFromTheEventLoop) {
    Fixture f;
    f.frames.SetMainPageNumber(0);
    f.leaves.calls.clear();
    f.frames.ReloadPage(-1);
    // ReloadPage only queues the work; nothing is unloaded until events are processed. The -1
    // keeps the current page.
    EXPECT_TRUE(f.leaves.calls.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.leaves.calls, (std::vector<std::string>{"unload Pag0", "background Pag0 0", "load Pag0 0"}));
    EXPECT_EQ(f.frames.MainPageNumber(), 0);
    EXPECT_EQ(f.frames.ShowCoverPage(), 0);
}

}  // namespace
}  // namespace render::frames
