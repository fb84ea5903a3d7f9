#include "reader/render/measure/text_measurer.h"

#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace render {
namespace {

TEST(FixedMetricMeasurerTest, ScalesWithThePointSizeAndWidensBold) {
    const FixedMetricMeasurer m;  // 6 wide, 10 up, 3 down at 10 pt
    struct Case {
        int size;
        quint8 style;
        int width;  // of "abcd"
        FontMetrics metrics;
    };
    const Case cases[] = {
        {10, 0, 24, {10, 3, 13}},
        {20, 0, 48, {20, 6, 26}},
        {10, 1, 28, {10, 3, 13}},
        {15, 2, 36, {15, 5, 20}},                  // 4.5 rounds up
        {0, 0, 24, {10, 3, 13}},                   // no size measures as 10 points
        {1, 0, 4, {1, 1, 2}},                      // never below one pixel
        {1000000001, 0, 3932, {1638, 491, 2129}},  // a damaged size is held to 1638
    };
    for (const Case& c : cases) {
        const FontSpec font{"Arial", c.size, c.style};
        EXPECT_EQ(m.textWidth(font, u"abcd"), c.width) << c.size << "/" << int(c.style);
        EXPECT_EQ(m.metrics(font), c.metrics) << c.size;
    }
}

TEST(TextMeasurerTest, CharacterWidthsAddUpToTheRunWidth) {
    const QImage screenLike(10, 10, QImage::Format_RGB32);
    const FixedMetricMeasurer fixed;
    const QtTextMeasurer qt(&screenLike);
    const QString text = QStringLiteral("AVATAR To. Wave fifi");
    for (const TextMeasurer* m : {static_cast<const TextMeasurer*>(&fixed), static_cast<const TextMeasurer*>(&qt)}) {
        for (const FontSpec& font : {FontSpec{"DejaVu Serif", 12, 0}, FontSpec{"Liberation Sans", 9, 3}}) {
            int sum = 0;
            QChar prev;
            for (QChar ch : text) {
                sum += m->charWidth(font, prev, ch);
                prev = ch;
            }
            // Each pair step telescopes: the sum of the steps is the width of the whole
            // run up to the rounding of the single characters in between.
            EXPECT_NEAR(sum, m->textWidth(font, text), text.size()) << font.name.toStdString();
        }
    }
}

// A measurer that only knows pairs: the run widths come from the shared fallback.
class PairOnlyMeasurer : public TextMeasurer {
public:
    FontMetrics metrics(const FontSpec&) const override { return {10, 3, 13}; }
    int textWidth(const FontSpec&, QStringView text) const override { return static_cast<int>(text.size()); }
    int charWidth(const FontSpec&, QChar prev, QChar ch) const override {
        return prev.isNull() ? ch.unicode() % 7 : (prev.unicode() + ch.unicode()) % 11;
    }
};

TEST(TextMeasurerTest, StoredRunWidthsMatchCharacterWidthsOneAfterAnother) {
    const QImage screenLike(10, 10, QImage::Format_RGB32);
    const FixedMetricMeasurer fixed;
    const QtTextMeasurer qt(&screenLike);
    const PairOnlyMeasurer pairs;
    // Windows-1252 bytes: the euro sign (0x80) and e acute (0xE9) decode to other code
    // points; the run is measured twice so that the second pass reads cached widths.
    const QByteArray run("AVA\x80T To. caf\xe9 fifi AVA");
    for (const TextMeasurer* m : {static_cast<const TextMeasurer*>(&fixed), static_cast<const TextMeasurer*>(&qt),
                                  static_cast<const TextMeasurer*>(&pairs)}) {
        for (const FontSpec& font : {FontSpec{"DejaVu Serif", 12, 0}, FontSpec{"Liberation Sans", 9, 3}}) {
            for (const char before : {'\0', 'W'}) {
                for (int pass = 0; pass < 2; ++pass) {
                    std::vector<qint32> widths(static_cast<size_t>(run.size()), -1);
                    m->charWidths1252(font, before, run, widths.data());
                    QChar prev = before == 0 ? QChar() : QChar(before);
                    for (qsizetype i = 0; i < run.size(); ++i) {
                        const QChar ch = i == 3 ? QChar(0x20AC) : i == 13 ? QChar(0xE9) : QChar(run[i]);
                        EXPECT_EQ(widths[static_cast<size_t>(i)], m->charWidth(font, prev, ch))
                            << font.name.toStdString() << " at " << i << " pass " << pass;
                        prev = ch;
                    }
                }
            }
        }
    }
}

TEST(QtTextMeasurerTest, MeasuresRealFonts) {
    const QImage device(10, 10, QImage::Format_RGB32);
    const QtTextMeasurer m(&device);
    const FontSpec small{"DejaVu Sans", 10, 0};
    const FontSpec large{"DejaVu Sans", 20, 0};
    const FontSpec bold{"DejaVu Sans", 10, 1};
    const FontMetrics sm = m.metrics(small);
    EXPECT_GT(sm.ascent, 0);
    EXPECT_GT(sm.descent, 0);
    EXPECT_EQ(sm.height, sm.ascent + sm.descent);
    EXPECT_GT(m.metrics(large).height, sm.height);
    EXPECT_GT(m.textWidth(small, u"mmmm"), m.textWidth(small, u"iiii"));
    EXPECT_GT(m.textWidth(large, u"mmmm"), m.textWidth(small, u"mmmm"));
    EXPECT_GT(m.textWidth(bold, u"mmmmmmmm"), m.textWidth(small, u"mmmmmmmm"));
    EXPECT_EQ(m.textWidth(small, u""), 0);
    // Stored texts decode from Windows-1252 first: 0x80 is the euro sign.
    EXPECT_EQ(m.textWidth1252(small, "\x80"), m.textWidth(small, u"\u20AC"));
}

// Painting asks once per font whether a width table holds the drawn font's widths; only
// when it does may it skip comparing each piece with the drawn font.
TEST(FontWidthsTest, AgreesOnlyWithTheFontItWasMeasuredIn) {
    const QImage device(10, 10, QImage::Format_RGB32);
    const QtTextMeasurer reader(&device);
    const QtTextMeasurer otherReader(&device);
    const QtTextMeasurer painter(&device);  // another measurer: nothing shared with the readers
    const FixedMetricMeasurer fixed;
    const FontSpec serif{"DejaVu Serif", 12, 0};
    struct Case {
        const char* what;
        std::shared_ptr<const FontWidths> table;
        FontSpec drawn;
        int extraAfterT;  // added to the drawn width of "o" after "T"
        bool agrees;
    };
    const Case cases[] = {
        {"same font", reader.fontWidths(serif), serif, 0, true},
        {"bold drawn", reader.fontWidths(serif), {"DejaVu Serif", 12, 1}, 0, false},
        {"larger drawn", reader.fontWidths(serif), {"DejaVu Serif", 13, 0}, 0, false},
        {"other family", reader.fontWidths(serif), {"DejaVu Sans", 12, 0}, 0, false},
        {"one pair kerned otherwise", otherReader.fontWidths(serif), serif, 1, false},
        {"fixed widths", fixed.fontWidths(serif), serif, 0, false},
    };
    for (const Case& c : cases) {
        const auto drawn = [&](QChar prev, QChar ch) {
            return painter.charWidth(c.drawn, prev, ch) + (prev == QChar('T') && ch == QChar('o') ? c.extraAfterT : 0);
        };
        EXPECT_EQ(c.table->agreesWith(c.drawn, 96, drawn), c.agrees) << c.what;
    }
}

TEST(FontWidthsTest, AFontIsComparedOncePerResolution) {
    const FontWidths table([](QChar, QChar ch) { return ch == QChar('W') ? 9 : 5; });
    int asked = 0;
    const FontWidths::Measure drawn = [&asked](QChar, QChar ch) {
        ++asked;
        return ch == QChar('W') ? 9 : 5;
    };
    const FontSpec font{"Arial", 10, 0};
    EXPECT_TRUE(table.agreesWith(font, 96, drawn));
    const int once = asked;
    EXPECT_GT(once, 95);  // every printable character and some pairs
    EXPECT_TRUE(table.agreesWith(font, 96, drawn));
    EXPECT_EQ(asked, once);
    // Another resolution or another font is compared afresh and answered for itself.
    const FontWidths::Measure wider = [](QChar, QChar) { return 6; };
    EXPECT_FALSE(table.agreesWith(font, 144, wider));
    EXPECT_FALSE(table.agreesWith({"Arial", 10, 2}, 96, wider));
    EXPECT_TRUE(table.agreesWith(font, 96, wider));  // the answer kept for 96 dpi
}

}  // namespace
}  // namespace render
