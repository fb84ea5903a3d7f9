/*
 * Drives image controls by hand. Tests store a small picture in the set, embed a placement record
 * that names it, and let the shared fixture build and show the control. The control's timer is
 * then swapped for one that advances only when a test fires it, so frame order, delays and stop
 * conditions are checked without waiting. Clicks end in the spy frame set, which records the link.
 * A record changed after its control exists takes effect on the size once a new available width is
 * passed in.
 */
#include "reader/engine/picture/tests/gif_writer.h"
#include "reader/render/clipboard/zd_clipboard.h"
#include "reader/render/objects/image.h"
#include "reader/render/objects/tests/object_fixture.h"

#include <QTest>

namespace render::testing {
namespace {

using engine::testing::GifFrameSpec;

// Steps the animation by hand and records what the control asked of it.
class ManualTimer : public AnimationTimer {
public:
    // Only notes the delay; no time passes until a test calls Fire().
    void Start(int milliseconds) override {
        active = true;
        delays.push_back(milliseconds);
    }
    void Stop() override { active = false; }
    bool Active() const override { return active; }
    // Lets the running delay pass.
    bool Fire() {
        // False for a stopped timer is what ends a loop that fires until the animation is over.
        if (!active) {
            return false;
        }
        // Cleared before the callback, because OnTimeout may start the next delay and clearing
        // afterwards would wipe out that restart.
        active = false;
        OnTimeout();
        return true;
    }
    bool active = false;
    std::vector<int> delays;
};

// A frame that fills the 4 × 2 canvas: 8 bytes, all the same palette index. Index 1 shows as red
// and index 3 as blue. Delays are in hundredths of a second, so 5 means 50 ms.
GifFrameSpec solid(int colour, int delayCs) {
    return {QRect(0, 0, 4, 2), QByteArray(8, static_cast<char>(colour)), delayCs, 1, -1};
}

class ImageTest : public ObjectTest {
protected:
    // An image placement whose stored natural size is `natural` (the test pictures are 4 × 2).
    engine::TAEHoggetto* placement(qint32 image, int width, int height, QSize natural = QSize(4, 2)) {
        engine::TAEHoggetto* object = embed(16, 0);
        engine::TAEHobjectRecord& r = object->Record();
        r.setInt32(L::placement::Picture, image);
        r.setInt32(L::placement::SecondPicture, -1);
        r.setInt32(L::placement::LinkedPicture, -1);
        r.setInt16(L::placement::Width, static_cast<qint16>(width));
        r.setInt16(L::placement::Height, static_cast<qint16>(height));
        r.setInt16(L::placement::NaturalWidth, static_cast<qint16>(natural.width()));
        r.setInt16(L::placement::NaturalHeight, static_cast<qint16>(natural.height()));
        // A link of -1 means the slot yields no zone, so a test gets just the zones it sets
        // itself. Slots lie L::zone::Size bytes apart.
        for (int i = 0; i < L::zone::Count; ++i) {
            r.setInt32(L::placement::Zones + i * L::zone::Size + L::zone::Link, -1);
        }
        return object;
    }
    // Overwrites one slot and therefore has to come after placement(), which unlinks them all. The
    // offset is computed straight from `number`, which must stay below L::zone::Count.
    void zone(engine::TAEHoggetto* object, int number, qint32 link, QRect rect) {
        const int at = L::placement::Zones + number * L::zone::Size;
        engine::TAEHobjectRecord& r = object->Record();
        r.setInt32(at + L::zone::Link, link);
        r.setInt16(at + L::zone::Left, static_cast<qint16>(rect.x()));
        r.setInt16(at + L::zone::Top, static_cast<qint16>(rect.y()));
        r.setInt16(at + L::zone::Width, static_cast<qint16>(rect.width()));
        r.setInt16(at + L::zone::Height, static_cast<qint16>(rect.height()));
    }
    // `timer` receives a borrowed pointer, taken before the move empties the unique_ptr; the image
    // owns the timer from then on.
    TMyyImage* showImage(engine::TAEHoggetto* object, ManualTimer** timer) {
        auto* image = qobject_cast<TMyyImage*>(show(object));
        auto manual = std::make_unique<ManualTimer>();
        *timer = manual.get();
        // The image is already showing when the timer is swapped, and tests expect the first delay
        // on the new one, so setting a timer has to start it if the animation should be running.
        image->SetAnimationTimer(std::move(manual));
        return image;
    }
};

TEST_F(ImageTest, OneFrameDrawsStretchedAndStartsNoTimer) {
    const qint32 index = addImage(engine::testing::writeGif(4, 2, {solid(1, 10)}, -1));
    // A stored natural size of 0 × 0 cannot match the 4 × 2 picture, so the stored display size,
    // also 0 × 0, gives way to the picture's own.
    engine::TAEHoggetto* object = placement(index, 0, 0, QSize(0, 0));
    ManualTimer* timer = nullptr;
    TMyyImage* image = showImage(object, &timer);
    EXPECT_EQ(image->size(), QSize(4, 2));  // a new natural size becomes the display size
    object->Record().setInt16(L::placement::Width, 40);
    object->Record().setInt16(L::placement::Height, 20);
    image->SetAvailableWidth(0);
    EXPECT_EQ(image->size(), QSize(40, 20));
    EXPECT_FALSE(timer->active);
    EXPECT_TRUE(timer->delays.empty());
    const QImage shot = image->grab().toImage();
    // This corner lies far outside an unscaled 4 × 2 picture and is red only if the frame fills
    // the whole 40 × 20.
    EXPECT_EQ(shot.pixelColor(39, 19), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(ImageTest, FramesFollowTheirDelaysAndStopAtTheLoopCount) {
    // Delays 50 ms, 10 ms (plays as 100 ms) and 200 ms; two rounds.
    const qint32 index =
        addImage(engine::testing::writeGif(4, 2, {solid(1, 5), solid(2, 1), solid(3, 20)}, 2));
    ManualTimer* timer = nullptr;
    TMyyImage* image = showImage(placement(index, 8, 4), &timer);
    ASSERT_TRUE(timer->active);
    std::vector<int> frames;
    while (timer->Fire()) {
        frames.push_back(image->Animation().Frame());
        // Makes an animation that never ends fail the test instead of hanging it.
        ASSERT_LT(frames.size(), 20u);
    }
    // Frame 0 is already showing when the first delay starts, so the first tick reads 1. The sixth
    // tick ends the second showing of frame 2, finds no round left and stays there.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1, 2, 2}));  // the last tick ends the rounds
    // One entry for each frame shown: 3 frames × 2 rounds = 6. The final tick starts no seventh
    // delay.
    EXPECT_EQ(timer->delays, (std::vector<int>{50, 100, 200, 50, 100, 200}));
    EXPECT_TRUE(image->Animation().Finished());
    EXPECT_EQ(image->grab().toImage().pixelColor(1, 1), QColor(Qt::blue));  // the last frame stays
}

TEST_F(ImageTest, AnimationRunsOnlyWhileVisibleReadOnlyAndAnimated) {
    // A loop count of 0 repeats without end, so the timer cannot stop here by running out of
    // rounds.
    const qint32 index = addImage(engine::testing::writeGif(4, 2, {solid(1, 5), solid(2, 5)}, 0));
    ManualTimer* timer = nullptr;
    TMyyImage* image = showImage(placement(index, 8, 4), &timer);
    EXPECT_TRUE(timer->active);
    image->hide();
    EXPECT_FALSE(timer->active);
    image->show();
    EXPECT_TRUE(timer->active);
    image->SetReadOnly(false);
    EXPECT_FALSE(timer->active);
    // Back to read-only first, so that the animation switch is the one reason left for the timer
    // to stand still.
    image->SetReadOnly(true);
    image->SetAnimated(false);
    EXPECT_FALSE(timer->active);
}

TEST_F(ImageTest, AnUndecodablePictureDrawsNothing) {
    // Begins like a GIF, but nothing after the signature can be decoded.
    const qint32 index = addImage("GIF89a broken");
    ManualTimer* timer = nullptr;
    TMyyImage* image = showImage(placement(index, 30, 30), &timer);
    // The stored size stands even without a picture.
    EXPECT_EQ(image->size(), QSize(30, 30));
    EXPECT_FALSE(timer->active);
    image->grab();
}

TEST_F(ImageTest, ZonesFollowTheirLinks) {
    const qint32 index = addImage(engine::testing::writeGif(4, 2, {solid(1, 10)}, -1));
    auto target = set.NewObject(1);
    const qint32 linkIndex = set.RegisterObject(std::move(target), 1, -1);
    // Zones store an id that packs kind and index together, not a pointer.
    const qint32 linkId = engine::makeObjectId(1, linkIndex);
    engine::TAEHoggetto* object = placement(index, 100, 50);
    zone(object, 0, linkId, QRect(0, 0, 20, 20));
    zone(object, 1, -1, QRect(30, 0, 20, 20));           // no zone
    zone(object, 2, linkId, QRect(90, 40, 40, 40));      // clipped to the image
    zone(object, 3, linkId, QRect(200, 200, 10, 10));    // wholly outside
    ManualTimer* timer = nullptr;
    TMyyImage* image = showImage(object, &timer);
    QList<TMyyZona*> zones = image->Zones();
    ASSERT_EQ(zones.size(), 2);
    // Sorted by slot number so the checks don't depend on creation order: zones[0] is slot 0 and
    // zones[1] is slot 2.
    std::sort(zones.begin(), zones.end(), [](TMyyZona* a, TMyyZona* b) { return a->Number() < b->Number(); });
    // 90 + 40 passes the width of 100 and 40 + 40 passes the height of 50, which leaves 10 × 10.
    EXPECT_EQ(zones[1]->geometry(), QRect(90, 40, 10, 10));
    QTest::mouseClick(zones[0], Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(frameSet.links.size(), 1u);
    EXPECT_EQ(frameSet.links[0].control, zones[0]);
    EXPECT_EQ(frameSet.links[0].link, set.GetObject(1, linkIndex));

    // A selected zone copies itself in its private format.
    zones[1]->SetSelected(true);
    // The copy is asked of the image, and the selected zone decides what is copied.
    image->CopyToClipboard();
    const std::optional<ZoneClip> copied = Clipboard().PastedZone();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->linkId, linkId);
    // The clipped rectangle is copied, not the stored 40 × 40.
    EXPECT_EQ(QRect(copied->left, copied->top, copied->width, copied->height), QRect(90, 40, 10, 10));
}

TEST_F(ImageTest, AClickOnTheImageFollowsTheLinkAroundIt) {
    const qint32 index = addImage(engine::testing::writeGif(4, 2, {solid(1, 10)}, -1));
    auto target = set.NewObject(0);
    target->Record().setShortString(L::page::Title, L::page::TitleCapacity, "Next");
    // Registering hands the object over, so its title is set beforehand and the pointer is fetched
    // back by index. FakeBox then answers it as the link around any control.
    box.link = set.GetObject(0, set.RegisterObject(std::move(target), 0, -1));
    engine::TAEHoggetto* object = placement(index, 20, 20);
    object->Record().setShortString(L::placement::Title, L::placement::TitleCapacity, "logo");
    ManualTimer* timer = nullptr;
    TMyyImage* image = showImage(object, &timer);
    // The target's title and the placement's own are joined with a dash, and the pair is repeated
    // after the bar behind "Link to: ".
    EXPECT_EQ(image->toolTip(), "Next - logo|Link to: Next - logo");
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(frameSet.links.size(), 1u);
    EXPECT_EQ(frameSet.links[0].link, box.link);
}

}  // namespace
}  // namespace render::testing
