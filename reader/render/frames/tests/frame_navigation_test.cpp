/*
 * Drives FrameSetNavigation without real windows or a real clock: a small book is written to disk
 * and loaded, while fakes answer for the page display and the timer. A test builds a request with
 * Request and hands it to DoFollowLink, which acts at once, or to FollowLink, which queues it
 * until the event loop or DispatchPending runs it. The outcome is read from the main page number,
 * the history, the fakes' records and the objects handed to OnDoLink. Page and link numbers in the
 * tests refer to the book that book() lays out, so changing its order changes what they mean.
 */
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/tests/book_fixture.h"
#include "reader/render/frames/frame_navigation.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace render::frames {
namespace {

namespace L = engine::layout;
using engine::testing::pageSpec;
using engine::testing::writeBook;
using engine::testing::z;

// link() writes this kind into the book, and the tests find links again by it through GetObject
// and makeObjectId, so all of them have to use the same number.
constexpr int LinkKind = 10;

// Never fires by itself: a test calls OnTimer when the delay should be over. Stop leaves the last
// interval in place, so Interval alone does not tell whether the timer runs.
class RecordingTimer : public AdvanceTimer {
public:
    void Start(int ms) override {
        active = true;
        interval = ms;
    }
    void Stop() override { active = false; }
    bool Active() const override { return active; }
    int Interval() const override { return interval; }
    bool active = false;
    int interval = 0;
};

class FakePages : public FrameSetPages {
public:
    // Not owned. Fixture sets it before any navigation, because BoxText dereferences it once a box
    // is known.
    engine::TAEHset* set = nullptr;
    std::vector<qint32> shown;
    std::map<quint64, qint32> boxPages;  // box id -> page it shows
    int focused = 0;
    int printed = 0;
    // Lies outside the book's pages 0 to 4, so a test can tell a substituted page from one that
    // was really found.
    qint32 missingBecomes = 99;

    Shown ShowPage(qint32 page) override {
        shown.push_back(page);
        // -1 asks for no page at all, so it is answered before the book is consulted and gets no
        // substitute number.
        if (page == -1) {
            return {false, -1};
        }
        // With the default book, page 2 exists and comes back as 2, while page 50 is not found and
        // comes back as 99.
        return {true, set && set->GetPage(page) ? page : missingBecomes};
    }
    engine::TAEHtesto* BoxText(quint64 boxId) const override {
        const auto it = boxPages.find(boxId);
        return it == boxPages.end() ? nullptr : set->GetPage(it->second);
    }
    void FocusCurrent() override { ++focused; }
    void PrintBox(const LinkRequest&) override { ++printed; }
};

aehbuild::ObjectPlan groupPage(const char* title, int group, int sequence) {
    aehbuild::ObjectPlan page = pageSpec(title, z("<Z S0 >text"));
    // Assigns the whole patch list, so further patches, such as the slide's delay, have to be
    // appended after this call.
    page.patches = {aehbuild::Patch::int16(L::page::Group, group), aehbuild::Patch::int16(L::page::Sequence, sequence)};
    return page;
}

// The target is written for every subtype; links that find their page by other means, or lead
// nowhere, are given -1.
aehbuild::ObjectPlan link(int subtype, qint32 target, QList<QPair<QByteArray, QByteArray>> fields = {}) {
    aehbuild::ObjectPlan object;
    object.kind = LinkKind;
    object.subtype = subtype;
    object.fields = std::move(fields);
    object.patches = {aehbuild::Patch::int32(L::specialLink::Target, target)};
    return object;
}

// Pages 0 (cover), 1..3 (group 1, sequence 1..3), 4 (a slide that moves on to page 2);
// links 0..5.
QString book(qint16 delay = 5, qint32 followOn = 2) {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan slide = groupPage("Slide", 2, 1);
    slide.patches.append(aehbuild::Patch::int16(L::page::Delay, delay));
    slide.patches.append(aehbuild::Patch::int32(L::page::FollowOnObject, followOn));
    plan.objects = {groupPage("Cover", 0, 0),
                    groupPage("A", 1, 1),
                    groupPage("B", 1, 2),
                    groupPage("C", 1, 3),
                    slide,
                    link(1, 2),
                    link(1, 0),
                    link(4, -1),
                    link(5, -1),
                    link(7, 3),
                    link(3, -1, {{"onclick", "Print(1); return false"}})};
    // Both values go into the file name, so a test using two different books, such as nav5_2.aeh
    // and nav5_-1.aeh, does not overwrite the one already loaded.
    return writeBook(QString("nav%1_%2.aeh").arg(delay).arg(followOn), plan);
}

// Member order matters: nav holds on to pages and timer, so they are declared before it and
// destroyed after it, as is the book.
struct Fixture {
    engine::TAEHset set;
    FakePages pages;
    RecordingTimer timer;
    FrameSetNavigation nav{pages, timer};
    std::vector<std::pair<LinkRaiser, engine::ObjectId>> links;
    int pageChanges = 0;

    explicit Fixture(const QString& path = book()) {
        EXPECT_TRUE(set.LoadEbookFile(path));
        pages.set = &set;
        nav.OnDoLink = [this](const LinkRequest& r, engine::TAEHoggetto* o) {
            // A null object is recorded as -1, so a handler call without an object still leaves an
            // entry.
            links.push_back({r.raiser, o ? o->GetId() : -1});
        };
        nav.OnPageChanged = [this] { ++pageChanges; };
        nav.SetLinkedAEHset(&set);
    }
    // Passes the page itself as the linked object, so no link subtype has to be resolved.
    void follow(qint32 page, LinkRaiser raiser = LinkRaiser::TextBox) {
        nav.DoFollowLink(nav.Request(raiser, set.GetPage(page), 7, 7));
    }
    void followLink(int index, LinkRaiser raiser = LinkRaiser::TextBox) {
        // Box 7 is the box named in the request. It is made to show the current main page, so that
        // a lookup through BoxText yields the page the link is followed from.
        pages.boxPages[7] = nav.MainPageNumber();
        nav.DoFollowLink(nav.Request(raiser, set.GetObject(LinkKind, index), 7, 7));
    }
};

// GoBack shows the last history entry without removing it or adding the page being left. After 1,
// 2, 3 the history is {1, 2}; going back gives 2, and going back again gives 2 once more.
// SetAutoJump empties the history even though jumping was already on.
TEST(FrameNavigation, ABCThenBackTwiceShowsBBothTimes) {
    Fixture f;
    f.nav.SetMainPageNumber(1);
    f.follow(2);
    f.follow(3);
    EXPECT_EQ(f.nav.MainPageNumber(), 3);
    EXPECT_EQ(f.nav.History(), (QList<qint32>{1, 2}));
    EXPECT_EQ(f.nav.GoBack(), 2);
    EXPECT_EQ(f.nav.MainPageNumber(), 2);
    EXPECT_EQ(f.nav.GoBack(), 2);
    EXPECT_EQ(f.nav.MainPageNumber(), 2);
    EXPECT_EQ(f.nav.History(), (QList<qint32>{1, 2}));
    f.nav.SetAutoJump(true);
    EXPECT_TRUE(f.nav.History().isEmpty());
    EXPECT_EQ(f.nav.GoBack(), 2);  // no history: the current page
}

// Without a jump the handler receives the object as requested: the second entry is link 3 itself,
// not the page it would lead to.
TEST(FrameNavigation, WithoutAutoJumpALinkOnlyReachesOnDoLink) {
    Fixture f;
    f.nav.SetAutoJump(false);
    f.nav.SetMainPageNumber(1);
    f.follow(3);
    f.followLink(3);  // next page
    EXPECT_EQ(f.nav.MainPageNumber(), 1);
    EXPECT_TRUE(f.nav.History().isEmpty());
    ASSERT_EQ(f.links.size(), 2u);
    EXPECT_EQ(f.links[0].second, engine::makeObjectId(0, 3));
    EXPECT_EQ(f.links[1].second, engine::makeObjectId(LinkKind, 3));
}

TEST(FrameNavigation, LinkSubtypesTable) {
    struct Case {
        const char* what;
        qint32 from;
        int link;
        LinkRaiser raiser;
        qint32 main;
        QList<qint32> history;
        engine::ObjectId handed;  // what OnDoLink receives
    };
    // A jump hands OnDoLink the page reached, otherwise it gets the link itself. Subtypes 4 and 5
    // step back and forward in the group: from page 3, subtype 4 leads to page 2. On the first
    // page, subtype 4 resolves to that same page, which still counts as a jump and enters 1 in the
    // history.
    const Case cases[] = {
        {"1: a page", 1, 0, LinkRaiser::TextBox, 2, {1}, engine::makeObjectId(0, 2)},
        {"1: page 0 makes no jump", 1, 1, LinkRaiser::TextBox, 1, {}, engine::makeObjectId(LinkKind, 1)},
        {"4 on the group's first page", 1, 2, LinkRaiser::TextBox, 1, {1}, engine::makeObjectId(0, 1)},
        {"4 from a picture in the box", 3, 2, LinkRaiser::ObjectControl, 2, {3}, engine::makeObjectId(0, 2)},
        {"5 from a map zone", 1, 3, LinkRaiser::MapZone, 2, {1}, engine::makeObjectId(0, 2)},
        {"other subtype", 1, 4, LinkRaiser::TextBox, 1, {}, engine::makeObjectId(LinkKind, 4)},
        {"no text box", 1, 3, LinkRaiser::OtherControl, 1, {}, engine::makeObjectId(LinkKind, 3)},
        {"raised by the frame set", 1, 3, LinkRaiser::FrameSet, 1, {}, engine::makeObjectId(LinkKind, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.nav.SetMainPageNumber(c.from);
        const size_t shownBefore = f.pages.shown.size();
        f.followLink(c.link, c.raiser);
        EXPECT_EQ(f.nav.MainPageNumber(), c.main);
        EXPECT_EQ(f.nav.History(), c.history);
        ASSERT_EQ(f.links.size(), 1u);
        EXPECT_EQ(f.links[0].second, c.handed);
        // Includes the jump from page 1 to itself: the history grows, but ShowPage is not called
        // again.
        if (c.main == c.from) {
            EXPECT_EQ(f.pages.shown.size(), shownBefore);  // the page shown stays as it is
        }
    }
}

TEST(FrameNavigation, ObjectsOfAnotherBookOrGoneAreIgnored) {
    Fixture f;
    f.nav.SetMainPageNumber(1);
    engine::TAEHset other;
    ASSERT_TRUE(other.LoadEbookFile(book(5, -1)));
    f.nav.DoFollowLink(f.nav.Request(LinkRaiser::TextBox, other.GetPage(3), 7, 7));
    LinkRequest gone = f.nav.Request(LinkRaiser::TextBox, f.set.GetPage(3), 7, 7);
    // A request carries an object id, not a pointer, so swapping in an id the book lacks imitates
    // an object that vanished after the request was made.
    gone.object = engine::makeObjectId(0, 4000);
    f.nav.DoFollowLink(gone);
    f.nav.DoFollowLink(f.nav.Request(LinkRaiser::TextBox, nullptr));
    EXPECT_EQ(f.nav.MainPageNumber(), 1);
    EXPECT_TRUE(f.links.empty());
}

TEST(FrameNavigation, QueuedLinksOfAPageThatWasReplacedAreDropped) {
    Fixture f;
    f.nav.SetMainPageNumber(1);
    // Two start-up links of page 1: the first replaces the page, the second is stale.
    f.nav.FollowLink(f.nav.Request(LinkRaiser::TextBox, f.set.GetPage(2), 7, 7));
    f.nav.FollowLink(f.nav.Request(LinkRaiser::TextBox, f.set.GetPage(3), 7, 7));
    EXPECT_EQ(f.nav.Pending(), 2);
    EXPECT_EQ(f.nav.MainPageNumber(), 1);  // nothing followed inside the raising event
    QCoreApplication::processEvents();
    EXPECT_EQ(f.nav.Pending(), 0);
    EXPECT_EQ(f.nav.MainPageNumber(), 2);
    EXPECT_EQ(f.links.size(), 1u);

    // A request made before the book was cleared, or for another frame set, is dropped.
    LinkRequest beforeClear = f.nav.Request(LinkRaiser::TextBox, f.set.GetPage(3), 7, 7);
    LinkRequest otherSet = beforeClear;
    otherSet.frameSetId += 1000;
    // Tried while the book is still loaded, so the foreign frame set id is the only reason left
    // for dropping it.
    f.nav.DoFollowLink(otherSet);
    f.set.ClearObjects();
    f.nav.DoFollowLink(beforeClear);
    EXPECT_EQ(f.links.size(), 1u);
}

TEST(FrameNavigation, AFrameSetDestroyedWithLinksQueuedRunsNone) {
    auto f = std::make_unique<Fixture>();
    // The counter is shared with the handler because it has to outlive the fixture, which is
    // destroyed before the count is read.
    auto followed = std::make_shared<int>(0);
    f->nav.OnDoLink = [followed](const LinkRequest&, engine::TAEHoggetto*) { ++*followed; };
    f->nav.SetMainPageNumber(1);
    f->nav.FollowLink(f->nav.Request(LinkRaiser::TextBox, f->set.GetPage(2), 7, 7));
    f.reset();
    QCoreApplication::processEvents();  // under ASan: nothing touches the freed frame set
    EXPECT_EQ(*followed, 0);
}

TEST(FrameNavigation, SetMainPageNumber) {
    Fixture f;
    f.nav.SetMainPageNumber(2);
    const int changes = f.pageChanges;
    const int focused = f.pages.focused;
    f.nav.SetMainPageNumber(2);  // the same page only refocuses
    EXPECT_EQ(f.pageChanges, changes);
    EXPECT_EQ(f.pages.focused, focused + 1);
    EXPECT_EQ(f.pages.shown.back(), 2);

    f.nav.SetMainPageNumber(-1);
    EXPECT_EQ(f.pages.shown.back(), -1);
    // Going to no page counts as a page change like any other.
    EXPECT_EQ(f.pageChanges, changes + 1);
    EXPECT_EQ(f.nav.MainPageNumber(), -1);

    f.nav.SetMainPageNumber(50);  // missing: the new page's number
    EXPECT_EQ(f.nav.MainPageNumber(), 99);
    EXPECT_EQ(f.pageChanges, changes + 2);
}

TEST(FrameNavigation, AutoAdvanceIntervals) {
    struct Case {
        qint16 delay;
        int interval;
    };
    // The page's delay is in seconds and the timer's interval in milliseconds, so 5 becomes 5000.
    // Zero and negative delays give 100 instead.
    for (const Case c : {Case{0, 100}, Case{-3, 100}, Case{5, 5000}}) {
        SCOPED_TRACE(c.delay);
        // The delay is stored in page 4's record, so each case needs a book of its own.
        Fixture f(book(c.delay));
        f.nav.SetReadOnly(true);
        f.nav.SetActivePreview(true);
        f.nav.SetMainPageNumber(4);
        EXPECT_TRUE(f.timer.Active());
        EXPECT_EQ(f.timer.Interval(), c.interval);
    }
}

TEST(FrameNavigation, AutoAdvanceStartsOnlyReadOnlyWithActivePreview) {
    // Each pair leaves out one of the two conditions, showing that neither is enough alone.
    for (const auto& [readOnly, preview] : {std::pair{false, true}, std::pair{true, false}}) {
        Fixture f;
        f.nav.SetReadOnly(readOnly);
        f.nav.SetActivePreview(preview);
        f.nav.SetMainPageNumber(4);
        EXPECT_FALSE(f.timer.Active());
    }
}

TEST(FrameNavigation, AutoAdvanceStops) {
    enum class By { GoBack, PageChange, ReadOnly };
    for (const By by : {By::GoBack, By::PageChange, By::ReadOnly}) {
        Fixture f;
        f.nav.SetReadOnly(true);
        f.nav.SetActivePreview(true);
        f.nav.SetMainPageNumber(4);
        ASSERT_TRUE(f.timer.Active());
        switch (by) {
            case By::GoBack:
                // No link was followed, so the history is empty and page 4 stays the current page;
                // the timer stops all the same.
                f.nav.GoBack();
                break;
            case By::PageChange:
                f.nav.SetMainPageNumber(1);
                break;
            case By::ReadOnly:
                f.nav.SetReadOnly(false);
                break;
        }
        EXPECT_FALSE(f.timer.Active());
    }
}

TEST(FrameNavigation, AutoAdvanceHandsTheFollowOnObjectToOnDoLink) {
    Fixture f;
    f.nav.SetReadOnly(true);
    f.nav.SetActivePreview(true);
    f.nav.SetMainPageNumber(4);
    // Firing stops the timer and enters page 4 in the history at once, but the link itself is only
    // queued, hence the DispatchPending call before the handler's record is checked.
    f.timer.OnTimer();
    EXPECT_FALSE(f.timer.Active());
    EXPECT_EQ(f.nav.History(), (QList<qint32>{4}));
    f.nav.DispatchPending();
    // The frame set raised it: no jump of its own, the owner shows it.
    EXPECT_EQ(f.nav.MainPageNumber(), 4);
    ASSERT_EQ(f.links.size(), 1u);
    EXPECT_EQ(f.links[0], std::make_pair(LinkRaiser::FrameSet, engine::makeObjectId(0, 2)));

    // The follow-on field holds an object id, which is why the plain 2 of the default book arrives
    // as makeObjectId(0, 2). An id that matches no object never reaches the handler.
    Fixture nothing(book(5, engine::makeObjectId(0, 4000)));  // names nothing
    nothing.nav.SetReadOnly(true);
    nothing.nav.SetActivePreview(true);
    nothing.nav.SetMainPageNumber(4);
    nothing.timer.OnTimer();
    nothing.nav.DispatchPending();
    EXPECT_TRUE(nothing.links.empty());
}

// Link 5 carries the onclick text with Print and link 4 has none, so the count stays at 1 after
// the second. Printing does not use up the link: both reach OnDoLink.
TEST(FrameNavigation, OnclickPrintPrintsTheBox) {
    Fixture f;
    f.nav.SetMainPageNumber(1);
    f.followLink(5);
    EXPECT_EQ(f.pages.printed, 1);
    f.followLink(4);
    EXPECT_EQ(f.pages.printed, 1);
    EXPECT_EQ(f.links.size(), 2u);
}

TEST(FrameNavigation, AThrowingOnDoLinkIsSwallowed) {
    Fixture f;
    f.nav.SetMainPageNumber(1);
    f.nav.OnDoLink = [](const LinkRequest&, engine::TAEHoggetto*) { throw std::runtime_error("handler"); };
    EXPECT_NO_THROW(f.follow(2));
    // The jump stands although the handler threw.
    EXPECT_EQ(f.nav.MainPageNumber(), 2);
}

}  // namespace
}  // namespace render::frames
