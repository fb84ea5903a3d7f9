/*
 * Pins the byte forms of the zone and picture clips and what their decoders refuse. The zone tests
 * compare against literal bytes, so a change to offsets or byte order fails even if encoder and
 * decoder change together. The picture tests only go through encode and decode, then damage the
 * encoded bytes or change the kind.
 */
#include "reader/render/clipboard/clip_formats.h"

#include "reader/engine/format/object_id.h"

#include <gtest/gtest.h>

namespace render {
namespace {

TEST(ZoneClip, IsTwentyLittleEndianBytes) {
    // A negative top shows that positions are signed: -2 is stored as fe ff. The link id
    // 0x05000003 comes out low byte first, as 03 00 00 05.
    const QByteArray bytes = EncodeZoneClip({0x05000003, 10, -2, 300, 40});
    const QByteArray expected = QByteArray::fromHex(
        "02000000"    // version
        "03000005"    // link object id
        "00000000"    // unused
        "0a00feff"    // left 10, top -2
        "2c012800");  // width 300, height 40
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(DecodeZoneClip(bytes), (ZoneClip{0x05000003, 10, -2, 300, 40}));
}

TEST(ZoneClip, RefusesDamagedBytes) {
    const QByteArray good = EncodeZoneClip({7, 1, 2, 3, 4});
    QByteArray version1 = good;
    version1[0] = 1;
    QByteArray negativeWidth = good;
    // Byte 17 is the high byte of the width, so 3 becomes 0x8003, which reads as -32765.
    negativeWidth[17] = char(0x80);
    QByteArray negativeHeight = good;
    // Byte 19 is the high byte of the height: 4 becomes 0xFF04, which reads as -252.
    negativeHeight[19] = char(0xFF);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},     {"short", good.left(19)},          {"long", good + '\0'},
        {"other version", version1}, {"negative width", negativeWidth}, {"negative height", negativeHeight},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeZoneClip(c.bytes), std::nullopt) << c.name;
    }
    QByteArray nonZeroUnused = good;
    nonZeroUnused[8] = 5;  // the third value is not read
    EXPECT_EQ(DecodeZoneClip(nonZeroUnused), (ZoneClip{7, 1, 2, 3, 4}));
}

engine::SerializedObject samplePicture() {
    engine::SerializedObject picture;
    picture.index = 12;
    picture.kind = engine::kindNumber(engine::TOggettiHel::immagine);
    picture.record.setShortString(5, 20, "logo");
    picture.fileName = "C:\\pics\\logo.gif";
    picture.content = "GIF89a...";
    picture.fieldBlock = "field";
    return picture;
}

TEST(PictureClip, RoundTripsOneImageObject) {
    const engine::SerializedObject picture = samplePicture();
    const std::optional<engine::SerializedObject> back = DecodePictureClip(EncodePictureClip(picture));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, picture);
}

TEST(PictureClip, RefusesTornTrailingOrForeignObjects) {
    const QByteArray good = EncodePictureClip(samplePicture());
    // Tries each proper prefix, the empty one included, so a cut inside any length or field must
    // be noticed.
    for (qsizetype n = 0; n < good.size(); ++n) {
        ASSERT_EQ(DecodePictureClip(good.left(n)), std::nullopt) << "cut at " << n;
    }
    EXPECT_EQ(DecodePictureClip(good + 'x'), std::nullopt);
    engine::SerializedObject text = samplePicture();
    // Only the kind differs from the accepted sample, so the refusal can come from nothing but the
    // kind check.
    text.kind = engine::kindNumber(engine::TOggettiHel::testoHtml);
    EXPECT_EQ(DecodePictureClip(EncodePictureClip(text)), std::nullopt);
}

}  // namespace
}  // namespace render
