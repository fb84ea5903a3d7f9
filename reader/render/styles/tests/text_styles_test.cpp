/*
 * Checks how paragraph and font styles store values against a base StyleObject, and that a
 * StyleObject survives the trip through its record. The style tests set values, then look at both
 * the override flag and the effective value, since either can be wrong alone.
 */
#include "platform/sysinfo/sysinfo.h"
#include "reader/render/styles/text_styles.h"

#include <gtest/gtest.h>

namespace render {
namespace {

// The base style byte is 0x11, so tests can tell the four style bits from the higher bits that
// must pass through untouched.
StyleObject baseStyle() {
    StyleObject s;
    s.index = 2;
    s.fontName = "Arial";
    s.fontSize = 12;
    s.textColour = 0x000080;
    s.fontStyle = 0x10 | 1;  // a caller's high bit and bold
    s.leftMargin = 20;
    s.unit = 0;
    return s;
}

TEST(ParaStyleTest, AValueEqualToTheBaseLeavesNoOverride) {
    const StyleObject base = baseStyle();
    TAEHParaStyle p(&base);
    struct Case {
        ParaLetter letter;
        qint64 set;
        bool overrides;
        qint64 reads;
    };
    // Values are cut to their kind before the comparison. Style 0x21 is cut to 1, equals the
    // base's low bits and reads as 0x11; style 2 differs and reads as 0x12, with the base's 0x10
    // kept.
    const Case cases[] = {
        {ParaLetter::Size, 12, false, 12},
        {ParaLetter::Size, 14, true, 14},
        {ParaLetter::Colour, 0x000080, false, 0x000080},
        {ParaLetter::Colour, 0xFFFFFF, true, 0xFFFFFF},
        // Style bits: only the low four count; the base's other bits stay.
        {ParaLetter::Style, 1, false, 0x11},
        {ParaLetter::Style, 0x21, false, 0x11},
        {ParaLetter::Style, 2, true, 0x12},
        {ParaLetter::Alignment, 0, false, 0},
        {ParaLetter::Alignment, 2, true, 2},
        {ParaLetter::Option, 0x101, true, 1},  // a byte
        {ParaLetter::LeftMargin, 20, false, 20},
        {ParaLetter::LeftMargin, -5, true, -5},
        {ParaLetter::LinkSize, -1, false, -1},
    };
    for (const Case& c : cases) {
        p.setValue(c.letter, c.set);
        EXPECT_EQ(p.has(c.letter), c.overrides) << int(c.letter) << " = " << c.set;
        EXPECT_EQ(p.value(c.letter), c.reads) << int(c.letter) << " = " << c.set;
    }
}

TEST(ParaStyleTest, FontNamesCompareWithLetterCase) {
    const StyleObject base = baseStyle();
    TAEHParaStyle p(&base);
    TAEHFontStyle f(&base);
    p.SetFontName("arial");
    f.SetFontName("arial");
    EXPECT_TRUE(p.has(ParaLetter::FontName));
    EXPECT_TRUE(f.has(TAEHFontStyle::NameFlag));
    EXPECT_EQ(p.GetFontName(), "arial");
    p.SetFontName("Arial");
    f.SetFontName("Arial");
    EXPECT_FALSE(p.has(ParaLetter::FontName));
    EXPECT_FALSE(f.has(TAEHFontStyle::NameFlag));
    // A name longer than a style record holds is kept whole.
    p.SetFontName("A Font Name Of Thirty Characters");
    EXPECT_EQ(p.GetFontName(), "A Font Name Of Thirty Characters");
}

TEST(ParaStyleTest, LengthsAreShownAndEnteredInTheUnit) {
    // Fixes the pixel density, so the expected numbers do not depend on the machine's screen.
    platform::sysinfo::setScreenPixelsPerInch(96);
    const StyleObject base = baseStyle();
    TAEHParaStyle p(&base);
    struct Case {
        quint8 unit;
        double entered;
        int pixels;
        double readBack;
    };
    // Pixels are whole, so reading back can differ from what was entered: 10 in unit 1 is 37.8
    // pixels, stored as 38, and 38 × 25.4 / 96 gives 10.0542.
    const Case cases[] = {{2, 1, 96, 1},   {1, 10, 38, 10.0542}, {0, 2.54, 96, 2.54},
                          {3, 36, 48, 36}, {4, 1, 8, 1},         {5, 17, 17, 17}};
    for (const Case& c : cases) {
        // The unit goes first because setLengthInUnit converts from the current one.
        p.SetUnit(c.unit);
        p.setLengthInUnit(ParaLetter::FirstIndent, c.entered);
        EXPECT_EQ(p.GetFirstIndent(), c.pixels) << int(c.unit);
        EXPECT_NEAR(p.lengthInUnit(ParaLetter::FirstIndent), c.readBack, 1e-3);
    }
}

}  // namespace
}  // namespace render

namespace render {
namespace {

TEST(FontStyleTest, AssignCopiesEffectiveValuesAndRecomputesFlags) {
    const StyleObject base = baseStyle();
    StyleObject other = baseStyle();
    other.fontSize = 14;
    TAEHParaStyle para(&base);
    para.SetSize(14);
    para.SetColor(0x00FF00);
    para.SetVertPosition(2);
    TAEHFontStyle run(&other);
    // The size flag proves the change of base: 14 differs from the 12 of base, but would equal the
    // 14 of other and leave no flag.
    run.Assign(para);  // takes the paragraph's base as well
    EXPECT_EQ(run.BasePointer(), &base);
    EXPECT_EQ(run.GetSize(), 14);
    EXPECT_EQ(run.flags(), TAEHFontStyle::ColourFlag | TAEHFontStyle::SizeFlag | TAEHFontStyle::VertPositionFlag);

    engine::TMyFont font;
    run.AssignTo(font);
    EXPECT_EQ(font.name, "Arial");
    EXPECT_EQ(font.style, 1);  // only the four style bits
    EXPECT_EQ(font.vertPosition, 2);
    // A TMyFont is assigned without a base, so back must start with the same one for its flags to
    // match those of run.
    TAEHFontStyle back(&base);
    back.Assign(font);
    EXPECT_EQ(back, run);

    // A base changed afterwards keeps the flags as they were.
    run.SetBase(&other);
    EXPECT_TRUE(run.has(TAEHFontStyle::SizeFlag));
}

TEST(StyleObjectTest, ReadsAndWritesItsRecord) {
    StyleObject s = baseStyle();
    s.name = "Heading";
    s.linkColour = 0x123456;
    s.linkSize = -1;
    s.lineHeight = 30;
    // Negative values check that the sign survives the 16-bit fields.
    s.firstLineIndent = -12;
    s.numbering = 6;
    s.paragraphOption = 3;
    s.vertPosition = 1;
    engine::TAEHobjectRecord record;
    record.fill(0);
    s.toRecord(record);
    // The 2 repeats the index set in baseStyle; with another number the comparison would fail.
    EXPECT_EQ(StyleObject::fromRecord(2, record), s);
}

}  // namespace
}  // namespace render
