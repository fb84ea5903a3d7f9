/*
 * Checks picture loading against GIF and JPEG bytes made in memory by writeGif and writeJpeg. The
 * GIF tests compare composed frames pixel by pixel, then damage sound files by cutting them or
 * patching size fields at known byte offsets. Several tests reuse one picture object, so they also
 * show that a failed load leaves nothing of the picture loaded before.
 */
#include "reader/engine/picture/picture.h"
#include "reader/engine/picture/tests/gif_writer.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using engine::testing::GifFrameSpec;
using engine::testing::writeGif;
using engine::testing::writeJpeg;

const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Clear = qRgba(0, 0, 0, 0);

QByteArray filled(int count, char index) {
    return QByteArray(count, index);
}

// Four frames over a 4 x 4 canvas: kept, restored to the previous, cleared to the
// background, and one with no disposal given.
QByteArray animation() {
    // Indices run row by row, so second[0] is canvas pixel (1, 1) of the frame placed there, and
    // the other three pixels are green.
    QByteArray second = filled(4, 2);
    second[0] = 0;  // transparent: the red below shows through
    return writeGif(4, 4,
                    {
                        {QRect(0, 0, 4, 4), filled(16, 1), 10, 1, -1},
                        {QRect(1, 1, 2, 2), second, 20, 3, 0},
                        {QRect(0, 0, 2, 2), filled(4, 3), 30, 2, -1},
                        {QRect(3, 3, 1, 1), filled(1, 2), 0, 0, -1},
                    },
                    3);
}

TEST(GifPicture, EveryFrameWithDelayDisposalAndLoopCount) {
    TAEHpicture picture;
    ASSERT_TRUE(picture.LoadFromData(animation()));
    EXPECT_EQ(picture.PictureFormat(), TAEHpicture::Format::Gif);
    EXPECT_EQ(picture.Width(), 4);
    EXPECT_EQ(picture.LoopCount(), 3);
    const QList<PictureFrame>& frames = picture.Frames();
    ASSERT_EQ(frames.size(), 4);
    // The file holds hundredths of a second and the frames give milliseconds: 10 becomes 100.
    const int delays[] = {100, 200, 300, 0};
    const int disposals[] = {1, 3, 2, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].delayMs, delays[i]);
        EXPECT_EQ(frames[i].disposal, disposals[i]);
    }
    EXPECT_EQ(frames[1].rect, QRect(1, 1, 2, 2));
    EXPECT_EQ(frames[1].transparentIndex, 0);
    // Palette entry 0 is black; a frame without a transparent index has an invalid colour instead.
    EXPECT_EQ(frames[1].transparentColour, QColor(0, 0, 0));
    EXPECT_FALSE(frames[0].transparentColour.isValid());

    struct Pixel {
        int frame, x, y;
        QRgb colour;
    };
    // Frame 1 shows red at (1, 1) through its transparent pixel. Frame 2 has red again at (2, 2),
    // since the green square was undone before it was drawn. Frame 3 is clear at (0, 0) and (1,
    // 1), where the blue square was wiped, and keeps red elsewhere except for its own green
    // corner.
    const Pixel pixels[] = {
        {0, 0, 0, Red}, {0, 3, 3, Red},   {1, 1, 1, Red},   {1, 2, 2, Green}, {1, 0, 0, Red},   {2, 1, 1, Blue},
        {2, 2, 2, Red}, {3, 0, 0, Clear}, {3, 1, 1, Clear}, {3, 2, 2, Red},   {3, 3, 3, Green},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(::testing::Message() << "frame " << p.frame << " at " << p.x << "," << p.y);
        EXPECT_EQ(frames[p.frame].image.pixel(p.x, p.y), p.colour);
    }
    // Opaque although frame 1 has a transparent index and frame 3 has clear pixels; the next test
    // shows that a transparent index in the first frame does count.
    EXPECT_TRUE(picture.IsOpaque());
}

TEST(GifPicture, TransparentFirstFrameIsNotOpaqueAndNoLoopBlockReadsMinusOne) {
    TAEHpicture picture;
    // The pixels use index 1 while index 2 is the transparent one, so the expected answer follows
    // from the declared index and not from a pixel that is really transparent.
    ASSERT_TRUE(picture.LoadFromData(writeGif(2, 2, {{QRect(0, 0, 2, 2), filled(4, 1), 0, 0, 2}}, -1)));
    EXPECT_FALSE(picture.IsOpaque());
    EXPECT_EQ(picture.LoopCount(), -1);
    EXPECT_EQ(picture.Frames().size(), 1);
}

TEST(GifPicture, DamagedDataKeepsTheWholeFramesOrFails) {
    const QByteArray whole = animation();
    TAEHpicture picture;
    // The signature and screen descriptor take 13 bytes and the palette 12, so 20 bytes end inside
    // the palette, before the first frame.
    EXPECT_FALSE(picture.LoadFromData(whole.left(20)));
    EXPECT_TRUE(picture.IsEmpty());
    // Cut inside the last frame: the frames before it remain.
    ASSERT_TRUE(picture.LoadFromData(whole.left(whole.size() - 6)));
    EXPECT_EQ(picture.Frames().size(), 3);
    QByteArray huge = whole;
    // Bytes 6 and 7 hold the canvas width, low byte first, right after the six-byte signature.
    huge[6] = '\xFF';
    huge[7] = '\x7F';  // 32767 pixels wide
    EXPECT_FALSE(picture.LoadFromData(huge));
}

TEST(GifPicture, AFrameLargerThanItsDataCanHoldIsRefusedBeforeItIsRead) {
    // A small canvas whose frame claims 14000 x 14000 pixels: the file cannot encode
    // that many, so the frame is damage (and nothing of that size is allocated).
    const QByteArray sound = writeGif(6, 6, {{QRect(0, 0, 6, 6), QByteArray(36, 1), 0, 0, -1}}, -1);
    // The search starts after the 13 bytes of signature and screen descriptor. The palette holds
    // only 0 and 255 and the control block has no comma byte, so the first comma is the image
    // separator.
    const qsizetype descriptor = sound.indexOf(',', 13);
    ASSERT_GT(descriptor, 0);
    TAEHpicture picture;
    ASSERT_TRUE(picture.LoadFromData(sound));
    for (const int side : {14000, 2000}) {
        QByteArray claimed = sound;
        // Counted from the separator, the frame's width is at 5 and its height at 7, low byte
        // first: 14000 is 0x36B0, stored as B0 36.
        for (const int at : {5, 7}) {
            claimed[descriptor + at] = char(side & 0xFF);
            claimed[descriptor + at + 1] = char(side >> 8);
        }
        EXPECT_FALSE(picture.LoadFromData(claimed)) << side;
        EXPECT_TRUE(picture.IsEmpty());
    }
}

TEST(JpegPicture, DecodesAndRefusesDamage) {
    const QByteArray jpeg = writeJpeg(16, 8, 200, 40, 40);
    TAEHpicture picture;
    ASSERT_TRUE(picture.LoadFromData(jpeg));
    EXPECT_EQ(picture.PictureFormat(), TAEHpicture::Format::Jpeg);
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(picture.Height(), 8);
    const QColor centre = picture.Image().pixelColor(8, 4);
    // JPEG is lossy, so the colour is compared with a tolerance.
    EXPECT_NEAR(centre.red(), 200, 6);
    EXPECT_NEAR(centre.green(), 40, 6);
    EXPECT_TRUE(picture.IsOpaque());
    EXPECT_FALSE(picture.LoadFromData(jpeg.left(40)));
    EXPECT_TRUE(picture.IsEmpty());
}

TEST(Picture, FilesAndMetafiles) {
    TAEHpicture picture;
    // An empty name is a success that leaves an empty picture, and this one counts as opaque,
    // unlike the one after the refused metafile below.
    EXPECT_TRUE(picture.SetImageNameL(QString()));
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_TRUE(picture.IsOpaque());
    EXPECT_FALSE(picture.SetImageNameL("/no/such/picture.gif"));
    // The name is kept even though loading failed.
    EXPECT_EQ(picture.ImageNameL(), "/no/such/picture.gif");
    EXPECT_FALSE(picture.LoadFromData("not a metafile decoder", "drawing.WMF"));
    EXPECT_FALSE(picture.IsOpaque());
}

}  // namespace
}  // namespace engine
