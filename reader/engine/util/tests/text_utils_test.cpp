/*
 * Covers the byte, colour, style and stream helpers with small tables of inputs and expected
 * results. Many cases sit on a limit: the last position a scan may reach, a byte above 127, a
 * colour wider than 24 bits, or a length prefix larger than its stream. Text outside ASCII is
 * written as single escaped bytes, since these functions work on bytes and not on characters.
 */
#include "reader/engine/util/hex_colour.h"
#include "reader/engine/util/text_utils.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(UrlEncodeTest, KeepsSafeCharactersAndEscapesTheRest) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a b", "a+b"},
        {"&", "%26"},
        {"AZaz09!$'()*-.@_", "AZaz09!$'()*-.@_"},
        {"\x01\xE9~/", "%01%e9%7e%2f"},
        {"q=1&r=2", "q%3d1%26r%3d2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlEncode(c.text), QByteArray(c.expected)) << c.text;
    }
}

TEST(IsPlausibleEmailTest, NeedsAtSignDotsAndLength) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"a@b.cd", false},    // six characters, only dot at 4
        {"ab@cd.ef", true},   // eight characters, at sign at 3, dot at 6
        {"a@b.cde", false},   // only dot at 4
        {"a@b.c.de", true},   // two dots
        {"a@bc.de", true},    // dot at 5
        {"@abc.def", false},  // at sign at 1
        {"abcdefg", false},   // no at sign
        {"ab@cdefg", false},  // no dot
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPlausibleEmail(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
}

TEST(ColourTextTest, ConvertsBetweenRrggbbAndColourValues) {
    EXPECT_EQ(HtmlColorToColor("FF0000"), 255u);
    // The text puts red first while the value holds it in the lowest byte: ff, 80, 00 become
    // 0x0080FF.
    EXPECT_EQ(HtmlColorToColor("ff8000"), 0x0080FFu);
    EXPECT_EQ(HtmlColorToColor("0000FF"), 0xFF0000u);
    EXPECT_EQ(ColorToHtmlColor(255), "FF0000");
    EXPECT_EQ(ColorToHtmlColor(0x3C2B1A), "1A2B3C");
    EXPECT_EQ(ColorToHtmlColor(HtmlColorToColor("1A2B3C")), "1A2B3C");
    EXPECT_EQ(ColorToQColor(0x0080FF), QColor(255, 128, 0));
    EXPECT_EQ(QColorToColor(QColor(255, 128, 0)), 0x0080FFu);
}

TEST(ColourTextTest, TaggedValuesSplitIntoTagAndTwentyFourBits) {
    struct Case {
        const char* text;
        quint8 tag;
        quint32 value;
    };
    // The first two digits are the tag and the rest the value. An invalid digit counts as 0, so
    // "zz" gives tag 0, and "12" has no digits left for a value.
    const Case cases[] = {
        {"$05000003", 5, 3}, {"11ABcdEF", 0x11, 0xABCDEF}, {"zz000001", 0, 1}, {"12", 0x12, 0}, {"$ff000002>", 0xFF, 2},
    };
    for (const Case& c : cases) {
        const TaggedValue parsed = ParseHexColor(c.text);
        EXPECT_EQ(parsed.tag, c.tag) << c.text;
        EXPECT_EQ(parsed.value, c.value) << c.text;
    }
    QByteArray mark("$00000000>");
    // 0x1000002 is wider than 24 bits; its top digit is dropped and 000002 is written, with "$"
    // and ">" left in place.
    FormatHexColor(mark, 0x6F, 0x1000002);
    EXPECT_EQ(mark, "$6f000002>");
    QByteArray bare("xy");
    // The two-byte buffer has to grow to eight digits, and no "$" is added when the text did not
    // begin with one.
    FormatHexColor(bare, 0xFF, 0xA);
    EXPECT_EQ(bare, "ff00000a");
    EXPECT_EQ(HexDigits(0xABC, 2), "bc");
    EXPECT_EQ(HexDigitValue('g'), 0);
    EXPECT_EQ(HexDigitChar(16), '0');
}

TEST(FontStyleBitsTest, OnlyTheLowFourBitsCount) {
    EXPECT_EQ(FontStyleBits(0xF3), 3);
    // The high half F0 comes from the second argument and the low half 5 from the first.
    EXPECT_EQ(MergeFontStyleBits(0x05, 0xF2), 0xF5);
    // 0x11 ^ 0x23 is 0x32, of which the low four bits leave 2.
    EXPECT_EQ(FontStyleDifference(0x11, 0x23), 2);
    EXPECT_EQ(StyleDescription(StyleBold | StyleItalic), "Italico Grassetto ");
    EXPECT_EQ(StyleDescription(StyleUnderline), "");
}

TEST(TextScanningTest, FindsAndParsesWithinLimits) {
    EXPECT_EQ(FindChar("abc", 'c'), 2);
    EXPECT_EQ(FindChar("abc", 'x'), -1);
    EXPECT_EQ(FindCharN("abcdef", 'e', 4), -1);
    EXPECT_EQ(FindCharN("abcdef", 'd', 4), 3);
    // The limit of 3 applies to where a match starts: position 2 is allowed even though the
    // pattern ends beyond it.
    EXPECT_EQ(FindTextN("xx<Z S0 >", "<Z", 3), 2);
    EXPECT_EQ(FindTextN("xxx<Z", "<Z", 3), -1);
    EXPECT_EQ(CompareBytes("abc", "abd", 3), -1);
    EXPECT_EQ(CompareBytes("abd", "abc", 3), 1);
    // The third bytes differ, but a count of 2 never reaches them.
    EXPECT_EQ(CompareBytes("ab\xF0", "ab\x10", 2), 0);
    EXPECT_EQ(CompareBytes("\xF0", "\x10", 1), 1) << "bytes compare unsigned";
    EXPECT_EQ(ParseSignedN("-123x", 4), -123);
    EXPECT_EQ(ParseSignedN("4567", 2), 45);
    // The count exceeds the text, so parsing has to stop at the terminating zero.
    EXPECT_EQ(ParseSignedN("12", 8), 12);
}

TEST(TextFiltersTest, ReplaceUnsafeCharacters) {
    EXPECT_EQ(BlankUnsafeChars("a<b>=c\x01\xE9!"), QByteArray("a b  c \xE9!"));
    EXPECT_EQ(UnderscoreUnsafeChars("my book<1>?.aeh\x7F"), "my_book_1__.aeh_");
    EXPECT_EQ(UnderscoresToSpaces("a_b_"), "a b ");
    EXPECT_EQ(SlashesToBackslashes("a/b/c"), "a\\b\\c");
    EXPECT_FALSE(IsFontMissing(QStringLiteral("No Such Font")));
}

// Builds a stream's content: a four-byte little-endian length, then the given bytes, which need
// not match that length.
QByteArray lengthPrefixed(qint32 length, const QByteArray& rest) {
    QByteArray bytes(4, 0);
    qToLittleEndian(length, bytes.data());
    return bytes + rest;
}

TEST(StreamTest, PreviewSkipsTheLeadingBlockAndStopsAt400Bytes) {
    struct Case {
        QByteArray content;
        QByteArray expected;
    };
    // The first case skips "abc" and cuts 500 bytes to 400. A negative length, one beyond the end
    // and a stream too short for the prefix all give an empty preview.
    const Case cases[] = {
        {lengthPrefixed(3, "abc" + QByteArray(500, 'x')), QByteArray(400, 'x')},
        {lengthPrefixed(0, "name=\"v\""), "name=\"v\""},
        {lengthPrefixed(-1, "abc"), ""},
        {lengthPrefixed(0x7FFFFFFF, "abc"), ""},
        {"ab", ""},
    };
    for (const Case& c : cases) {
        // QBuffer needs a modifiable array, and the case itself is const.
        QByteArray bytes = c.content;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        EXPECT_EQ(ReadStreamPreview(stream), c.expected);
        // The preview has moved the read position, so this also shows that StreamToString starts
        // again from the beginning.
        EXPECT_EQ(StreamToString(stream), c.content);
    }
}

}  // namespace
}  // namespace engine
