/*
 * Checks that floating frames which show pages holding further frames come to an end, and that
 * link icons register, paint and react by sub-kind. The fixture builds a chain of pages and
 * installs a maker that creates the next frame inside the current one, so showing the first frame
 * sets off the whole nesting. A counter of maker calls tells how deep it went.
 */
#include "reader/render/objects/floating.h"
#include "reader/render/objects/icons.h"

#include <QTest>
#include "reader/render/objects/tests/object_fixture.h"

namespace render::testing {
namespace {

// Pages 0..count-1, each holding one independent frame showing `shows[page]`; the nested
// frame set made for a page shows that page's own independent frame again.
class FloatingTest : public ObjectTest {
protected:
    // Page 0 is the fixture's own text; the later pages are new objects registered in order, so
    // the position in the list is the page number.
    void book(const std::vector<qint32>& shows) {
        for (size_t page = 0; page < shows.size(); ++page) {
            engine::TAEHtesto* pageText = text;
            if (page > 0) {
                auto made = set.NewObject(0);
                // The raw pointer is taken before the move; the set then owns the page and keeps
                // it alive.
                pageText = static_cast<engine::TAEHtesto*>(made.get());
                set.RegisterObject(std::move(made), 0, -1);
            }
            auto frame = set.NewObject(20);
            frame->Record().setByte(L::common::Subtype, 18);
            frame->Record().setInt32(L::input::Page, shows[page]);
            frame->Record().setInt16(L::input::Width, 50);
            frame->Record().setInt16(L::input::Height, 40);
            frame->Record().setByte(L::input::SizeInPercent, 0);
            frame->Record().setByte(L::input::AutoJump, 0);
            frame->ContainingText = pageText;
            // Kept before the text takes ownership, so the maker can find the frame of a page by
            // number.
            frames_.push_back(frame.get());
            pageText->AddEmbeddedObject(std::move(frame), 1);
        }
        SetFloatingFrameMaker([this](TMyyFloating& frame, qint32 page, bool) -> QWidget* {
            // Counts in the fixture's member; the local of the same name in the loop above is out
            // of scope here.
            ++made;
            auto* nested = new QWidget(&frame);
            // A page outside the book gives an empty widget, which ends the chain there.
            if (page >= 0 && page < static_cast<qint32>(frames_.size())) {
                CreateObjectVisual(*frames_[static_cast<size_t>(page)], nested, &frameSet);
            }
            return nested;
        });
    }
    // The maker captures this fixture, so it must not stay registered after the test.
    void TearDown() override { SetFloatingFrameMaker({}); }

    std::vector<engine::TAEHoggetto*> frames_;
    int made = 0;
};

// The frame keeps its stored size and still registers with the page, but the maker is never
// called.
TEST_F(FloatingTest, APageShowingItselfEndsAtAnEmptyFrame) {
    book({0});
    auto* frame = qobject_cast<TMyyFloating*>(show(frames_[0]));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(50, 40));
    EXPECT_EQ(frame->Nested(), nullptr);
    EXPECT_EQ(made, 0);
    ASSERT_EQ(box.floating.size(), 1u);
}

TEST_F(FloatingTest, PagesShowingEachOtherStopAtTheFirstRepeat) {
    book({1, 2, 0});  // 0 shows 1, which shows 2, which would show 0 again
    show(frames_[0]);
    // The frames on pages 0 and 1 each make one nested set; the frame on page 2 would return to
    // page 0 and makes none.
    EXPECT_EQ(made, 2);
}

// No page repeats and the chain of twelve is longer than the limit, so only the nesting limit can
// stop it.
TEST_F(FloatingTest, NestingEndsAfterEightFrames) {
    std::vector<qint32> chain;
    for (qint32 page = 0; page < 12; ++page) {
        chain.push_back(page + 1);
    }
    book(chain);
    show(frames_[0]);
    EXPECT_EQ(made, TMyyFloating::MaxNesting);
}

TEST_F(FloatingTest, IconsChosenByKindRegisterWithThePage) {
    engine::TAEHoggetto* startup = embed(11, 13);
    engine::TAEHoggetto* anchor = embed(11, 14);
    engine::TAEHoggetto* plain = embed(11, 5);
    engine::TAEHoggetto* wide = embed(11, 27);
    show(startup);
    auto* anchorIcon = qobject_cast<TMyyBelPanel*>(show(anchor));
    auto* plainIcon = qobject_cast<TMyyBelPanel*>(show(plain));
    EXPECT_EQ(show(wide)->width(), 90);
    EXPECT_EQ(box.startupLinks.size(), 1u);
    EXPECT_EQ(box.anchors.size(), 1u);
    EXPECT_TRUE(plainIcon->Choice().name.isEmpty());
    // The anchor has registered above although it does not paint; the two do not depend on each
    // other.
    EXPECT_FALSE(anchorIcon->Paints());  // read-only, anchors hidden
    QTest::mouseClick(anchorIcon, Qt::LeftButton, {}, QPoint(5, 5));  // an anchor leads to itself
    ASSERT_EQ(frameSet.links.size(), 1u);
    EXPECT_EQ(frameSet.links[0].link, anchor);
    QTest::mouseClick(plainIcon, Qt::LeftButton, {}, QPoint(5, 5));
    // The plain icon has no link to follow, so the count stays at the anchor's one request.
    EXPECT_EQ(frameSet.links.size(), 1u);
    frameSet.anchors = true;
    // The same control now paints, so the setting is read from the frame set when asked and not
    // stored at creation.
    EXPECT_TRUE(anchorIcon->Paints());
    EXPECT_FALSE(IconImage("ancora").isNull());
    EXPECT_EQ(IconImage("ancora").size(), QSize(18, 18));
}

// The cases sit on the edges of the accepted ranges, 5, 10 to 15 and 21 to 28, and just outside
// them.
TEST_F(FloatingTest, OnlyLinksThatShowOnAPageGetAControl) {
    struct Case {
        int subkind;
        bool control;
    };
    const Case cases[] = {{0, false}, {4, false}, {5, true},   {9, false},  {10, true}, {15, true},
                          {16, false}, {20, false}, {21, true}, {28, true}, {29, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subkind);
        TMyyVisual* control = CreateObjectVisual(*embed(11, c.subkind), &box, &frameSet);
        EXPECT_EQ(control != nullptr, c.control);
        // Each control is removed before the next case; deleting null does nothing for sub-kinds
        // without one.
        delete control;
    }
}

}  // namespace
}  // namespace render::testing
