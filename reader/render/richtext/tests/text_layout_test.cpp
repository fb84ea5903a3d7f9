/*
 * Checks line breaking, paragraph stacking, hit testing and caret movement against exact pixel
 * values. Stored markup is read into paragraphs through the fake context, laid out at a chosen
 * width and compared with tables of expected lines, tops or positions. The fixture's lay() does
 * these steps and keeps both the paragraphs and the layout, because the layout points into the
 * paragraphs. With a fixed width for each character, an expected number can be worked out by
 * counting characters.
 */
#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/richtext/text_layout.h"

#include <gtest/gtest.h>

namespace render {
namespace {

// The fake measures Times New Roman 12 (styles 0 and 1) as 7 pixels a character, ascent
// 12 and height 16.
class TextLayoutTest : public ::testing::Test {
protected:
    // Object 3 is 40 pixels wide and 30 high. In "x<$FF000003>y" it gives a used width of 7 + 40 +
    // 7 = 54.
    TextLayoutTest() { context.addObject(3, 40, 30); }

    // Replaces the paragraphs and the layout together, so a reference returned by an earlier call
    // is dead after the next one.
    TextLayout& lay(const QByteArray& stored, int width) {
        paragraphs = ReadText(stored, context);
        layout = std::make_unique<TextLayout>(paragraphs);
        layout->SetLayoutWidth(width);
        layout->LayoutAll();
        return *layout;
    }

    // Members are destroyed in reverse order, so the layout goes before the paragraphs it points
    // into.
    FakeMarkupContext context;
    ParagraphList paragraphs;
    std::unique_ptr<TextLayout> layout;
};

// One paragraph of markup, the width it is laid out in and the lines expected from it.
struct LineCase {
    const char* name;
    QByteArray stored;
    int width;
    std::vector<TAEHline> lines;  // firstChar, count, ascent, height, top, shift, left, usedWidth
};

TEST_F(TextLayoutTest, BreaksLinesAtTheLastBlankThatFits) {
    // A character fits only if at least one pixel stays free after it. "ab cd" needs 35 pixels: at
    // width 35 the "d" would leave 0, so the line breaks after the blank, while at 36 it leaves 1
    // and stays. A blank at the break belongs to the upper line and counts in usedWidth, as in
    // "aaa bbb " with 8 * 7 = 56.
    const LineCase cases[] = {
        {"two lines, blank stays at the end",
         "<Z S0 >aaa bbb ccc",
         60,
         {{0, 8, 12, 16, 0, 0, 0, 56}, {8, 3, 12, 16, 16, 0, 0, 21}}},
        {"a character leaving exactly 0 free does not fit",
         "<Z S0 >ab cd",
         35,
         {{0, 3, 12, 16, 0, 0, 0, 21}, {3, 2, 12, 16, 16, 0, 0, 14}}},
        {"one more pixel and it fits", "<Z S0 >ab cd", 36, {{0, 5, 12, 16, 0, 0, 0, 35}}},
        {"a word wider than the line overflows it", "<Z S0 >abcdefghij", 30, {{0, 10, 12, 16, 0, 0, 0, 70}}},
        {"overflowing word, then a break at the blank after it",
         "<Z S0 >abcdef gh",
         30,
         {{0, 7, 12, 16, 0, 0, 0, 49}, {7, 2, 12, 16, 16, 0, 0, 14}}},
        {"right aligned: shifted by what is left", "<Z S0 A1 >ab", 60, {{0, 2, 12, 16, 0, 46, 0, 14}}},
        {"centred: half of what is left, truncated", "<Z S0 A2 >ab", 61, {{0, 2, 12, 16, 0, 23, 0, 14}}},
        {"justified lays out as left", "<Z S0 A3 >ab", 61, {{0, 2, 12, 16, 0, 0, 0, 14}}},
        {"margins and first-line indent",
         "<Z S0 I7 l10 r5 >aaa bbb ccc",
         60,
         {{0, 4, 12, 16, 0, 0, 17, 28}, {4, 4, 12, 16, 16, 0, 10, 28}, {8, 3, 12, 16, 32, 0, 10, 21}}},
        {"a numbered paragraph ignores a negative indent",
         "<Z S0 N6 I-10 l20 >ab",
         100,
         {{0, 2, 12, 16, 0, 0, 20, 14}}},
        {"a fixed line height replaces every line's",
         "<Z S0 L30 >aaa bbb",
         40,
         {{0, 4, 12, 30, 0, 0, 0, 28}, {4, 3, 12, 30, 30, 0, 0, 21}}},
        {"an empty paragraph has one line of the font's height", "<Z S0 >", 50, {{0, 0, 0, 16, 0, 0, 0, 0}}},
        {"raised text raises the ascent by half its height", "<Z S0 >a<Y p2 >b", 100, {{0, 2, 20, 24, 0, 0, 0, 14}}},
        {"lowered text makes the line taller", "<Z S0 >a<Y p1 >b", 100, {{0, 2, 12, 24, 0, 0, 0, 14}}},
        {"an object sits on the baseline", "<Z S0 >x<$FF000003>y", 100, {{0, 3, 30, 34, 0, 0, 0, 54}}},
        {"a wide character alone on each line",
         "<Z S0 >ab",
         5,
         {{0, 1, 12, 16, 0, 0, 0, 7}, {1, 1, 12, 16, 16, 0, 0, 7}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout& text = lay(c.stored, c.width);
        ASSERT_EQ(text.Count(), 1);
        EXPECT_EQ(text.At(0).lines, c.lines);
    }
}

TEST_F(TextLayoutTest, NeededWidthFollowsTheWidestOverflow) {
    // Ten characters need 70 pixels and "short" needs 35, both more than the 30 given; the larger
    // need wins.
    TextLayout& text = lay("<Z S0 >abcdefghij<Z S0 >short", 30);
    EXPECT_EQ(text.NeededWidth(), 70);
    lay("<Z S0 >ab cd", 40);
    // Read through the member, because the second lay() destroyed the layout that text refers to.
    // Five characters take 35 of the 40 pixels, so nothing raises the needed width.
    EXPECT_EQ(layout->NeededWidth(), 40);
}

TEST_F(TextLayoutTest, ParagraphsStackWithTheirSpacing) {
    struct Case {
        QByteArray stored;
        int firstTop;
        int firstTextTop;
        int secondTop;
    };
    // Without space above, the first paragraph starts at 8. With t6 it starts at 6 and its text
    // another 6 lower, at 12. In the last case the second top is 6 + 6 + 16 + 4 = 32; its own t3
    // moves only its text, not its top.
    const Case cases[] = {
        {"<Z S0 >a<Z S0 >b", 8, 8, 24},
        {"<Z S0 t6 >a<Z S0 >b", 6, 12, 28},
        {"<Z S0 t6 b4 >a<Z S0 t3 >b", 6, 12, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.constData());
        TextLayout& text = lay(c.stored, 100);
        ASSERT_EQ(text.Count(), 2);
        EXPECT_EQ(text.At(0).top, c.firstTop);
        EXPECT_EQ(text.At(0).textTop(), c.firstTextTop);
        // bottom is the last pixel row of the paragraph, so the next one starts one below it.
        EXPECT_EQ(text.At(0).bottom, c.secondTop - 1);
        EXPECT_EQ(text.At(1).top, c.secondTop);
    }
}

TEST_F(TextLayoutTest, DamagedLengthsAreCutToSixteenBits) {
    TextLayout& text = lay("<Z S0 t2147483000 b2147483000 >a<Z S0 L-2147483000 I2147483000 >b", 100);
    ASSERT_EQ(text.Count(), 2);
    EXPECT_EQ(text.At(0).top, 32767);
    // The first top, the space above the text, one line of 16 and the space below, with each
    // length held at 32767.
    EXPECT_EQ(text.At(1).top, 32767 + 32767 + 16 + 32767);
    // The negative line height is cut to -32768, and only a positive one replaces the font's
    // height.
    EXPECT_EQ(text.At(1).lines[0].height, 16);
}

TEST_F(TextLayoutTest, CellBoxesMoveMarginsAndFirstTopByTheInset) {
    paragraphs = ReadText("<Z S1 l2 >aaa bbb", context);
    TextLayout text(paragraphs);
    // The inset has to be set before the lines are broken, so this test builds its own layout
    // instead of calling lay().
    text.SetCellInset(4, true);
    text.SetLayoutWidth(50);
    text.LayoutAll();
    EXPECT_EQ(text.At(0).top, 4);
    // Available 50 - 6 - 4 = 40: "aaa " fits, "bbb" goes on.
    ASSERT_EQ(text.At(0).lines.size(), 2u);
    EXPECT_EQ(text.At(0).lines[0].left, 6);
    EXPECT_EQ(text.At(0).lines[1].firstChar, 4);
}

TEST_F(TextLayoutTest, RelayoutMovesTheParagraphsBelow) {
    TextLayout& text = lay("<Z S0 >aaa<Z S0 >bbb<Z S0 >ccc", 100);
    const int thirdTop = text.At(2).top;
    // The text changes behind the layout's back; the lines stay as they were until Relayout. At
    // 100 pixels 14 characters fit, so the 19 characters break after the third blank into two
    // lines, one more than before.
    paragraphs[0]->text = "aaa aaa aaa aaa aaa";
    EXPECT_EQ(text.Relayout(0, 0), 16);
    EXPECT_EQ(text.At(1).top, 24 + 16);
    EXPECT_EQ(text.At(2).top, thirdTop + 16);
    EXPECT_EQ(text.Relayout(-5, 99), 0);  // the range is clamped to the paragraphs
}

TEST_F(TextLayoutTest, NumberingRestartsAfterAPlainParagraph) {
    TextLayout& text = lay("<Z S0 N6 >a<Z S0 N6 >b<Z S0 N6 >c<Z S0 >d<Z S0 N6 >e<Z S0 N6 >f", 100);
    text.NumberParagraphs();
    // The -1 stands for the plain paragraph, whose number is not checked because numbering does
    // not write it.
    const int expected[] = {1, 2, 3, -1, 1, 2};
    for (int i = 0; i < 6; ++i) {
        if (expected[i] > 0) {
            EXPECT_EQ(text.At(i).number, expected[i]) << i;
        }
    }
}

TEST_F(TextLayoutTest, PositionsUnderAPoint) {
    // Line 0 "aaa bbb " at y 8..23, line 1 "ccc" at 24..39; paragraph 2 is leading text.
    TextLayout& text = lay("<Z S0 >aaa bbb ccc", 60);
    struct Case {
        int x, y;
        int paragraph, line, ch;
    };
    const Case cases[] = {
        {0, 8, 0, 0, 0},  {6, 10, 0, 0, 0},    {7, 10, 0, 0, 1},   {30, 23, 0, 0, 4}, {59, 10, 0, 0, 7},
        {1, 24, 0, 1, 8}, {200, 30, 0, 1, 11}, {15, 39, 0, 1, 10}, {0, 40, -1, 0, 0}, {0, 7, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const TAEHposition pos = text.PositionAt(c.x, c.y, true);
        EXPECT_EQ(pos.paragraphIndex, c.paragraph);
        if (pos.valid()) {
            EXPECT_EQ(pos.lineIndex, c.line);
            EXPECT_EQ(pos.charIndex, c.ch);
            EXPECT_EQ(pos.left, (c.ch - (c.line ? 8 : 0)) * 7);
        }
    }
}

TEST_F(TextLayoutTest, LinkedTextIsFoundOnlyWhenAllParagraphsAreSearched) {
    TextLayout& text = lay("<Z S0 >main", 100);
    // The origin is looked at when a position is asked for, so it can change without a new layout.
    paragraphs[0]->origin = LeadingText;
    EXPECT_FALSE(text.PositionAt(3, 10, false).valid());
    EXPECT_TRUE(text.PositionAt(3, 10, true).valid());
}

TEST_F(TextLayoutTest, WordDelimiters) {
    // Lists each code of the four delimiter ranges, and the two quote marks above them.
    const QByteArray delimiters = QByteArray(" !\"'()*+,-./:;<=>?{|}~") + char(147) + char(148);
    for (char ch : delimiters) {
        EXPECT_TRUE(IsWordDelimiter(static_cast<quint8>(ch))) << int(static_cast<quint8>(ch));
    }
    // The neighbours of the ranges, such as # (35), & (38) and @ (64), and codes 146 and 149 on
    // either side of the quote marks, belong to words.
    for (char ch : QByteArray("aZ09#$%&@[\\]^_`") + char(146) + char(149) + char(233)) {
        EXPECT_FALSE(IsWordDelimiter(static_cast<quint8>(ch))) << int(static_cast<quint8>(ch));
    }
}

TEST_F(TextLayoutTest, CaretMovements) {
    // Paragraph 0 lines: "one two " (0..7), "three" (8..12); paragraph 1: "\x93q\x94 x.y".
    TextLayout& text = lay("<Z S0 >one two three<Z S0 >\x93q\x94 x.y", 70);
    struct Case {
        const char* name;
        int paragraph, ch;
        CaretMove move;
        int toParagraph, toChar, edge;
    };
    const Case cases[] = {
        {"left", 0, 5, CaretMove::CharLeft, 0, 4, 0},
        {"left over the paragraph start", 1, 0, CaretMove::CharLeft, 0, 13, 0},
        {"left at the text start", 0, 0, CaretMove::CharLeft, 0, 0, 1},
        {"right over the paragraph end", 0, 13, CaretMove::CharRight, 1, 0, 0},
        {"right at the text end", 1, 7, CaretMove::CharRight, 1, 7, 2},
        {"word right skips the blanks", 0, 0, CaretMove::WordRight, 0, 4, 0},
        {"word right from inside a word", 0, 5, CaretMove::WordRight, 0, 8, 0},
        {"word left to the word start", 0, 6, CaretMove::WordLeft, 0, 4, 0},
        {"word left over blanks", 0, 8, CaretMove::WordLeft, 0, 4, 0},
        {"quote marks 147 and 148 delimit words", 1, 1, CaretMove::WordRight, 1, 2, 0},
        {"a full stop delimits words", 1, 5, CaretMove::WordRight, 1, 6, 0},
        {"word left after quote mark", 1, 2, CaretMove::WordLeft, 1, 1, 0},
        {"line down keeps x", 0, 2, CaretMove::LineDown, 0, 10, 0},
        {"line down into the next paragraph", 0, 9, CaretMove::LineDown, 1, 1, 0},
        {"line up at the top", 0, 3, CaretMove::LineUp, 0, 3, 3},
        {"line down at the bottom", 1, 3, CaretMove::LineDown, 1, 3, 4},
        {"page down stops at the bottom", 0, 0, CaretMove::PageDown, 1, 0, 4},
        {"paragraph down", 0, 5, CaretMove::ParagraphDown, 1, 0, 0},
        {"paragraph up at the top", 0, 5, CaretMove::ParagraphUp, 0, 5, 3},
        {"home", 0, 10, CaretMove::LineStart, 0, 8, 0},
        {"end", 0, 2, CaretMove::LineEnd, 0, 8, 0},
        {"text start", 1, 4, CaretMove::TextStart, 0, 0, 0},
        {"text end", 0, 4, CaretMove::TextEnd, 1, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveResult result = text.Move(text.PositionOf(c.paragraph, c.ch), c.move);
        EXPECT_EQ(result.position.paragraphIndex, c.toParagraph);
        EXPECT_EQ(result.position.charIndex, c.toChar);
        EXPECT_EQ(result.edge, c.edge);
    }
}

TEST_F(TextLayoutTest, EndKeepsTheCaretOnItsLine) {
    TextLayout& text = lay("<Z S0 >one two three", 70);
    const MoveResult end = text.Move(text.PositionOf(0, 1), CaretMove::LineEnd);
    EXPECT_EQ(end.position.lineIndex, 0);
    EXPECT_EQ(end.position.left, 56);
    EXPECT_EQ(end.position.top, 8);
}

TEST_F(TextLayoutTest, WordUnderAPosition) {
    TextLayout& text = lay("<Z S0 >say \"hello\" now", 300);
    // Character 7 is inside hello; the quote marks at 4 and 10 stop the search, and the end is the
    // index after the last letter.
    const auto [start, end] = text.WordAt(text.PositionOf(0, 7));
    EXPECT_EQ(start.charIndex, 5);
    EXPECT_EQ(end.charIndex, 10);
}

}  // namespace
}  // namespace render
