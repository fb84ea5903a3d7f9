/*
 * Fixes the bit layout of object ids, the byte layout of records and the meaning that a kind gives
 * to a record's fields. An id carries the kind in its top byte and the index in the low 24 bits.
 * Records are addressed by byte offset and start filled with 0xFF, so an int32 nobody set reads as
 * -1. The kind tests build on that: the same bytes can mean a free slot, a block or nothing,
 * depending on the kind passed beside the record.
 */
#include "reader/engine/format/kind_info.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/format/object_id.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ObjectIdTest, SplitsKindAndIndex) {
    struct Case {
        int kind;
        qint32 index;
        ObjectId expected;
    };
    // Kind 5 and index 3 give 5 << 24 | 3 = 0x05000003. In the last row bit 24 of the index is
    // dropped, so it cannot spill into the kind byte and turn 17 into another kind.
    const Case cases[] = {
        {5, 3, 0x05000003},
        {0, 0, 0},
        {24, 0xFFFFFF, 0x18FFFFFF},
        {17, 0x1000001, 0x11000001},  // the index keeps its low 24 bits only
    };
    for (const Case& c : cases) {
        const ObjectId id = makeObjectId(c.kind, c.index);
        EXPECT_EQ(id, c.expected) << c.kind << "/" << c.index;
        EXPECT_EQ(idKindByte(id), c.kind);
        EXPECT_EQ(idIndex(id), c.index & MaxObjectIndex);
    }
}

TEST(ObjectIdTest, OnlyKindsBelow25AndTwentyFourBitIndicesNameObjects) {
    EXPECT_TRUE(namesBookObject(5, 3));
    EXPECT_TRUE(namesBookObject(24, MaxObjectIndex));
    EXPECT_FALSE(namesBookObject(25, 0));
    EXPECT_FALSE(namesBookObject(26, 0));
    // Both out-of-range indices must be refused before an id is made, since masking would turn -1
    // into 0xFFFFFF and 0x1000000 into 0, which are valid indices of other objects.
    EXPECT_FALSE(namesBookObject(0, -1));
    EXPECT_FALSE(namesBookObject(0, qint64(MaxObjectIndex) + 1));
}

TEST(ObjectIdTest, ReferencesInsideATextResolveByKindByte) {
    struct Case {
        qint32 id;
        TextReference expected;
    };
    // Being a valid book kind is not enough inside a text: kind 8 passes the limit of 25 and still
    // resolves to nothing. The last two rows have top bytes 0xFF and 0x70, the latter one above
    // the 0x6F of local objects.
    const Case cases[] = {
        {makeObjectId(5, 3), TextReference::BookObject},
        {makeObjectId(7, 0), TextReference::BookObject},
        {makeObjectId(8, 0), TextReference::Nothing},
        {makeLocalObjectId(2), TextReference::LocalObject},
        {-1, TextReference::Nothing},
        {0x70000000, TextReference::Nothing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyTextReference(c.id), c.expected) << std::hex << c.id;
    }
    EXPECT_EQ(makeLocalObjectId(2), 0x6F000002);
    EXPECT_EQ(idIndex(makeLocalObjectId(2)), 2);
}

TEST(ObjectIdTest, KindNamesFollowTheirValues) {
    EXPECT_STREQ(kindName(kindNumber(TOggettiHel::testoHtml)), "testoHtml");
    EXPECT_STREQ(kindName(5), "immagine");
    EXPECT_STREQ(kindName(8), "tabellaHtml");
    EXPECT_STREQ(kindName(9), "mappaFrame");
    EXPECT_STREQ(kindName(10), "speclink");
    EXPECT_STREQ(kindName(kindNumber(TOggettiHel::stileParagrafo)), "stileParagrafo");
    EXPECT_STREQ(kindName(26), "testoHtmlRtf");
    // An unknown number gives an empty string and not a null pointer, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(kindName(27), "");
}

TEST(RecordTest, ShortStringsAreClippedToCapacityAndRecordEnd) {
    TAEHobjectRecord record;
    EXPECT_EQ(record.int32At(0), -1) << "a fresh record reads as 0xFF";
    // A short string is a length byte followed by its characters. With capacity 4 the length byte
    // at 5 becomes 4 and "Chap" fills bytes 6 to 9; the wider capacity used for reading changes
    // nothing, because the stored length decides.
    record.setShortString(5, 4, "Chapter");
    EXPECT_EQ(record.byteAt(5), 4);
    EXPECT_EQ(record.shortString(5, 71), "Chap");
    // A stored length above the capacity is cut to the capacity when read.
    record.setByte(5, 200);
    EXPECT_EQ(record.shortString(5, 3).size(), 3);
    // Near the end of the record the string never reads past it.
    record.setByte(665, 250);
    // The length byte is at 665 and the record ends at 667, which leaves two characters whatever
    // length is stored.
    EXPECT_EQ(record.shortString(665, 255).size(), 2);
    // Fields outside the record read 0 and are not written.
    record.setInt32(666, 7);
    // An int32 here would need bytes 666 to 669, two of them outside the record.
    EXPECT_EQ(record.int32At(666), 0);
}

TEST(RecordTest, IntegersAreLittleEndianAndSigned) {
    TAEHobjectRecord record;
    record.setInt32(81, 0x01020304);
    EXPECT_EQ(record.byteAt(81), 0x04);
    EXPECT_EQ(record.byteAt(84), 0x01);
    // -2 is stored as FE FF, so the high byte lands at 222.
    record.setInt16(221, -2);
    EXPECT_EQ(record.int16At(221), -2);
    EXPECT_EQ(record.byteAt(222), 0xFF);
}

TEST(KindInfoTest, FreeSlotsFollowTheKindsMarker) {
    struct Case {
        int kind;
        quint8 subtype;
        bool free;
    };
    // The marker differs by kind: 3 frees kinds 0 and 5, 5 frees 1 and 3, 1 frees 7 and 9, and 0
    // frees 8 and 17. The last four rows give a kind a value that frees others and expect it to
    // stay in use.
    const Case cases[] = {{0, 3, true},  {0, 0, false}, {1, 5, true},   {3, 5, true},  {5, 3, true},
                          {7, 1, true},  {8, 0, true},  {9, 1, true},   {17, 0, true}, {17, 1, false},
                          {2, 5, false}, {6, 3, false}, {14, 0, false}, {25, 0, false}};
    for (const Case& c : cases) {
        TAEHobjectRecord record;
        record.setByte(layout::common::Subtype, c.subtype);
        EXPECT_EQ(isFreeSlot(c.kind, record), c.free) << "kind " << c.kind << " subtype " << int(c.subtype);
    }
    // Kind 4 is marked by its name instead of its subtype, and only a name that is exactly one
    // dash counts.
    TAEHobjectRecord keyword;
    keyword.setShortString(layout::keyword::Name, layout::keyword::NameCapacity, "-");
    EXPECT_TRUE(isFreeSlot(4, keyword));
    keyword.setShortString(layout::keyword::Name, layout::keyword::NameCapacity, "-x");
    EXPECT_FALSE(isFreeSlot(4, keyword));
}

TEST(KindInfoTest, BlocksReadTheirKindsFieldsAndNegativeMeansNone) {
    TAEHobjectRecord page;
    page.setInt32(layout::common::ContentPosition, 100);
    page.setInt32(layout::page::ContentLength, 20);
    page.setInt32(layout::page::FieldPosition, 120);
    // The position stays valid on purpose, so the negative length alone has to make the block
    // absent.
    page.setInt32(layout::page::FieldLength, -1);
    EXPECT_EQ(contentBlock(0, page).position, 100);
    EXPECT_EQ(contentBlock(0, page).length, 20);
    EXPECT_FALSE(fieldBlock(0, page).present());

    TAEHobjectRecord table;
    table.setInt32(layout::common::ContentPosition, 8);
    // A table's content length is an int16, unlike the int32 of pages and multimedia.
    table.setInt16(layout::table::ContentLength, 16);
    table.setInt32(layout::table::HasContent, 0);
    EXPECT_EQ(contentBlock(8, table).length, 0) << "no content while the int32 at 81 is 0";
    table.setInt32(layout::table::HasContent, 1);
    EXPECT_EQ(contentBlock(8, table).length, 16);

    TAEHobjectRecord media;
    media.setInt32(layout::common::ContentPosition, -1);
    media.setInt32(layout::multimedia::ContentLength, 4);
    EXPECT_EQ(contentBlock(24, media).position, 0) << "a multimedia content at -1 is taken as 0";

    // The page record still holds position 100 and length 20, so the answer must come from the
    // kind.
    EXPECT_FALSE(contentBlock(17, page).present()) << "styles have no content";
}

}  // namespace
}  // namespace engine
