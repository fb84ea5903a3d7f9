#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/richtext/aeh_box.h"
#include "reader/render/richtext/font_map.h"

#include <QFontMetrics>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <vector>

namespace render {
namespace {

// Measured with the fonts the box draws with, so that painting keeps the stored widths.
class BoxRenderTest : public ::testing::Test {
protected:
    BoxRenderTest() : context(&measurer) {
        StyleObject arial;
        arial.index = 2;
        arial.fontName = "Arial";
        arial.fontSize = 10;
        context.addStyle(arial);
    }

    TAEHbox* makeBox(QWidget* parent, const QByteArray& stored, int width, int height) {
        auto* box = new TAEHbox(parent);
        box->setGeometry(0, 0, width, height);
        box->SetReadOnly(true);
        box->SetParagraphs(ReadText(stored, context));
        return box;
    }

    static int countColour(const QImage& image, const QRect& area, const QColor& colour) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                n += image.pixelColor(x, y) == colour ? 1 : 0;
            }
        }
        return n;
    }

    // Pixels of drawn text (antialiased glyphs are seldom pure black).
    static int countDark(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return n;
    }

    QtTextMeasurer measurer;
    FakeMarkupContext context;
};

TEST_F(BoxRenderTest, SelectedCharactersUseTheHighlightColours) {
    std::unique_ptr<TAEHbox> box(makeBox(nullptr, "<Z S0 >Some selected words here", 300, 60));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Highlight, QColor(10, 20, 200));
    palette.setColor(QPalette::HighlightedText, QColor(250, 250, 0));
    box->setPalette(palette);
    const TAEHposition from = box->Layout().PositionOf(0, 5);
    const TAEHposition to = box->Layout().PositionOf(0, 13);
    const QRect selectedArea(from.left, from.top, to.left - from.left, from.height);
    const QRect before(0, from.top, from.left, from.height);

    const QImage plain = box->grab().toImage();
    EXPECT_EQ(countColour(plain, selectedArea, QColor(10, 20, 200)), 0);

    box->UpdateSelection(0, 5, 0, 13);
    const QImage selected = box->grab().toImage();
    const int highlight = countColour(selected, selectedArea, QColor(10, 20, 200));
    EXPECT_GT(highlight, selectedArea.width() * selectedArea.height() / 2);
    EXPECT_GT(countColour(selected, selectedArea, QColor(250, 250, 0)), 0);  // the text in highlight-text colour
    EXPECT_EQ(countColour(selected, before, QColor(10, 20, 200)), 0);
    EXPECT_EQ(countColour(selected, before, QColor(250, 250, 0)), 0);
}

TEST_F(BoxRenderTest, TheBackgroundShowsThroughABoxWithoutOne) {
    std::unique_ptr<TAEHbox> outer(makeBox(nullptr, "<Z S0 >", 200, 120));
    outer->SetBackColor(0x0000FF);  // red: the low byte
    TAEHbox* inner = makeBox(outer.get(), "<Z S0 >", 80, 40);
    inner->move(50, 50);
    inner->SetNoBackground(true);
    EXPECT_FALSE(inner->IsOpaque());
    EXPECT_EQ(outer->grab().toImage().pixelColor(60, 80), QColor(255, 0, 0));

    inner->SetNoBackground(false);
    inner->SetBackColor(0xFF0000);  // blue
    EXPECT_TRUE(inner->IsOpaque());
    const QImage image = outer->grab().toImage();
    EXPECT_EQ(image.pixelColor(60, 80), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 0, 0));
}

TEST_F(BoxRenderTest, NumberingRestartsAfterAPlainParagraph) {
    std::unique_ptr<TAEHbox> box(
        makeBox(nullptr, "<Z S0 N6 l30 >a<Z S0 N6 l30 >a<Z S0 N6 l30 >a<Z S0 l30 >a<Z S0 N6 l30 >a", 200, 200));
    box->SetBackColor(0xFFFFFF);
    const QImage image = box->grab().toImage();
    const auto mark = [&](int paragraph) {
        const LaidParagraph& laid = box->Layout().At(paragraph);
        return image.copy(QRect(0, laid.textTop(), 30, laid.lines.front().height));
    };
    EXPECT_GT(countDark(mark(0)), 0);
    EXPECT_EQ(mark(4), mark(0));  // "1." again
    EXPECT_NE(mark(1), mark(0));  // "2."
    EXPECT_NE(mark(2), mark(1));  // "3."
    EXPECT_EQ(countDark(mark(3)), 0);
}

TEST_F(BoxRenderTest, PaintingCorrectsStoredWidthsThatAreOff) {
    FakeMarkupContext fixed;  // 7 pixels a character: far wider than a drawn "i"
    TAEHbox box;
    box.setGeometry(0, 0, 300, 60);
    box.SetParagraphs(ReadText("<Z S0 >iiiiiiiiii mm", fixed));
    const auto sum = [&](int from, int to) {
        int total = 0;
        for (int i = from; i < to; ++i) {
            total += box.Paragraphs()[0]->charWidth(i);
        }
        return total;
    };
    ASSERT_EQ(sum(0, 10), 70);
    (void)box.grab();
    const int drawn = QFontMetrics(QFontFor(box.Paragraphs()[0]->style.fontSpec())).horizontalAdvance("iiiiiiiiii");
    // Each character is measured after the previous one, so rounding leaves at most a
    // pixel per character between the stored sum and the run drawn at once.
    EXPECT_LT(sum(0, 10), 70 - 4);
    EXPECT_LE(std::abs(sum(0, 10) - drawn), 10);
    EXPECT_TRUE(box.Layout().At(0).widthsChecked);
    // The next layout uses the corrected widths.
    box.LayoutForWidth(300);
    EXPECT_EQ(box.Layout().At(0).lines[0].usedWidth, sum(0, 13));
}

// Widths measured in the font the box draws with are kept as they are, even where a long
// line's widths (each character measured after the previous one) add up to more than a
// few pixels away from the line measured at once.
TEST_F(BoxRenderTest, WidthsMeasuredInTheDrawnFontAreKept) {
    StyleObject serif;
    serif.index = 3;
    serif.fontName = "Liberation Serif";
    serif.fontSize = 12;
    context.addStyle(serif);
    QByteArray text;
    for (int i = 0; i < 12; ++i) {
        text += "the reader shows pages of formatted paragraphs ";
    }
    TAEHbox box;
    box.setGeometry(0, 0, 6000, 60);
    box.SetParagraphs(ReadText("<Z S3 >" + text, context));
    const TAEHparag& para = *box.Paragraphs()[0];
    ASSERT_EQ(box.Layout().At(0).lines.size(), 1u);
    std::vector<qint32> before(static_cast<size_t>(para.length()));
    para.charWidths(0, para.length(), before.data());
    int sum = 0;
    for (const qint32 w : before) {
        sum += w;
    }
    const QFontMetrics drawn(QFontFor(para.style.fontSpec()));
    ASSERT_GT(std::abs(sum - drawn.horizontalAdvance(QString::fromLatin1(text))), 4);  // the line is that far off

    const QImage first = box.grab().toImage();
    std::vector<qint32> after(before.size());
    para.charWidths(0, para.length(), after.data());
    EXPECT_EQ(after, before);
    EXPECT_EQ(para.widthChanges(), 0u);
    EXPECT_EQ(box.grab().toImage(), first);
}

TEST_F(BoxRenderTest, LinkedTextAndLockedBoxesAreHatched) {
    TAEHbox box;
    box.setGeometry(0, 0, 200, 100);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Light, QColor(0, 255, 0));
    palette.setColor(QPalette::Dark, QColor(255, 0, 255));
    box.setPalette(palette);
    box.LoadText(context, "<Z S0 >main", "<Z S0 >before");
    const auto band = [&](int paragraph) {
        const LaidParagraph& laid = box.Layout().At(paragraph);
        // Right of the text, clear of the hatch's overlap of 2 pixels above and 1 below.
        return QRect(100, laid.top + 2, 100, laid.bottom - laid.top - 3);
    };
    const auto hatched = [&](const QImage& image, const QRect& area) {
        return countColour(image, area, QColor(0, 255, 0)) > 0 && countColour(image, area, QColor(255, 0, 255)) > 0;
    };
    QImage image = box.grab().toImage();
    EXPECT_TRUE(hatched(image, band(0)));  // linked text in an editable box
    EXPECT_FALSE(hatched(image, band(1)));
    box.SetReadOnly(true);
    EXPECT_FALSE(hatched(box.grab().toImage(), band(0)));
    box.SetReadOnly(false);
    box.SetLocked(true);
    EXPECT_TRUE(hatched(box.grab().toImage(), band(1)));
}

// Shows the boundaries of its boxes; nothing else of it is used here.
class BoundariesFrameSet : public BoxFrameSet {
public:
    bool ShowBoundaries() const override { return true; }
    void QueueFollowLink(const FollowLinkRequest&) override {}
    void SelectionChanged(quint64) override {}
    void Clicked(quint64) override {}
    void OpenDroppedBook(const QString&) override {}
    void FilesDropped(const QStringList&, quint64) override {}
    void OpenExternal(const QString&) override {}
};

TEST_F(BoxRenderTest, TheBorderReachesEveryEdgeOfTheBox) {
    BoundariesFrameSet frameSet;
    TAEHbox box;
    box.setGeometry(0, 0, 60, 40);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Light, QColor(0, 255, 0));
    palette.setColor(QPalette::Dark, QColor(255, 0, 255));
    box.setPalette(palette);
    box.SetBoxFrameSet(&frameSet);
    box.SetBorderWidth(2);
    const QImage image = box.grab().toImage();
    const QColor dark(255, 0, 255), light(0, 255, 0);
    for (int ring = 0; ring < 2; ++ring) {
        EXPECT_EQ(image.pixelColor(30, ring), dark) << ring;        // top
        EXPECT_EQ(image.pixelColor(ring, 20), dark) << ring;        // left
        EXPECT_EQ(image.pixelColor(30, 39 - ring), light) << ring;  // bottom
        EXPECT_EQ(image.pixelColor(59 - ring, 20), light) << ring;  // right
    }
    EXPECT_NE(image.pixelColor(30, 2), dark);  // the third ring belongs to the text
}

TEST_F(BoxRenderTest, BooksFontsAndColours) {
    EXPECT_EQ(SubstituteFontFamily("times new roman"), "Liberation Serif");
    EXPECT_EQ(SubstituteFontFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(SubstituteFontFamily("Courier New"), "Liberation Mono");
    EXPECT_EQ(SubstituteFontFamily("DejaVu Sans"), "DejaVu Sans");
    EXPECT_EQ(EbookColour(0x00C08040), QColor(0x40, 0x80, 0xC0));
}

// Painting keeps the glyphs it placed for the next paint: a repaint must draw the same
// pixels, and a layout for another width must not draw the glyphs of the old lines.
TEST_F(BoxRenderTest, RepaintsDrawWhatTheFirstPaintDrewAndFollowANewLayout) {
    const QByteArray stored = "<Z S0 >Some words <Y y1 >in bold<Y > and a <$02000003>link<%> that wrap over lines";
    std::unique_ptr<TAEHbox> box(makeBox(nullptr, stored, 300, 120));
    const QImage first = box->grab().toImage();
    EXPECT_EQ(box->grab().toImage(), first);

    box->setGeometry(0, 0, 100, 120);
    const QImage narrow = box->grab().toImage();
    EXPECT_NE(narrow, first.copy(0, 0, 100, 120));
    std::unique_ptr<TAEHbox> fresh(makeBox(nullptr, stored, 100, 120));
    (void)fresh->grab();  // the first paint compares the widths with the drawn font's
    EXPECT_EQ(narrow, fresh->grab().toImage());
}

// A selection cuts a run of characters in pieces drawn apart; every glyph stays where the
// run drew it.
TEST_F(BoxRenderTest, ASelectionInsideARunLeavesEveryGlyphInPlace) {
    std::unique_ptr<TAEHbox> box(makeBox(nullptr, "<Z S0 >Some selected words here", 300, 60));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    box->setPalette(palette);
    box->SetBackColor(0xFFFFFF);  // the selection looks like the text around it
    (void)box->grab();
    const QImage plain = box->grab().toImage();
    struct Range {
        int from;
        int to;
    };
    for (const Range r : {Range{5, 13}, Range{0, 1}, Range{6, 7}, Range{13, 24}}) {
        box->UpdateSelection(0, r.from, 0, r.to);
        EXPECT_EQ(box->grab().toImage(), plain) << r.from << ".." << r.to;
    }
}

// A box away from its window's corner (a frame to the right, a table cell) draws what it
// draws on its own, lines under and through the text included, and those lines run under
// the text they belong to.
TEST_F(BoxRenderTest, LinesUnderAndThroughTextStayWithItWhereverTheBoxStands) {
    QWidget window;
    window.resize(420, 120);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    TAEHbox* box = makeBox(&window,
                           "<Z S0 ><Y y4 >underlined<Y > then plain, <Y y8 >struck<Y > and a <$02000003>link<%>",
                           360, 60);
    box->SetBackColor(0xFFFFFF);
    box->move(50, 40);
    const QImage alone = box->grab().toImage();
    const QImage inWindow = window.grab().toImage().copy(QRect(box->pos(), box->size()));
    EXPECT_EQ(inWindow, alone);

    // The line under the first word: a row of dark pixels as long as the word, below the
    // glyphs, that does not go on under the plain text after it.
    const TAEHposition start = box->Layout().PositionOf(0, 0);
    const TAEHposition end = box->Layout().PositionOf(0, 10);
    int underline = -1;
    for (int y = start.top + start.height - 1; y > start.top && underline < 0; --y) {
        int dark = 0;
        for (int x = start.left; x < end.left; ++x) dark += qGray(alone.pixel(x, y)) < 128 ? 1 : 0;
        if (dark >= (end.left - start.left) * 9 / 10) underline = y;
    }
    ASSERT_GE(underline, 0) << "no line under the underlined word";
    const TAEHposition plainEnd = box->Layout().PositionOf(0, 21);
    int darkAfter = 0;
    for (int x = end.left + 8; x < plainEnd.left; ++x) darkAfter += qGray(alone.pixel(x, underline)) < 128 ? 1 : 0;
    EXPECT_LT(darkAfter, (plainEnd.left - end.left - 8) / 2);
}

// A page of the kinds of text a book holds, written to a PNG for looking at when
// TARN_RICHTEXT_PNG names a file.
TEST_F(BoxRenderTest, FixturePage) {
    std::unique_ptr<TAEHbox> box(makeBox(nullptr,
                                         "<Z S0 s18 y1 A2 t6 b6 >A page of rich text"
                                         "<Z S0 I20 >Plain text wraps at the last blank that fits on the line, "
                                         "with a first-line indent. It has <Y y1 >bold<Y >, <Y y2 >italic<Y > and "
                                         "<Y y4 >underlined<Y > runs, a <$02000003>link to another page<%> and "
                                         "H<Y p1 >2<Y >O with E=mc<Y p2 >2<Y >."
                                         "<Z S0 N6 I-20 l40 >First numbered paragraph"
                                         "<Z S0 N6 I-20 l40 >Second numbered paragraph"
                                         "<Z S0 N10 I-20 l40 >A bulleted paragraph"
                                         "<Z S2 A1 r10 >Right aligned in Arial"
                                         "<Z S0 cFF0000 L30 >Blue text with a fixed line height of thirty pixels",
                                         360, 400));
    box->SetBackColor(0xF0F8FF);
    box->UpdateSelection(1, 10, 1, 24);
    const QImage image = box->grab().toImage();
    EXPECT_GT(box->Layout().At(1).lines.size(), 2u);
    if (const QByteArray path = qgetenv("TARN_RICHTEXT_PNG"); !path.isEmpty()) {
        ASSERT_TRUE(image.save(QString::fromLocal8Bit(path)));
    }
}

}  // namespace
}  // namespace render
