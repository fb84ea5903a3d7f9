/*
 * Runs the clipboard object against the real QGuiApplication clipboard: what a copy puts there,
 * when it arrives, and what reads back. Writes go through Open, Put and Close or through the Copy
 * methods, while the reading methods look at the system clipboard and not at formats still being
 * gathered. The tests rely on that difference to see whether a hand-over has happened.
 */
#include "reader/render/clipboard/zd_clipboard.h"

#include "reader/engine/format/object_id.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace render {
namespace {

class ZdClipboardTest : public testing::Test {
protected:
    // The system clipboard outlives each test, so it is emptied here to keep one test's formats
    // out of the next.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    // The same object serves all the tests, so an opening left unclosed in one would still be open
    // in the next.
    TZdClipboard& clip = Clipboard();
};

TEST_F(ZdClipboardTest, TextCopyPutsObjectsRichTextAndPlainTextTogether) {
    clip.CopyText("objects-stream", "{\\rtf1 hi}", "hi", true);
    EXPECT_EQ(clip.Stream(ObjectsFormat), "objects-stream");
    EXPECT_EQ(clip.Stream(RichTextFormat), "{\\rtf1 hi}");
    EXPECT_EQ(clip.Stream(RichTextMimeType), "{\\rtf1 hi}");
    EXPECT_EQ(clip.Text(), "hi");
}

TEST_F(ZdClipboardTest, TextCopyWithoutRichCopyingPutsPlainTextOnly) {
    clip.CopyText("objects-stream", "{\\rtf1 old}", "old", true);
    // A copy replaces the whole clipboard content, so the rich forms of the first copy must vanish
    // although this one puts only plain text.
    clip.CopyText("objects-stream", "{\\rtf1 new}", "new", false);
    EXPECT_EQ(clip.Text(), "new");
    EXPECT_FALSE(clip.HasFormat(ObjectsFormat));
    EXPECT_FALSE(clip.HasFormat(RichTextFormat));
}

TEST_F(ZdClipboardTest, EmptyStreamPutsAZeroLengthBlock) {
    clip.Open();
    clip.PutStream(ObjectsFormat, QByteArray());
    clip.Close();
    // Presence and emptiness are checked apart because Stream also returns an empty array for an
    // absent format.
    EXPECT_TRUE(clip.HasFormat(ObjectsFormat));
    EXPECT_TRUE(clip.Stream(ObjectsFormat).isEmpty());
}

TEST_F(ZdClipboardTest, FormatsReachTheClipboardOnlyAtTheOutermostClose) {
    clip.CopyText("", "", "before", false);
    clip.Open();
    clip.Open();
    clip.PutStream(ZoneFormat, EncodeZoneClip({1, 2, 3, 4, 5}));
    // This inner Close only lowers the depth from 2 to 1, so the earlier text must still be on the
    // clipboard.
    clip.Close();
    EXPECT_EQ(clip.Text(), "before");
    EXPECT_FALSE(clip.HasFormat(ZoneFormat));
    clip.Close();
    EXPECT_TRUE(clip.HasFormat(ZoneFormat));
    EXPECT_FALSE(clip.IsOpen());
}

TEST_F(ZdClipboardTest, PuttingOutsideAnOpeningFailsAndChangesNothing) {
    clip.CopyText("", "", "kept", false);
    EXPECT_THROW(clip.PutStream(ZoneFormat, "x"), EClipboardError);
    EXPECT_THROW(clip.PutText("lost"), EClipboardError);
    EXPECT_EQ(clip.Text(), "kept");
    clip.Close();  // an unmatched close does nothing
    EXPECT_EQ(clip.Text(), "kept");
}

TEST_F(ZdClipboardTest, ZoneAndPictureReadBack) {
    clip.CopyZone({0x0A000001, 5, 6, 70, 80});
    EXPECT_EQ(clip.Stream(ZoneFormat).size(), ZoneClipSize);
    EXPECT_EQ(clip.PastedZone(), (ZoneClip{0x0A000001, 5, 6, 70, 80}));
    EXPECT_EQ(clip.PastedPicture(), std::nullopt);

    engine::SerializedObject picture;
    picture.index = 3;
    picture.kind = engine::kindNumber(engine::TOggettiHel::immagine);
    picture.content = "pixels";
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    clip.CopyPicture(picture, image);
    EXPECT_EQ(clip.PastedPicture(), picture);
    // The picture copy came in as a new set of formats, so the zone copied before it is gone.
    EXPECT_EQ(clip.PastedZone(), std::nullopt);
    const QImage pasted = QGuiApplication::clipboard()->image();
    EXPECT_EQ(pasted.size(), QSize(4, 3));
}

TEST_F(ZdClipboardTest, DamagedPrivateDataIsRefused) {
    clip.Open();
    // Both formats are present on the clipboard, so the nullopt results below come from the
    // decoders and not from a missing format.
    clip.PutStream(ZoneFormat, EncodeZoneClip({1, 2, 3, 4, 5}).left(19));
    clip.PutStream(PictureFormat, QByteArray::fromHex("0c00000005ffff"));
    clip.Close();
    EXPECT_EQ(clip.PastedZone(), std::nullopt);
    EXPECT_EQ(clip.PastedPicture(), std::nullopt);
}

}  // namespace
}  // namespace render
