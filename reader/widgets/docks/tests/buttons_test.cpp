#include "reader/widgets/docks/glyphs.h"
#include "reader/widgets/docks/tests/fixture.h"
#include "reader/widgets/docks/toolbar_button.h"

#include "platform/sysinfo/colors.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTimer>
#include <QWindow>

namespace widgets::docks {
namespace {

using platform::sysinfo::DisplayElement;
using platform::sysinfo::systemColor;
using testing::DockForm;

TEST(ToolbarButton, DownFollowsGroupRules) {
    DockForm f;
    TDockToolbar* bar = f.dockedToolbar("Bar", 0, f.top);
    auto* a = new TDockToolbarButton(bar);
    auto* b = new TDockToolbarButton(bar);
    bar->Relayout();
    f.show();

    // Group 0: never down.
    a->SetDown(true);
    EXPECT_FALSE(a->Down());

    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    a->SetDown(true);
    EXPECT_TRUE(a->Down());
    EXPECT_EQ(a->State(), TButtonState::Exclusive);
    // Down without AllowAllUp cannot be raised, by code or by a click.
    a->SetDown(false);
    EXPECT_TRUE(a->Down());
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->Down());

    // A click on the other button of the group puts it down and the first one up.
    int clicks = 0;
    b->OnClick = [&] { ++clicks; };
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_EQ(a->State(), TButtonState::Up);
    EXPECT_EQ(clicks, 1);

    // AllowAllUp, set on one button, is taken over by the group; a click raises it.
    b->SetAllowAllUp(true);
    EXPECT_TRUE(a->AllowAllUp());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->Down());
    EXPECT_FALSE(a->Down());
}

TEST(ToolbarButton, DoubleClickOnlyWhenDown) {
    DockForm f;
    TDockToolbar* bar = f.dockedToolbar("Bar", 1, f.top);
    auto* button = bar->findChild<TDockToolbarButton*>();
    f.show();
    int doubles = 0;
    button->OnDblClick = [&] { ++doubles; };
    QTest::mouseDClick(button, Qt::LeftButton);
    EXPECT_EQ(doubles, 0);
    button->SetGroupIndex(3);
    button->SetDown(true);
    QTest::mouseDClick(button, Qt::LeftButton);
    EXPECT_EQ(doubles, 1);
}

TEST(ToolbarButton, HotWhileMouseIsOverItAndProgramActive) {
    DockForm f;
    TDockToolbar* bar = f.dockedToolbar("Bar", 2, f.top);
    const auto buttons = bar->findChildren<TDockToolbarButton*>();
    f.show();
    QTest::mouseMove(buttons[0], QPoint(5, 5));
    EXPECT_EQ(TDockToolbarButton::HotButton(), buttons[0]);
    EXPECT_TRUE(buttons[0]->IsHot());
    QTest::mouseMove(buttons[1], QPoint(5, 5));
    EXPECT_EQ(TDockToolbarButton::HotButton(), buttons[1]);
    EXPECT_FALSE(buttons[0]->IsHot());

    // The shared timer notices the mouse has gone elsewhere.
    QCursor::setPos(f.form.mapToGlobal(QPoint(300, 300)));
    QTRY_COMPARE_WITH_TIMEOUT(TDockToolbarButton::HotButton(), nullptr, 1000);
    EXPECT_FALSE(buttons[1]->IsHot());

    // In the background no button becomes hot.
    testing::applicationActive() = false;
    QTest::mouseMove(buttons[0], QPoint(6, 6));
    EXPECT_EQ(TDockToolbarButton::HotButton(), nullptr);
}

TEST(ToolbarButton, PressThatClosesTheDropdownDoesNotReopenIt) {
    DockForm f;
    TDockToolbar* bar = f.dockedToolbar("Bar", 1, f.top);
    auto* button = bar->findChild<TDockToolbarButton*>();
    QMenu menu;
    menu.addAction("Contents");
    button->SetDropdownMenu(&menu);
    f.show();
    int shown = 0;
    QWindow* window = f.form.windowHandle();
    const QPoint onButton = button->mapTo(&f.form, QPoint(5, 5));
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++shown;
        if (shown == 1)
            QTimer::singleShot(50, [&] {
                EXPECT_TRUE(menu.isVisible());
                // The second press on the button, as the window system delivers it: it
                // closes the menu.
                QTest::mousePress(window, Qt::LeftButton, {}, onButton);
                // Window systems that hand the closing press on to the control beneath
                // deliver it to the button as well.
                QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseRelease(window, Qt::LeftButton, {}, onButton);
            });
        QTimer::singleShot(1000, &menu, &QMenu::close);  // never leave the test hanging
    });
    QTest::mousePress(window, Qt::LeftButton, {}, onButton);
    QTest::mouseRelease(window, Qt::LeftButton, {}, onButton);
    QTest::qWait(150);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(button->State(), TButtonState::Up);
}

TEST(ButtonGlyph, NumGlyphsFromBitmapShape) {
    struct Case {
        int width, height, numGlyphs;
    } cases[] = {{64, 16, 4}, {80, 16, 1}, {32, 16, 2}, {16, 16, 1}, {40, 16, 1}};
    for (const Case& c : cases) {
        TButtonGlyph glyph;
        glyph.SetNumGlyphs(3);
        QImage bitmap(c.width, c.height, QImage::Format_RGB32);
        bitmap.fill(Qt::white);
        glyph.SetGlyph(bitmap);
        // A bitmap whose width is no multiple of its height keeps the number set before.
        EXPECT_EQ(glyph.NumGlyphs(), c.width % c.height == 0 ? c.numGlyphs : 3) << c.width;
    }
}

TEST(ButtonGlyph, DisabledLookOfATwoColourGlyph) {
    // A black 4 x 4 square at (2, 2) on the transparent colour (magenta, bottom-left).
    QImage bitmap(8, 8, QImage::Format_RGB32);
    bitmap.fill(QColor(255, 0, 255));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            bitmap.setPixel(x, y, qRgb(0, 0, 0));
    TButtonGlyph glyph;
    glyph.SetGlyph(bitmap);
    const QImage disabled = glyph.StateImage(TButtonState::Disabled);
    ASSERT_EQ(disabled.size(), QSize(8, 8));
    const QRgb shadow = systemColor(DisplayElement::ButtonShadow).rgb();
    const QRgb light = systemColor(DisplayElement::ButtonHighlight).rgb();
    EXPECT_EQ(disabled.pixel(2, 2), shadow);
    EXPECT_EQ(disabled.pixel(5, 5), shadow);
    EXPECT_EQ(disabled.pixel(6, 6), light);   // the shape shifted by one, beside it
    EXPECT_EQ(disabled.pixel(6, 3), light);
    EXPECT_EQ(qAlpha(disabled.pixel(6, 2)), 0);  // not under the shifted shape
    EXPECT_EQ(qAlpha(disabled.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(disabled.pixel(1, 6)), 0);

    // The up image is the glyph with its transparent colour see-through.
    const QImage up = glyph.StateImage(TButtonState::Up);
    EXPECT_EQ(up.pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(up.pixel(0, 0)), 0);
}

TEST(ButtonGlyph, DrawnDisabledSliceIsRecoloured) {
    // Two slices: the second is the drawn disabled look, white and grey on the key colour.
    QImage bitmap(8, 4, QImage::Format_RGB32);
    bitmap.fill(QColor(0, 128, 128));
    bitmap.setPixel(4, 0, qRgb(255, 255, 255));
    bitmap.setPixel(5, 0, qRgb(128, 128, 128));
    TButtonGlyph glyph;
    glyph.SetGlyph(bitmap);
    ASSERT_EQ(glyph.NumGlyphs(), 2);
    const QImage disabled = glyph.StateImage(TButtonState::Disabled);
    EXPECT_EQ(disabled.pixel(0, 0), systemColor(DisplayElement::ButtonHighlight).rgb());
    EXPECT_EQ(disabled.pixel(1, 0), systemColor(DisplayElement::ButtonShadow).rgb());
    EXPECT_EQ(qAlpha(disabled.pixel(2, 0)), 0);
}

TEST(GlyphCache, ListsAreSharedPerSizeAndFreedWithTheirLastImage) {
    const int before = TGlyphCache::ListCount();
    QImage bitmap(16, 16, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    {
        TButtonGlyph a, b;
        a.SetGlyph(bitmap);
        b.SetGlyph(bitmap);
        a.StateImage(TButtonState::Up);
        b.StateImage(TButtonState::Up);
        b.StateImage(TButtonState::Disabled);
        EXPECT_EQ(TGlyphCache::ListCount(), before + 1);
        auto list = TGlyphCache::GetList({16, 16});
        EXPECT_EQ(list->Count(), 3);
        // A slot freed is used again before the list grows.
        b.Invalidate();
        EXPECT_EQ(list->Count(), 1);
        EXPECT_EQ(list->Add(bitmap), 1);
        list->Delete(1);
        // An image smaller than the list's images is refused.
        EXPECT_THROW(list->Add(QImage(8, 16, QImage::Format_RGB32)), std::runtime_error);
        try {
            list->Add(QImage(16, 15, QImage::Format_RGB32));
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid image size");
        }
    }
    EXPECT_EQ(TGlyphCache::ListCount(), before);
}

TEST(ToolbarSeparator, OnlyOnAToolbar) {
    DockForm f;
    QWidget plain(&f.form);
    try {
        TDockToolbarSep sep(&plain);
        ADD_FAILURE() << "accepted";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "TDockToolbarSep can only be placed on a TDockToolbar");
    }
}

TEST(ToolbarButton, AcceleratorClicksEnabledButton) {
    DockForm f;
    TDockToolbar* bar = f.dockedToolbar("Bar", 0, f.top);
    auto* button = new TDockToolbarButton(bar);
    button->resize(60, 22);
    button->SetCaption("&Open");
    bar->Relayout();
    f.show();
    f.form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    int clicks = 0;
    button->OnClick = [&] { ++clicks; };
    QTest::keyClick(&f.form, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    button->setEnabled(false);
    QTest::keyClick(&f.form, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace widgets::docks
