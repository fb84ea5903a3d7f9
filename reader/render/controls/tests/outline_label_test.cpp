/*
 * Renders an outlined label and counts pixels by colour, first with its own background and then
 * transparent.
 */
#include "reader/render/controls/outline_label.h"

#include <gtest/gtest.h>

#include <QTest>

namespace render {
namespace {

// Only exact matches count. Blended pixels at the edges of letters are left out, which is why the
// checks use minimum counts for text and outline.
int countColour(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += image.pixelColor(x, y) == colour;
        }
    }
    return n;
}

TEST(OutlineLabel, DrawsTheTextOverItsShadowOutline) {
    QWidget page;
    page.resize(200, 60);
    page.setAutoFillBackground(true);
    QPalette pagePalette = page.palette();
    // Page, label background, outline and text each get a colour of their own, so a pixel's colour
    // tells what drew it.
    pagePalette.setColor(QPalette::Window, Qt::green);
    page.setPalette(pagePalette);
    auto* label = new TOutlLabel(&page);
    // The label covers the whole page, so any green pixel would mean that its background was not
    // filled.
    label->setGeometry(0, 0, 200, 60);
    label->setText("Outline");
    QFont font = label->font();
    font.setPixelSize(30);
    font.setBold(true);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Window, Qt::blue);
    label->setPalette(p);
    label->SetColourShadow(Qt::red);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    QImage image = page.grab().toImage();
    const QString dir = qEnvironmentVariable("TARN_PNG_DIR");
    if (!dir.isEmpty()) {
        image.save(dir + "/outline-label.png");
    }
    EXPECT_GT(countColour(image, Qt::red), 20);     // the outline
    EXPECT_GT(countColour(image, Qt::white), 20);   // the text
    EXPECT_GT(countColour(image, Qt::blue), 1000);  // the label's own background
    EXPECT_EQ(countColour(image, Qt::green), 0);

    label->SetTransparent(true);
    image = page.grab().toImage();
    // Without the label's own fill no blue may remain, while the outline is still drawn.
    EXPECT_EQ(countColour(image, Qt::blue), 0);
    EXPECT_GT(countColour(image, Qt::green), 1000);  // the page shows through
    EXPECT_GT(countColour(image, Qt::red), 20);
}

}  // namespace
}  // namespace render
