/*
 * Checks the side bar that cLogo paints by drawing it into a label and reading the pixels of the
 * label's pixmap. The paint helper sizes the label, hands it to the logo and draws; the tests then
 * judge the gradient, the place of caption and icon, and the number of repaints. Rows count from 0
 * at the top, so the bottom row is height - 1.
 */
#include "addin/core/menus/image_list.h"
#include "addin/core/menus/logo.h"

#include <QLabel>
#include <gtest/gtest.h>

using addin::cLogo;

namespace {

QImage paint(cLogo& logo, QLabel& box, int height, int width = 60) {
    box.setFixedSize(width, height);
    logo.setDrawingObject(&box);
    logo.Draw();
    return box.pixmap().toImage();
}

// The lowest row with a dark pixel in columns [from, to).
int lowestDarkRow(const QImage& image, int from, int to) {
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = from; x < to; ++x) {
            if (qGray(image.pixel(x, y)) < 100) return y;
        }
    }
    // No dark pixel gives -1, which is below every lower bound the callers set, so an absent icon
    // reads as not drawn.
    return -1;
}

}  // namespace

TEST(SideBar, GradientRunsInBandsFromStartAtTheBottomToEndAtTheTop) {
    const struct {
        int height;
        int band;
    } cases[] = {{100, 1}, {600, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        QLabel box;
        cLogo logo;
        logo.setStartColor(0x000000);  // black
        logo.setEndColor(0xFFFF00);    // cyan as 0x00BBGGRR
        const QImage image = paint(logo, box, c.height);
        const auto at = [&](int y) { return QColor(image.pixel(30, y)); };
        EXPECT_EQ(at(c.height - 1), QColor(0, 0, 0));
        const QColor top = at(0);
        // An upper bound for the climb per band: height 100 gives 255 * 1 / 100 + 1 = 3, so green
        // and blue must reach 249 at the top; height 600 gives 0 + 1 = 1, so 253.
        const int step = 255 * c.band / c.height + 1;
        EXPECT_EQ(top.red(), 0);
        EXPECT_GE(top.green(), 255 - 2 * step);
        EXPECT_GE(top.blue(), 255 - 2 * step);
        // Every band from the bottom is one colour; the colour climbs band by band.
        int changes = 0;
        for (int y = c.height - 1; y - 1 >= 0; --y) {
            // Counts from the bottom: with band 2 and height 600, rows 599 and 598 must match, and
            // the colour may change between 598 and 597. With band 1 every pair is a boundary.
            const bool sameBand = (c.height - 1 - y) % c.band != c.band - 1;
            if (sameBand) {
                EXPECT_EQ(at(y), at(y - 1)) << "row " << y;
            } else if (at(y) != at(y - 1)) {
                ++changes;
                EXPECT_GT(at(y - 1).blue(), at(y).blue());
            }
        }
        EXPECT_GT(changes, c.height / c.band / 2);
    }
}

TEST(SideBar, CaptionBaselineSitsAboveTheIconWhenThereIsOne) {
    const struct {
        const char* name;
        bool images;
        int iconIndex;
        int baselineAboveBottom;
    } cases[] = {
        {"no image list", false, 18, 2},
        {"icon index 0", true, 0, 2},
        {"icon 18", true, 18, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel box;
        QFont font = box.font();
        font.setPointSize(7);
        box.setFont(font);
        QPalette palette = box.palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        box.setPalette(palette);
        cLogo logo;
        logo.setStartColor(0xFFFFFF);
        logo.setEndColor(0xFFFFFF);
        logo.setCaption("Ill");
        if (c.images) logo.setHImageList(&addin::menuImageList());
        logo.setIconIndex(c.iconIndex);
        const int height = 200;
        const QImage image = paint(logo, box, height);
        // The caption lies along the left edge, reading upwards from its baseline.
        const int lowest = lowestDarkRow(image, 0, 16);
        // At height 200 the lowest caption pixel must lie in rows 194 to 198 without an icon, and
        // in rows 176 to 180 above one.
        EXPECT_LE(lowest, height - c.baselineAboveBottom);
        EXPECT_GE(lowest, height - c.baselineAboveBottom - 4);
        const bool iconDrawn = lowestDarkRow(image, 22, 38) >= height - 18;
        EXPECT_EQ(iconDrawn, c.iconIndex == 18 && c.images);
    }
}

TEST(SideBar, OnlyAChangedColourRepaints) {
    QLabel box;
    box.setFixedSize(20, 50);
    cLogo logo;
    logo.setDrawingObject(&box);
    logo.setStartColor(0);  // the colour it has: nothing happens
    EXPECT_EQ(logo.drawCount(), 0);
    logo.setStartColor(33023);
    logo.setEndColor(qint32(0x8000000F));  // unchanged default
    EXPECT_EQ(logo.drawCount(), 1);
    logo.setEndColor(16711935);
    EXPECT_EQ(logo.drawCount(), 2);
    // 33023 is 0x0080FF, read as 0x00BBGGRR: red FF, green 80, blue 00. The start colour fills the
    // bottom row, 49.
    EXPECT_EQ(QColor(box.pixmap().toImage().pixel(5, 49)), QColor(0xFF, 0x80, 0x00));
}
