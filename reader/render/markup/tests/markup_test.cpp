#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/markup/formatted_text.h"
#include "reader/render/markup/para_attributes.h"
#include "reader/render/markup/paragraph.h"

#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace render {
namespace {

// Style 0 and 1: Times New Roman 12, black, link colour 0xFF0000 (blue), link size -1,
// link style 4. Style 2: Arial 10. Objects: 3 a picture (40 × 30), 5 a table of two
// cells, 6 a table of one cell.
class MarkupTest : public ::testing::Test {
protected:
    MarkupTest() {
        StyleObject arial;
        arial.index = 2;
        arial.fontName = "Arial";
        arial.fontSize = 10;
        context.addStyle(arial);
        context.addObject(3, 40, 30);
        table = &context.addTable(5, 2, 1);
        context.addTable(6, 1, 1);
    }

    QByteArray roundTrip(const QByteArray& stored) {
        const ParagraphList paragraphs = ReadText(stored, context);
        return WriteTextToBytes(paragraphs);
    }

    FakeMarkupContext context;
    MarkupCellGrid* table = nullptr;
};

TEST_F(MarkupTest, WritingWhatWasReadGivesTheStoredBytesBack) {
    const QByteArray cases[] = {
        "<Z S0 >",
        "<Z S0 >plain text",
        "<Z S0 cFF0000 F\"Arial\" s14 y3 p2 P1 A2 N6 M2 L30 I-10 l20 r5 t6 b4 C00FF00 S16 Y5 >all of them",
        "<Z S2 A1 l-3 >two letters",
        "<Z S0 F\"A Font Name Longer Than Twenty\" >long name",
        "<Z S0 >a &amp; b &lt;c&gt; d",
        "<Z S0 >caf\xe9 \x80 \xff",
        "<Z S0 >ab<Y s14 y1 >cd<Y >ef",
        "<Z S0 ><Y c0000FF F\"Courier New\" s9 y6 p1 >x",
        "<Z S0 cFF0000 ><Y c000000 >a run back at the style's colour",
        "<Z S0 >see <$02000003>this<%> and <$6F000001>that<%>.",
        "<Z S0 ><$02000003>ab<$01000004>cd<%>e",
        "<Z S0 ><$02000001>to the end<%>",
        "<Z S0 ><$02000003>a<Y s20 >b<%>c",
        "<Z S0 >pic <$FF000003> end",
        "<Z S0 ><$02000003><$FF000003><%>",
        "<Z S0 ><$FF000005><Z S1 >cell one<T><Z S1 >cell <Y y1 >two<T>after",
        "<Z S0 ><$FF000005><@>no cells",
        "<Z S0 ><$FF000005><T><Z S1 >second only<T>",
        // Text after the cells, longer than what came before the cells' first opener.
        "<Z S0 ><$FF000005><Z S1 >a<T><Z S1 >b<T>a paragraph going on well after its table",
        "<Z S0 ><$FF000005><Z S1 ><$FF000006><Z S0 >inner<T><T><Z S1 >y<T>",
        "<Z S0 >one<Z S2 A1 >two<Z S0 >",
    };
    for (const QByteArray& stored : cases) {
        EXPECT_EQ(roundTrip(stored), stored);
    }
    EXPECT_EQ(context.truncatedErrors + context.truncatedInformations, 0);
}

// Openers and run tags that recur in a text are read once and then taken as they were:
// each paragraph of a text read twice over must come out as the paragraph read alone.
TEST_F(MarkupTest, TagsThatRecurInATextReadAsTheyDidAlone) {
    const QByteArray paragraphs[] = {
        "<Z S0 >a<Y s14 y1 >b<Y >c",
        "<Z S2 >a<Y s14 y1 >b<Y >c",                // the same tags over another style
        "<Z S2 A1 l20 t6 >d<Y s14 >e<$02000003>f<Y y1 >g<%>h",
        "<Z S0 cFF0000 >i<Y s14 y1 >j",             // a paragraph font of its own
        "<Z S2 >k<Y F\"Courier\" s9 >l<Y F\"Arial\" >m",
        "<Z S0 >n<Y s14 ><Y y1 >o",                  // two tags at one place
        "<Z S2 S16 Y5 ><$02000003>p<Y s14 >q<%>r",   // a link size of its own
        "<Z S0 >s<Y s14>t u>v",                      // a letter's value running past the ">"
        "<Z S0 s9 >v<Y p1 >w<Y p2 >x",
    };
    QByteArray once;
    for (const QByteArray& p : paragraphs) {
        once += p;
    }
    const ParagraphList twice = ReadText(once + once, context);
    const size_t n = std::size(paragraphs);
    ASSERT_EQ(twice.size(), 2 * n);
    for (size_t i = 0; i < twice.size(); ++i) {
        SCOPED_TRACE(paragraphs[i % n].toStdString());
        const ParagraphList alone = ReadText(paragraphs[i % n], context);
        ASSERT_EQ(alone.size(), 1u);
        const TAEHparag& expected = *alone[0];
        const TAEHparag& got = *twice[i];
        EXPECT_EQ(got.text, expected.text);
        EXPECT_TRUE(got.style == expected.style);
        EXPECT_TRUE(got.style.FontStyle() == expected.style.FontStyle());
        EXPECT_EQ(got.defaultLineHeight, expected.defaultLineHeight);
        ASSERT_EQ(got.runStyles.size(), expected.runStyles.size());
        for (size_t r = 0; r < got.runStyles.size(); ++r) {
            EXPECT_TRUE(got.runStyles[r] == expected.runStyles[r]) << "run style " << r;
        }
        for (int c = 0; c <= got.length(); ++c) {
            EXPECT_EQ(got.record(c), expected.record(c)) << "character " << c;
        }
        QByteArray gotBytes;
        QByteArray expectedBytes;
        got.WriteMarkup(gotBytes, false);
        expected.WriteMarkup(expectedBytes, false);
        EXPECT_EQ(gotBytes, expectedBytes);
    }
}

TEST_F(MarkupTest, ReadingNormalisesWhatTheWriterWouldNotWrite) {
    struct Case {
        QByteArray stored;
        QByteArray written;
    };
    const Case cases[] = {
        {"<Z S0 s12 >", "<Z S0 >"},       // equal to the style object
        {"<Z S1 A2 P1 >", "<Z S1 A2 >"},  // P comes before A
        {"<Z S0 >a\r\nb", "<Z S0 >ab"},   // line breaks are no characters
        {"<Z S99 >x", "<Z S0 >x"},        // no such style
        {"<Z S0 >&eacute;&#65;&quot;",
         "<Z S0 >\xe9"
         "A\""},  // references
        {"<Z S0 >a<D any>skip<d>b<Fx>f<f><R>r<r>c", "<Z S0 >abc"},
        {"<Z S0 >a<B>b<%x>c<Tx>d", "<Z S0 >abcd"},           // unknown tags
        {"<Z S0 >a<$05000001>b<$FF000063>c", "<Z S0 >abc"},  // other kinds, missing object
        {"<Z S0 >a<$0200000G>b<$02000001c", "<Z S0 >ab"},    // malformed marks
        // A byte next to the digits' and letters' ranges, or one that folds onto them, at
        // each place of the eight: no mark.
        {"<Z S0 >a<$/2000001>b<$0:000001>c<$02@00001>d<$020`0001>e", "<Z S0 >abcde"},
        {"<Z S0 >a<$0200G001>b<$02000g01>c<$020000\x10"
         "1>d<$0200000\xb1>e", "<Z S0 >abcde"},
        {"<Z S0 ><$ff000003>", "<Z S0 ><$FF000003>"},
        {"<Z S0 ><$02aBcDeF>x<$6F00009f>y", "<Z S0 ><$02ABCDEF>x<$6F00009F>y<%>"},
        {"<Z S0 ><$02000001>open", "<Z S0 ><$02000001>open<%>"},
        {"<Z S0 s1x A2 >", "<Z S0 A2 >"},                // digits are checked
        {"<Z S0 s-- cGG0000 c0 y1 >", "<Z S0 >"},        // c0 is not six digits; y then not at its place
        {"<Z S0 s000000000014xA2 >", "<Z S0 s14 A2 >"},  // 12 characters, no blank
        {"<Z S0 s-10000000 >", "<Z S0 >"},               // the value that means absent
        {"<Z S0 s2147483648 A2 >", "<Z S0 A2 >"},        // beyond 32 bits is no number
        {"<Z S0 s- A2 >", "<Z S0 A2 >"},                 // a sign alone is no number
        {"<Z S0 ><Y i1 g1 >x", "<Z S0 ><Y y3 >x"},
        {"<Z S2 >x<Y y1 ><Y s14 >y", "<Z S2 >x<Y s14 y1 >y"},  // two tags, one run
        {"<Z S0 >a<T><Z S0 >b", "<Z S0 >a"},                   // "<T>" ends a text
        {QByteArray("<Z S0 >a\0<Z S0 >b", 17), "<Z S0 >a"},
        {"<Z x >junk<Z S0 >ok", "<Z S0 >ok"},  // an opener without style gives no paragraph
        {"<Z S0 >a<Dno closer<Z S0 >b", "<Z S0 >a"},
        {"text before <Z S0 >x", "<Z S0 >x"},
        {"<Z S0 >trailing run<Y s20 >", "<Z S0 >trailing run"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundTrip(c.stored), c.written) << c.stored.constData();
    }
    EXPECT_EQ(context.truncatedErrors + context.truncatedInformations, 0);
}

TEST_F(MarkupTest, ValuesCutOffByTheEndOfTheTextAreReportedOnce) {
    struct Case {
        QByteArray stored;
        QByteArray written;
        int errors;
        int informations;
    };
    const Case cases[] = {
        {"<Z S0 s14", "<Z S0 >", 1, 0},
        {"<Z S0 A2 N", "<Z S0 A2 >", 1, 0},
        {"<Z S0 F\"Arial", "<Z S0 >", 0, 1},
        {"<Z S0 >x<Y s9", "<Z S0 >x", 1, 0},
    };
    for (const Case& c : cases) {
        context.truncatedErrors = context.truncatedInformations = 0;
        EXPECT_EQ(roundTrip(c.stored), c.written) << c.stored.constData();
        EXPECT_EQ(context.truncatedErrors, c.errors) << c.stored.constData();
        EXPECT_EQ(context.truncatedInformations, c.informations) << c.stored.constData();
    }
}

// Without a context of its own, a cut-off value shows the error box and a cut-off font
// name the information box.
TEST(MarkupBoxesTest, ACutOffValueShowsTruncatedLine) {
    struct BoxContext : FakeMarkupContext {
        void reportTruncatedLine(bool asError) override { MarkupContext::reportTruncatedLine(asError); }
    } context;
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error).expect(platform::dialogs::Kind::Information);
    EXPECT_EQ(WriteTextToBytes(ReadText("<Z S0 s14", context)), "<Z S0 >");
    EXPECT_EQ(WriteTextToBytes(ReadText("<Z S0 F\"Ar", context)), "<Z S0 >");
    ASSERT_EQ(dialogs.seen().size(), 2u);
    EXPECT_EQ(dialogs.seen()[0].text, "Truncated line!");
    EXPECT_EQ(dialogs.seen()[1].text, "Truncated line!");
}

TEST_F(MarkupTest, FillsCharacterRecordsRunsLinksAndObjects) {
    // Times New Roman 12 on the fixed measurer: 7 wide, ascent 12, descent 4.
    const ParagraphList ps = ReadText("<Z S0 >a<$02000007>bcde<%>f<Y s20 p2 >g<Y p1 >h<$FF000003>i", context);
    ASSERT_EQ(ps.size(), 1u);
    const TAEHparag& p = *ps[0];
    EXPECT_EQ(p.text, "abcdefgh i");
    EXPECT_EQ(p.defaultLineHeight, 16);
    std::vector<qint32> links;
    for (int k = 0; k <= p.length(); ++k) {
        links.push_back(p.record(k).link);
    }
    EXPECT_EQ(links, (std::vector<qint32>{-1, 0x02000007, 0x02000007, 0x02000007, 0x02000007, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(p.record(0), (TAEHcharRec{7, 16, 12, -1, -1, -1}));
    // Links measure with the link style (underline): same metrics on this measurer.
    EXPECT_EQ(p.record(1).width, 7);
    // Raised, 20 points: height 20 + 6, ascent 20 + 26 / 2.
    EXPECT_EQ(p.record(6), (TAEHcharRec{12, 26, 33, 0, -1, -1}));
    // Lowered: a tag after a character starts from the paragraph font again (12 points),
    // and the height grows by half.
    EXPECT_EQ(p.record(7), (TAEHcharRec{7, 24, 12, 1, -1, -1}));
    EXPECT_EQ(p.record(8), (TAEHcharRec{40, 30, 30, -1, 0, -1}));
    ASSERT_EQ(p.objects.size(), 1u);
    EXPECT_EQ(p.objects[0]->controlIndex(), 3);
    ASSERT_EQ(p.runStyles.size(), 2u);
    EXPECT_EQ(p.runStyles[0].GetSize(), 20);
    EXPECT_EQ(p.runStyles[1].GetSize(), 12);
    EXPECT_EQ(p.runStyles[1].GetVertPosition(), 1);
}

// Widths that depend on the character before and on the font size, so that a width
// measured after the wrong character or in the wrong font shows.
class PairMeasurer : public TextMeasurer {
public:
    FontMetrics metrics(const FontSpec&) const override { return {10, 3, 13}; }
    int textWidth(const FontSpec&, QStringView text) const override { return static_cast<int>(text.size()); }
    int charWidth(const FontSpec& font, QChar prev, QChar ch) const override {
        return font.pointSize * 100 + (prev.isNull() ? 0 : prev.unicode() % 50) + ch.unicode() % 13;
    }
};

TEST(MarkupMeasuringTest, EachCharacterIsMeasuredAfterTheOneBeforeItInItsFont) {
    const PairMeasurer measurer;
    FakeMarkupContext context(&measurer);
    // A run longer than one measuring batch, a line break that is dropped, references,
    // a run tag and a link (both start measuring afresh), and a character after them.
    const QByteArray longRun = QByteArray("abcdefghijklmnopqrstuvwxyz").repeated(12);
    const QByteArray stored = "<Z S0 >" + longRun + "x\ny&amp;z&lt;\xe9<Y s20 >qr<$02000007>st<%>u";
    const ParagraphList ps = ReadText(stored, context);
    ASSERT_EQ(ps.size(), 1u);
    const TAEHparag& p = *ps[0];
    const QByteArray expectedText = longRun + "xy&z<\xe9qrstu";
    ASSERT_EQ(p.text, expectedText);
    // Where measuring starts afresh (no character before), and the point size from there.
    const qsizetype tag = longRun.size() + 6;
    struct Restart {
        qsizetype at;
        int size;
    };
    const Restart restarts[] = {{0, 12}, {tag, 20}, {tag + 2, 20}, {tag + 4, 20}};
    int size = 12;
    QChar prev;
    for (qsizetype i = 0; i < p.text.size(); ++i) {
        for (const Restart& r : restarts) {
            if (r.at == i) {
                prev = QChar();
                size = r.size;
            }
        }
        const QChar ch = i == tag - 1 ? QChar(0xE9) : QChar(p.text[i]);
        EXPECT_EQ(p.charWidth(static_cast<int>(i)), measurer.charWidth(FontSpec{"", size, 0}, prev, ch)) << "at " << i;
        prev = ch;
    }
}

// Widths that tell the font apart: its name, size and style bits.
class FontNamingMeasurer : public TextMeasurer {
public:
    FontMetrics metrics(const FontSpec&) const override { return {10, 3, 13}; }
    int textWidth(const FontSpec&, QStringView text) const override { return static_cast<int>(text.size()); }
    int charWidth(const FontSpec& font, QChar, QChar) const override { return width(font); }
    static int width(const FontSpec& font) {
        return static_cast<int>(font.name.size()) * 10000 + font.pointSize * 100 + font.style;
    }
};

TEST(MarkupMeasuringTest, EachCharacterMeasuresInTheFontItsParagraphRunOrLinkNames) {
    const FontNamingMeasurer measurer;
    FakeMarkupContext context(&measurer);
    StyleObject arial;
    arial.index = 2;
    arial.fontName = "Arial";
    arial.fontSize = 10;
    context.addStyle(arial);
    // Style 0 is Times New Roman 12; links are underlined (style bit 4) unless the
    // opener says otherwise.
    const QByteArray stored =
        "<Z S2 >a<Y F\"Courier\" >b<Y s14 >c<$02000003>d<%><Y y1 >e"
        "<Z S0 >f<$02000003>F<Y F\"Arial\" s9 >G<%>"
        "<Z S0 F\"Arial\" >g<Y y2 >\xe9"
        "<Z S2 S16 Y0 ><$02000003>h<%>i"
        "<Z S2 S0 ><$02000003>j<Y s14 >k<%>";
    struct Expected {
        char ch;
        FontSpec font;
    };
    const Expected expected[] = {
        {'a', {"Arial", 10, 0}},
        {'b', {"Courier", 10, 0}},
        {'c', {"Arial", 14, 0}},  // a tag after a character starts from the paragraph font
        {'d', {"Arial", 14, 4}},
        {'e', {"Arial", 10, 1}},
        {'f', {"Times New Roman", 12, 0}},
        {'F', {"Times New Roman", 12, 4}},
        {'G', {"Arial", 9, 4}},  // a run tag inside a link: the link font of the new run font
        {'g', {"Arial", 12, 0}},
        {'\xe9', {"Arial", 12, 2}},
        {'h', {"Arial", 16, 0}},
        {'i', {"Arial", 10, 0}},
        // A link size of 0 is no size of its own: the link takes the text's, as painted.
        {'j', {"Arial", 10, 4}},
        {'k', {"Arial", 14, 4}},
    };
    const ParagraphList ps = ReadText(stored, context);
    QByteArray text;
    std::vector<int> widths;
    for (const auto& p : ps) {
        text += p->text;
        for (int i = 0; i < p->length(); ++i) {
            widths.push_back(p->charWidth(i));
        }
    }
    ASSERT_EQ(text.size(), static_cast<qsizetype>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(text[static_cast<qsizetype>(i)], expected[i].ch) << i;
        EXPECT_EQ(widths[i], FontNamingMeasurer::width(expected[i].font)) << "at '" << expected[i].ch << "'";
    }
}

// A paragraph holds one record per run; what holds for a character is found through the
// run around it. Cutting a run in two (a split inside it) or keeping one character's
// width measured again must leave every other character as it was.
std::vector<TAEHcharRec> recordsOf(const TAEHparag& p) {
    std::vector<TAEHcharRec> records;
    for (int k = 0; k <= p.length(); ++k) {
        records.push_back(p.record(k));
    }
    return records;
}

TEST(MarkupRunsTest, SplittingAParagraphAnywhereKeepsEachCharacterAsItWas) {
    const PairMeasurer measurer;
    FakeMarkupContext context(&measurer);
    context.addObject(3, 40, 30);
    const QByteArray stored = "<Z S0 >ab<$02000007>cdef<%>g<Y s20 >hi<$FF000003>jk";
    const int length = ReadText(stored, context)[0]->length();
    for (int at = 0; at <= length; ++at) {
        SCOPED_TRACE(at);
        ParagraphList ps = ReadText(stored, context);
        TAEHparag& head = *ps[0];
        const std::vector<TAEHcharRec> before = recordsOf(head);
        const std::unique_ptr<TAEHparag> tail = SplitParagraph(head, at);
        ASSERT_EQ(head.length(), at);
        ASSERT_EQ(tail->length(), length - at);
        for (int k = 0; k < at; ++k) {
            EXPECT_EQ(head.record(k), before[size_t(k)]) << k;
        }
        // The head's end holds the link in force where it was cut, without a run or object.
        const TAEHcharRec end = head.record(at);
        EXPECT_EQ(end.link, before[size_t(at)].link);
        EXPECT_EQ(end.runStyle, -1);
        EXPECT_EQ(end.object, -1);
        for (int k = 0; k < tail->length(); ++k) {
            const TAEHcharRec t = tail->record(k);
            const TAEHcharRec& b = before[size_t(at + k)];
            EXPECT_EQ(t.width, b.width) << k;
            EXPECT_EQ(t.link, b.link) << k;
            EXPECT_EQ(t.height, b.height) << k;
            EXPECT_EQ(t.object >= 0, b.object >= 0) << k;
        }
        // The tail opens in the font in force before the cut.
        TAEHFontStyle font;
        FontAtCharacter(*tail, 0, font);
        TAEHFontStyle expected;
        FontAtCharacter(*ReadText(stored, context)[0], at, expected);
        EXPECT_EQ(font.GetSize(), expected.GetSize());
    }
}

TEST(MarkupRunsTest, AWidthMeasuredAgainChangesThatCharacterOnly) {
    const PairMeasurer measurer;
    FakeMarkupContext context(&measurer);
    const QByteArray stored = "<Z S0 >abc<$02000007>def<%>gh";
    const int length = ReadText(stored, context)[0]->length();
    for (int i = 0; i < length; ++i) {
        ParagraphList ps = ReadText(stored, context);
        TAEHparag& p = *ps[0];
        std::vector<TAEHcharRec> expected = recordsOf(p);
        p.setCharWidth(i, 1);
        expected[size_t(i)].width = 1;
        EXPECT_EQ(recordsOf(p), expected) << i;
        // Cut after it, the widths still hold on both sides.
        const std::unique_ptr<TAEHparag> tail = SplitParagraph(p, i + 1);
        EXPECT_EQ(p.charWidth(i), 1);
        for (int k = 0; k < tail->length(); ++k) {
            EXPECT_EQ(tail->charWidth(k), expected[size_t(i + 1 + k)].width) << i << " " << k;
        }
    }
}

TEST_F(MarkupTest, TwoRunTagsWithoutACharacterBetweenMakeOneRun) {
    const ParagraphList ps = ReadText("<Z S2 >x<Y y1 ><Y s14 >y", context);
    ASSERT_EQ(ps.size(), 1u);
    const TAEHparag& p = *ps[0];
    ASSERT_EQ(p.runStyles.size(), 1u);
    EXPECT_EQ(p.runStyleAt(1), 0);
    EXPECT_EQ(p.runStyles[0].GetStyle(), 1);
    EXPECT_EQ(p.runStyles[0].GetSize(), 14);
}

// Plain characters are scanned many at a time; a character that ends a run must be found
// wherever it falls, and bytes above 127 or just above the control characters must not
// end one.
TEST_F(MarkupTest, RunsEndAtTheirFirstTagReferenceOrDroppedCharacterWhereverItFalls) {
    struct Case {
        QByteArray stored;  // what stands between the two fillers
        QByteArray kept;    // what the paragraph's text holds for it
        bool runTag;        // a font run starts after the first filler
    };
    const Case cases[] = {
        {"\n", "", false},       {"\x1f", "", false},     {"\t", "", false},       {"&amp;", "&", false},
        {"&lt;", "<", false},    {"<Y s14 >", "", true},  {" ", " ", false},       {"\x7f", "\x7f", false},
        {"\x80", "\x80", false}, {"\x9f", "\x9f", false}, {"\xff", "\xff", false}, {"\xbc", "\xbc", false},
        {"\xa6", "\xa6", false}, {"!", "!", false},
    };
    // Stops are looked for among 16 and 64 bytes at a time: every place in such a group,
    // and groups that end just before, at and after the text's end.
    const QByteArray letters = QByteArray("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").repeated(2);
    for (const Case& c : cases) {
        for (int before = 0; before <= 70; ++before) {
            for (int after : {0, 1, 15, 16, 17, 63, 64, 65}) {
                const QByteArray head = letters.left(before);
                const QByteArray tail = letters.right(after);
                const QByteArray stored = "<Z S0 >" + head + c.stored + tail;
                SCOPED_TRACE(stored.toPercentEncoding().toStdString());
                const ParagraphList ps = ReadText(stored, context);
                ASSERT_EQ(ps.size(), 1u);
                const TAEHparag& p = *ps[0];
                EXPECT_EQ(p.text, head + c.kept + tail);
                for (int k = 0; k < p.length(); ++k) {
                    EXPECT_GT(p.charWidth(k), 0) << k;
                }
                for (int k = 0; k <= p.length(); ++k) {
                    const bool startsRun = c.runTag && k == before;
                    EXPECT_EQ(p.runStyleAt(k), startsRun ? 0 : -1) << k;
                }
            }
        }
    }
}

// A text's paragraphs are read through one buffer that grows for a long paragraph: each
// paragraph holds its own characters, whatever was read before it, and references
// decoded near a paragraph's end stay in it.
TEST_F(MarkupTest, ParagraphsOfAnyLengthHoldTheirOwnCharacters) {
    const int lengths[] = {300, 0, 1, 255, 256, 257, 15, 16, 17, 1000, 2, 4097, 5, 271};
    QByteArray stored;
    std::vector<QByteArray> expected;
    for (int i = 0; i < static_cast<int>(std::size(lengths)); ++i) {
        QByteArray text;
        for (int k = 0; k < lengths[i]; ++k) {
            text += static_cast<char>('a' + (k * 7 + i) % 26);
        }
        stored += "<Z S0 >";
        if (text.size() > 3) {
            stored += text.left(text.size() - 3) + "&amp;" + text.right(2);
            text = text.left(text.size() - 3) + "&" + text.right(2);
        } else {
            stored += text;
        }
        expected.push_back(text);
    }
    const ParagraphList ps = ReadText(stored, context);
    ASSERT_EQ(ps.size(), expected.size());
    for (size_t i = 0; i < ps.size(); ++i) {
        EXPECT_EQ(ps[i]->text, expected[i]) << i;
    }
    EXPECT_EQ(WriteTextToBytes(ps), stored);
}

// The texts of a text's paragraphs are cut from shared blocks, where they are read in
// place (copying ahead over where the next text goes): changing one, while the others
// share its block and after they are gone, must leave the others as they were and every
// text ended by a zero byte. Long texts are copied many bytes at a time, short ones not.
TEST_F(MarkupTest, ATextChangedAfterReadingLeavesItsNeighboursAsTheyWere) {
    for (const int padding : {0, 150}) {
        const QByteArray pad(padding, 'p');
        ParagraphList ps = ReadText("<Z S0 >first" + pad + "<Z S0 >second" + pad + "<Z S0 >third" + pad + "<Z S0 >", context);
        ASSERT_EQ(ps.size(), 4u);
        ps[0]->text.append("XYZ");
        ps[1]->text.data()[0] = 'S';
        ps[3]->text.append("fourth");
        const QByteArray expected[] = {"first" + pad + "XYZ", "Second" + pad, "third" + pad, "fourth"};
        for (size_t i = 0; i < ps.size(); ++i) {
            EXPECT_EQ(ps[i]->text, expected[i]) << i << " " << padding;
            EXPECT_EQ(ps[i]->text.constData()[ps[i]->text.size()], '\0') << i << " " << padding;
        }
        // The third text is now the only one left in its block: it grows over the bytes
        // the others held, which nothing reads any more.
        const TAEHparag* third = ps[2].get();
        ps.erase(ps.begin() + 3);
        ps.erase(ps.begin(), ps.begin() + 2);
        ps[0]->text.append(QByteArray(300, 'z'));
        EXPECT_EQ(third->text, "third" + pad + QByteArray(300, 'z')) << padding;
        EXPECT_EQ(third->text.constData()[third->text.size()], '\0') << padding;
    }
}

TEST_F(MarkupTest, TableCellsAreReadIntoTheGrid) {
    const ParagraphList ps = ReadText("<Z S0 >t<$FF000005><Z S1 >one<T><Z S1 >two<Z S1 >three<T>end", context);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0]->text, "t end");
    ASSERT_TRUE(table->hasCells());
    ASSERT_EQ(table->cell(0, 0).size(), 1u);
    EXPECT_EQ(table->cell(0, 0)[0]->text, "one");
    ASSERT_EQ(table->cell(1, 0).size(), 2u);
    EXPECT_EQ(table->cell(1, 0)[1]->text, "three");
    EXPECT_EQ(table->cell(1, 0)[1]->style.Base().index, 1);
}

TEST_F(MarkupTest, PastingTranslatesStylesLinksAndMarks) {
    context.addObject(7, 10, 10);
    PasteTranslation t;
    t.ids = {{0x11000002, 0x11000001}, {0x6F000001, 0x6F000009}};
    t.marks = {{3, 7}};
    const ParagraphList ps = ReadText("<Z S2 ><$6F000001>a<%><$02000001>b<%><$FF000003>", context, &t);
    EXPECT_EQ(WriteTextToBytes(ps), "<Z S1 ><$6F000009>a<$02000001>b<%><$FF000007>");
}

TEST_F(MarkupTest, WritesARangeWithTheFontAndLinkInForceAtItsStart) {
    const ParagraphList ps = ReadText("<Z S0 >ab<Y s14 >cd<$02000001>efg<%><$FF000005><Z S1 >c<T><Z S1 >d<T>", context);
    ASSERT_EQ(ps.size(), 1u);
    const TAEHparag& p = *ps[0];
    struct Case {
        int first;
        int end;
        bool withoutCells;
        QByteArray written;
    };
    const Case cases[] = {
        {2, 4, false, "<Z S0 ><Y s14 >cd"},
        {3, 4, false, "<Z S0 ><Y c000000 F\"Times New Roman\" s14 y0 p0 >d"},
        {5, 6, false, "<Z S0 ><Y c000000 F\"Times New Roman\" s14 y0 p0 ><$02000001>f<%>"},
        {7, -1, true, "<Z S0 ><Y c000000 F\"Times New Roman\" s14 y0 p0 ><$FF000005><@>"},
        {7, -1, false, "<Z S0 ><Y c000000 F\"Times New Roman\" s14 y0 p0 ><$FF000005><Z S1 >c<T><Z S1 >d<T>"},
        {0, 1, false, "<Z S0 >a"},
    };
    for (const Case& c : cases) {
        QByteArray out = "before";
        EXPECT_EQ(p.WriteMarkupRange(out, c.withoutCells, c.first, c.end), c.written.size());
        EXPECT_EQ(out, "before" + c.written) << c.first << ".." << c.end;
    }
}

TEST_F(MarkupTest, ATableNamedInsideItsOwnCellsIsReadOnce) {
    // A table named again inside its own cells is not read twice (and not written
    // forever).
    const QByteArray stored = "<Z S0 ><$FF000005><Z S1 ><$FF000005>x<T><Z S1 >y<T>";
    EXPECT_EQ(roundTrip(stored), "<Z S0 ><$FF000005><Z S1 ><$FF000005><@>x<T><Z S1 >y<T>");
}

// Random paragraphs built through the model's setters: writing, reading and writing again
// gives the same bytes.
TEST_F(MarkupTest, RandomParagraphsSurviveWritingAndReading) {
    std::mt19937 rng(20261212);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QByteArray names[] = {"Arial", "arial", "Times New Roman", "Courier New", "A Much Longer Font Name Here"};
    const int styleIndexes[] = {0, 1, 2};
    for (int round = 0; round < 300; ++round) {
        ParagraphList ps;
        const int count = pick(1, 4);
        for (int n = 0; n < count; ++n) {
            auto p = std::make_unique<TAEHparag>();
            p->hasStyle = true;
            p->style.SetBaseStyle(context.styleObject(styleIndexes[pick(0, 2)]));
            for (int i = 0; i < ParaLetterCount; ++i) {
                if (pick(0, 3) != 0) {
                    continue;
                }
                const auto letter = static_cast<ParaLetter>(i);
                if (letter == ParaLetter::FontName) {
                    p->style.SetFontName(names[pick(0, 4)]);
                } else if (letter == ParaLetter::Colour || letter == ParaLetter::LinkColour) {
                    p->style.setValue(letter, pick(0, 0xFFFFFF));
                } else if (TAEHParaStyle::isLength(letter) || letter == ParaLetter::Size ||
                           letter == ParaLetter::LinkSize) {
                    p->style.setValue(letter, pick(-500, 500));
                } else {
                    p->style.setValue(letter, pick(0, 127));
                }
            }
            qint32 link = -1;
            const int length = pick(0, 30);
            for (int i = 0; i < length; ++i) {
                TextRun& rec = p->openRun();
                if (pick(0, 6) == 0) {
                    TAEHFontStyle run(p->style.BasePointer());
                    run.Assign(p->style);
                    if (pick(0, 1)) run.SetColor(pick(0, 0xFFFFFF));
                    if (pick(0, 2) == 0) run.SetFontName(names[pick(0, 4)]);
                    if (pick(0, 1)) run.SetSize(pick(1, 40));
                    if (pick(0, 1)) run.SetStyle(static_cast<quint8>(pick(0, 15)));
                    if (pick(0, 2) == 0) run.SetVertPosition(static_cast<quint8>(pick(0, 2)));
                    rec.runStyle = static_cast<qint32>(p->runStyles.size());
                    p->runStyles.push_back(run);
                }
                if (pick(0, 5) == 0) {
                    const int kind = pick(0, 4);
                    link = kind == 4 ? -1 : static_cast<qint32>(((kind == 3 ? 0x6F : kind) << 24) | pick(0, 20));
                }
                rec.link = link;
                if (pick(0, 9) == 0) {
                    const auto object = static_cast<qint32>(p->objects.size());
                    p->objects.push_back(context.controlAt(3));
                    p->appendObjectRun(object, 40, 30, 30);
                } else {
                    p->text.append(static_cast<char>(pick(32, 255)));
                }
                p->openRun().link = link;
            }
            ps.push_back(std::move(p));
        }
        const QByteArray first = WriteTextToBytes(ps);
        const QByteArray second = roundTrip(first);
        ASSERT_EQ(second, first) << "round " << round;
        // The model read back is the one written: same texts, styles and runs.
        const ParagraphList back = ReadText(first, context);
        ASSERT_EQ(back.size(), ps.size());
        for (size_t i = 0; i < ps.size(); ++i) {
            EXPECT_EQ(back[i]->text, ps[i]->text);
            EXPECT_TRUE(back[i]->style == ps[i]->style) << "round " << round << " paragraph " << i;
            ASSERT_EQ(back[i]->length(), ps[i]->length());
            for (int k = 0; k < ps[i]->length(); ++k) {
                EXPECT_EQ(back[i]->linkAt(k), ps[i]->linkAt(k));
                EXPECT_EQ(back[i]->objectAt(k), ps[i]->objectAt(k));
                const qint32 a = back[i]->runStyleAt(k);
                const qint32 b = ps[i]->runStyleAt(k);
                ASSERT_EQ(a >= 0, b >= 0);
                if (a >= 0) {
                    EXPECT_EQ(back[i]->runStyles[size_t(a)].fontSpec(), ps[i]->runStyles[size_t(b)].fontSpec());
                    EXPECT_EQ(back[i]->runStyles[size_t(a)].GetColor(), ps[i]->runStyles[size_t(b)].GetColor());
                }
            }
        }
    }
}

// Paragraphs are made from per-thread lists of freed blocks: a paragraph made on one
// thread and freed on another, more paragraphs than a list keeps, and a thread that ends
// with blocks in its list must all leave every paragraph whole (and, under the sanitizer,
// no block lost or used twice).
TEST(MarkupMemoryTest, ParagraphsMadeAndFreedOnDifferentThreadsStayWhole) {
    QByteArray stored;
    for (int p = 0; p < 3000; ++p) {
        stored += p % 3 == 0 ? "<Z S0 >plain " : "<Z S0 >a <$02000003>link<%> and <Y s14 >big ";
        stored += QByteArray::number(p);
    }
    // One context per thread (paragraphs point at its styles, so it outlives them all).
    FakeMarkupContext contexts[3];
    for (FakeMarkupContext& context : contexts) {
        context.addObject(3, 40, 30);
    }
    auto readOn = [&](ParagraphList& into, int thread) { into = ReadText(stored, contexts[thread]); };

    ParagraphList fromWorker;
    std::thread worker([&] { readOn(fromWorker, 0); });
    worker.join();
    ASSERT_EQ(fromWorker.size(), 3000u);
    EXPECT_EQ(WriteTextToBytes(fromWorker), stored);

    std::thread freer([&] {
        ParagraphList mine;
        readOn(mine, 1);
        mine.clear();         // into this thread's list, which goes when the thread ends
        fromWorker.clear();  // made on the first worker, freed here
        readOn(mine, 1);     // made from the blocks just freed
        EXPECT_EQ(WriteTextToBytes(mine), stored);
    });
    freer.join();

    ParagraphList again;
    readOn(again, 2);
    const ParagraphList copy = [&] {
        ParagraphList out;
        for (const auto& p : again) {
            out.push_back(std::make_unique<TAEHparag>(*p));
        }
        return out;
    }();
    again.clear();
    // The copies share their texts with the paragraphs just freed: reading another text
    // here, from what those paragraphs left, must not write into them.
    const ParagraphList other = ReadText(QByteArray(stored).replace('a', 'b'), contexts[2]);
    EXPECT_EQ(WriteTextToBytes(copy), stored);
    EXPECT_EQ(other.size(), copy.size());
}

}  // namespace
}  // namespace render
