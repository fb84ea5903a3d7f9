/*
 * Exercises the text blocks of name and value pairs and the stream form of a whole object. A block
 * is a little-endian int32 giving the size of a lead part, then the lead, then the pair text up to
 * the end. The block helper assembles those bytes by hand, so expected values do not depend on
 * setField, and sample supplies the object that the stream tests write, read back and damage.
 */
#include "reader/engine/format/field_block.h"
#include "reader/engine/format/serialized_object.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace engine {
namespace {

// The prefix counts the lead only; the text carries no length and simply runs to the end.
// block("abc", "") gives 03 00 00 00 followed by abc.
QByteArray block(const QByteArray& lead, const QByteArray& text) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(static_cast<qint32>(lead.size()), bytes.data());
    return bytes + lead + text;
}

TEST(FieldBlockTest, ParsesQuotedUnquotedAndRepeatedPairs) {
    // Each stretch covers one parsing rule: names come out in lower case, a value in one kind of
    // quote may hold the other kind, a word without an equals sign yields no pair, and the control
    // bytes around k are dropped from its name.
    const QByteArray text = "Name=\"a b\"\tsize=12\r\nalt='x \"y\"' flag= empty=\"\" Name=\"later\" junk \x01k\x01=v";
    const QList<FieldPair> pairs = parseFields(text);
    const QList<FieldPair> expected = {{"name", "a b"}, {"size", "12"},    {"alt", "x \"y\""}, {"flag", ""},
                                       {"empty", ""},   {"name", "later"}, {"k", "v"}};
    EXPECT_EQ(pairs, expected);
    // The lead holds something that looks like a name pair, so a lookup that started before the
    // text could be noticed.
    const QByteArray b = block("lead-with-name=\"no\"", text);
    // parseFields keeps both name pairs in order, while a lookup takes the last one and ignores
    // the case of the name asked for.
    EXPECT_EQ(getField(b, "NAME"), QByteArray("later"));
    EXPECT_EQ(getField(b, "missing"), std::nullopt);
    // This name is answered with the whole raw text instead of a single pair.
    EXPECT_EQ(getField(b, "allfields"), text);
    EXPECT_EQ(getField(block("", "x=\"unterminated"), "x"), QByteArray("unterminated"));
}

TEST(FieldBlockTest, SetFieldReplacesOneLineAndKeepsLineBreaksOfValues) {
    QByteArray b = setField({}, "Target", "page 1");
    EXPECT_EQ(b, block("", "target=\"page 1\""));
    b = setField(b, "other", "x");
    b = setField(b, "TARGET", "two\r\nlines");
    // CR LF separates pairs, so a CR or LF inside a value is stored as byte 2 or 3 and turned back
    // by getField. The replaced pair also keeps its place before the other one.
    EXPECT_EQ(fieldText(b), "target=\"two\x02\x03lines\"\r\nother=\"x\"");
    EXPECT_EQ(getField(b, "target"), QByteArray("two\r\nlines"));
    // The leading sub-block is kept as it was.
    const QByteArray withLead = setField(block("\x00\x01", "a=\"1\""), "b", "2");
    EXPECT_EQ(withLead, block("\x00\x01", "a=\"1\"\r\nb=\"2\""));
    // A malformed block is replaced, never read out of bounds.
    EXPECT_EQ(setField(QByteArray("\xFF\xFF\xFF\x7F", 4), "a", "1"), block("", "a=\"1\""));
}

TEST(FieldBlockTest, MalformedBlocksHaveNoText) {
    struct Case {
        QByteArray bytes;
        bool wellFormed;
    };
    // The malformed rows are a prefix of two bytes instead of four, a lead size of 5 with 3 bytes
    // present, and a size of -1. Literals are split before abc because a hex escape would swallow
    // those letters as further digits.
    const Case cases[] = {
        {block("", "a=1"), true},
        {block("abc", ""), true},
        {QByteArray("\x00\x00", 2), false},
        {QByteArray("\x05\x00\x00\x00"
                    "abc",
                    7),
         false},
        {QByteArray("\xFF\xFF\xFF\xFF"
                    "abc",
                    7),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWellFormedFieldBlock(c.bytes), c.wellFormed) << c.bytes.toHex().toStdString();
        if (!c.wellFormed) {
            EXPECT_EQ(fieldText(c.bytes), QByteArray());
            EXPECT_EQ(getField(c.bytes, "a"), std::nullopt);
        }
    }
}

SerializedObject sample() {
    SerializedObject o;
    o.index = 7;
    o.kind = 16;
    o.record.setInt32(0, 3);
    o.record.setShortString(28, 32, "Photo");
    o.fileName = "c:\\pics\\photo.jpg";
    o.content = "bytes";
    o.fieldBlock = block("", "name=\"p\"");
    return o;
}

TEST(SerializedObjectTest, WritesTheDocumentedLayoutAndReadsItBack) {
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    ASSERT_TRUE(writeSerializedObject(stream, sample()));
    const QByteArray bytes = stream.data();
    // Index, kind byte and record take 4 + 1 + 668 = 673 bytes. The file name adds its length and
    // 17 characters, so the content length sits at 673 + 21 = 694.
    const qint64 afterRecord = 4 + 1 + 668;
    EXPECT_EQ(bytes.size(), afterRecord + 4 + 17 + 4 + 4 + 5 + 4 + sample().fieldBlock.size());
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 7);
    EXPECT_EQ(bytes[4], 16);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + afterRecord + 4 + 17), 5) << "content length";
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + afterRecord + 4 + 17 + 4), 0) << "then int32 0";

    // Writing left the position at the end, where a read would find nothing.
    stream.seek(0);
    SerializedObject read;
    ASSERT_TRUE(readSerializedObject(stream, read));
    EXPECT_EQ(read, sample());
}

TEST(SerializedObjectTest, TruncatedOrOversizedStreamsFailWithEmptyBlocks) {
    QBuffer full;
    full.open(QIODevice::ReadWrite);
    writeSerializedObject(full, sample());
    const QByteArray bytes = full.data();
    const qint64 contentLengthAt = 4 + 1 + 668 + 4 + 17;
    QByteArray huge = bytes;
    qToLittleEndian<qint32>(0x7FFFFFF0, huge.data() + contentLengthAt);
    QByteArray negative = bytes;
    // Offset 673 holds the file name's length, so this copy fails before its content is reached.
    qToLittleEndian<qint32>(-2, negative.data() + 4 + 1 + 668);
    // The two cuts end inside the field block and inside the record.
    for (const QByteArray& damaged : {bytes.left(bytes.size() - 1), bytes.left(300), huge, negative}) {
        QByteArray copy = damaged;
        QBuffer stream(&copy);
        stream.open(QIODevice::ReadOnly);
        SerializedObject read;
        // Old content must be gone after a failed read, which an initially empty object could not
        // show.
        read.content = "stale";
        EXPECT_FALSE(readSerializedObject(stream, read));
        EXPECT_TRUE(read.content.isEmpty());
        EXPECT_TRUE(read.fieldBlock.isEmpty());
    }
}

}  // namespace
}  // namespace engine
