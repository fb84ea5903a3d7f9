/*
 * Drives a whole 2 × 2 table from markup text to pixels and focus. The fixture reads the markup
 * into a grid, builds the table from it and lays it out at 200 pixels; the tests then check cell
 * geometry, grabbed images, caret movement and repeated layouts. Fixed text metrics make the
 * expected sizes exact. Tests that attach a local frame set must detach it again, because the
 * fixture's table outlives it.
 */
#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/tablebox/table_box.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace render {
namespace {

// Answers the two questions the table asks from plain members that a test can change at will, and
// swallows each notification. The current control is only borrowed.
class FakeFrameSet : public BoxFrameSet {
public:
    bool ShowBoundaries() const override { return showBoundaries; }
    const QWidget* CurrentControl() const override { return current; }
    void QueueFollowLink(const FollowLinkRequest&) override {}
    void SelectionChanged(quint64) override {}
    void Clicked(quint64) override {}
    void OpenDroppedBook(const QString&) override {}
    void FilesDropped(const QStringList&, quint64) override {}
    void OpenExternal(const QString&) override {}

    bool showBoundaries = false;
    const QWidget* current = nullptr;
};

QImage filled(int size, const QColor& colour) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Four empty cell texts, each ended by <T>, one for each cell of the 2 × 2 grid.
constexpr QByteArrayView EmptyCells = "<Z S1 ><T><Z S1 ><T><Z S1 ><T><Z S1 ><T>";

// Fixed metrics: 7 pixels a character, lines 16 high; a cell's text starts at its top.
class TableBoxTest : public ::testing::Test {
protected:
    void build(const QByteArray& cells, const QList<TableBackground>& backgrounds = {},
               qint32 tableBackground = 0xFFFFFF, const TMyyTable::PictureLookup& pictures = {}) {
        // The grid must be registered before the text is read, because ReadText puts the cell
        // texts into it and FillCells later copies them out.
        MarkupCellGrid& grid = context.addTable(5, 2, 2);
        paragraphs = ReadText("<Z S0 ><$FF000005>" + cells, context);
        TableSpec layout;
        layout.rows = 2;
        layout.columns = {{ColumnMode::Percent, 50}, {ColumnMode::Percent, 50}};
        layout.spacing = 2;
        layout.widthInPercent = true;
        layout.widthPercentage = 100;
        layout.background = tableBackground;
        // Replaces and deletes any earlier table, so a test can call build once per case in a
        // loop.
        table = std::make_unique<TMyyTable>();
        table->SetTable(layout, backgrounds, pictures);
        table->FillCells(grid);
        // At 100 percent the table is as wide as the available 200 pixels. This first layout also
        // stores 200 as the last width.
        table->SetAvailableWidth(200);
    }

    // Members are destroyed in reverse order, so the table goes before the paragraphs and the
    // context.
    FakeMarkupContext context;
    ParagraphList paragraphs;
    std::unique_ptr<TMyyTable> table;
};

TEST_F(TableBoxTest, CellsArePlacedByTheColumnLayout) {
    build("<Z S1 >one<T><Z S1 >two<T><Z S1 >three<T><Z S1 >four four four four four four<T>");
    // Inner width 200 - 3 × 2 = 194: two columns of 97.
    EXPECT_EQ(table->Cell(0, 0)->geometry(), QRect(2, 2, 97, 16));
    // The second column starts after the spacing, the first column and another spacing: 2 + 97 + 2
    // = 101.
    EXPECT_EQ(table->Cell(0, 1)->geometry(), QRect(101, 2, 97, 16));
    // "four four ..." wraps to three lines in 97 pixels: the second row is 48 high.
    EXPECT_EQ(table->Cell(1, 0)->geometry(), QRect(2, 20, 97, 48));
    // 97 pixels hold 13 characters of 7 pixels. Two words take 9 characters and three take 14, so
    // the six words fill three lines of 16 pixels.
    EXPECT_EQ(table->Cell(1, 1)->Layout().At(0).lines.size(), 3u);
    // The height is 2 + 16 + 2 + 48 + 2 = 70: both rows, with spacing above, between and below.
    EXPECT_EQ(table->size(), QSize(200, 70));
    // Row 2 is one past the end and gives null.
    EXPECT_EQ(table->Cell(2, 0), nullptr);
    // Setting the variable to a path saves the rendered table for viewing; otherwise this step is
    // skipped.
    if (const QByteArray path = qgetenv("TARN_TABLE_PNG"); !path.isEmpty()) {
        ASSERT_TRUE(table->grab().toImage().save(QString::fromLocal8Bit(path)));
    }
}

TEST_F(TableBoxTest, CellBackgroundsUseTheBookColourOrder) {
    build("<Z S1 ><T><Z S1 ><T><Z S1 ><T><Z S1 ><T>",
          {ClassifyTableBackground(0x0000FF), ClassifyTableBackground(-1), ClassifyTableBackground(0xFF0000),
           ClassifyTableBackground(0x00FF00)});
    // The sample points fall inside the four cells: columns start at x = 2 and 101, and rows of
    // one empty line at y = 2 and 20.
    const QImage image = table->grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 8), QColor(255, 0, 0));       // red, stored low byte first
    EXPECT_EQ(image.pixelColor(110, 8), QColor(255, 255, 255));  // transparent: the table's white
    EXPECT_EQ(image.pixelColor(10, 26), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(110, 26), QColor(0, 255, 0));
}

TEST_F(TableBoxTest, ArrowsPassTheCaretToTheNeighbouringCell) {
    build("<Z S1 >ab<T><Z S1 >cd<T><Z S1 >ef<T><Z S1 >gh<T>");
    table->SetReadOnly(false);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            // FillCells copied the read-only state during build, so the change is made on each
            // cell as well as on the table.
            table->Cell(r, c)->SetReadOnly(false);
        }
    }
    // Keyboard focus needs a shown, active window, and the event pass lets the activation arrive
    // before the keys are sent.
    table->show();
    table->activateWindow();
    QCoreApplication::processEvents();
    TAEHbox* first = table->Cell(0, 0);
    first->setFocus();
    // Puts the caret behind both letters, so the next Right has nowhere to go within this cell.
    first->UpdateSelection(0, 2, 0, 2);
    QTest::keyClick(first, Qt::Key_Right);  // past the end: the next cell, at its start
    TAEHbox* second = table->Cell(0, 1);
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(second->CaretPosition().charIndex, 0);
    QTest::keyClick(second, Qt::Key_Left);  // before the start: back, at the end
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(first->CaretPosition().charIndex, 2);
    QTest::keyClick(first, Qt::Key_Down);  // below the bottom: the cell underneath
    EXPECT_EQ(QApplication::focusWidget(), table->Cell(1, 0));
}

TEST_F(TableBoxTest, PictureBackgroundsTileCellsAndTheTable) {
    // Image 3: the table's green; image 7: a red tile with a blue right half; image 8:
    // transparent with an opaque red top row; image 9 is missing.
    QImage halves = filled(8, Qt::red);
    for (int y = 0; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) {
            halves.setPixelColor(x, y, Qt::blue);
        }
    }
    QImage topRow = filled(8, Qt::transparent);
    for (int x = 0; x < 8; ++x) {
        topRow.setPixelColor(x, 0, Qt::red);
    }
    // The flag beside each image tells the box whether the picture covers everything beneath it.
    // Index 9 falls to the default and counts as missing.
    const TMyyTable::PictureLookup pictures = [&](qint32 index) -> std::optional<TMyyTable::Picture> {
        switch (index) {
            case 3:
                return TMyyTable::Picture{filled(8, Qt::green), true};
            case 7:
                return TMyyTable::Picture{halves, true};
            case 8:
                return TMyyTable::Picture{topRow, false};
            default:
                return std::nullopt;
        }
    };
    // Each picture value is 0x3000000 plus the image index; the last cell has a plain colour for
    // comparison.
    build(QByteArray(EmptyCells.data(), EmptyCells.size()),
          {ClassifyTableBackground(0x3000007), ClassifyTableBackground(0x3000009), ClassifyTableBackground(0x3000008),
           ClassifyTableBackground(0x0000FF)},
          0x3000003, pictures);
    if (const QByteArray path = qgetenv("TARN_TABLE_PICTURE_PNG"); !path.isEmpty()) {
        ASSERT_TRUE(table->grab().toImage().save(QString::fromLocal8Bit(path)));
    }
    const QImage image = table->grab().toImage();
    // The first cell at x = 2 continues the page's grid of tiles: page columns 0-3 red, 4-7 blue.
    EXPECT_EQ(image.pixelColor(3, 5), QColor(Qt::red));
    // This point tells the two possible tile origins apart. Counted from the page, x = 5 is tile
    // column 5 and blue; counted from the cell's edge at x = 2 it would be column 3 and red.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(9, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(13, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::green));    // the table's own picture
    EXPECT_EQ(image.pixelColor(110, 8), QColor(Qt::green));  // missing picture: transparent
    // A picture with transparent pixels lets the table show between its opaque rows.
    const QRect third = table->Cell(1, 0)->geometry();
    // Finds the first multiple of 8 at or below the cell's top, where a tile's red row lies. For a
    // top of 20 the remainder is 4, so the row is 20 + 4 = 24. The outer remainder turns 8 into 0
    // when the top is already a multiple.
    const int redRow = third.top() + (8 - third.top() % 8) % 8;
    EXPECT_EQ(image.pixelColor(10, redRow), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, redRow + 1), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(110, third.top() + 3), QColor(255, 0, 0));  // colour cells unchanged
    // Opacity follows the flag from the lookup, so the table must be painted beneath this cell.
    EXPECT_FALSE(table->Cell(1, 0)->IsOpaque());
    EXPECT_TRUE(table->Cell(0, 0)->IsOpaque());
}

TEST_F(TableBoxTest, TheFrameIsLightAboveAndLeftDarkBelowAndRight) {
    struct Case {
        bool showBoundaries;
        bool locked;
        bool framed;
    };
    // The frame needs shown boundaries and an unlocked table; the second and third cases each take
    // away one of these.
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "boundaries " << c.showBoundaries << " locked " << c.locked);
        build(QByteArray(EmptyCells.data(), EmptyCells.size()), {}, 0x800000);  // dark blue
        FakeFrameSet frameSet;
        frameSet.showBoundaries = c.showBoundaries;
        table->SetBoxFrameSet(&frameSet);
        table->SetReadOnly(true);
        table->SetLocked(c.locked);
        // The frame is as wide as the cell spacing, so the cells, which start at 2, do not cover
        // it.
        table->SetTableBorder(2);
        const QImage image = table->grab().toImage();
        const QRgb light = table->palette().color(QPalette::Light).rgb();
        const QRgb dark = table->palette().color(QPalette::Dark).rgb();
        // With equal palette colours the edge checks could not tell light from dark.
        ASSERT_NE(light, dark);
        // The low byte is red, so 0x800000 has only blue, at 128.
        const QRgb back = qRgb(0, 0, 128);
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        for (const int inset : {0, 1}) {
            SCOPED_TRACE(inset);
            EXPECT_EQ(image.pixel(inset, 10), c.framed ? light : back);
            EXPECT_EQ(image.pixel(50, inset), c.framed ? light : back);
            EXPECT_EQ(image.pixel(right - inset, 10), c.framed ? dark : back);
            EXPECT_EQ(image.pixel(50, bottom - inset), c.framed ? dark : back);
        }
        // The frame set dies at the end of this pass while the table lives until the next build.
        table->SetBoxFrameSet(nullptr);
    }
}

TEST_F(TableBoxTest, AnUnchangedWidthLaysOutAgainOnlyWhileTheTableIsInUse) {
    enum class Use { None, Selected, Current, InsideCurrent, OtherCurrent };
    struct Case {
        Use use;
        bool laidOut;
    };
    for (const Case c : {Case{Use::None, false}, Case{Use::Selected, true}, Case{Use::Current, true},
                         Case{Use::InsideCurrent, true}, Case{Use::OtherCurrent, false}}) {
        SCOPED_TRACE(static_cast<int>(c.use));
        build(QByteArray(EmptyCells.data(), EmptyCells.size()));
        FakeFrameSet frameSet;
        QWidget holder;
        QWidget other;
        table->SetBoxFrameSet(&frameSet);
        switch (c.use) {
            case Use::None:
                break;
            case Use::Selected:
                table->SetSelected(true);
                break;
            case Use::Current:
                frameSet.current = table.get();
                break;
            case Use::InsideCurrent:
                table->setParent(&holder);
                frameSet.current = &holder;
                break;
            case Use::OtherCurrent:
                frameSet.current = &other;
                break;
        }
        const QRect placed = table->Cell(0, 0)->geometry();
        // Moves the cell by hand as a marker: a new layout puts it back at its old place, a
        // skipped one leaves it here.
        table->Cell(0, 0)->setGeometry(40, 40, 60, 60);
        const QRect moved = table->Cell(0, 0)->geometry();
        ASSERT_NE(moved, placed);
        // The same width that build used, so only the table's use decides whether a layout runs.
        table->SetAvailableWidth(200);
        EXPECT_EQ(table->Cell(0, 0)->geometry(), c.laidOut ? placed : moved);
        // Must happen before holder is destroyed: a QWidget deletes its children, and the
        // unique_ptr would then delete the table a second time.
        table->setParent(nullptr);
        table->SetBoxFrameSet(nullptr);
    }
}

}  // namespace
}  // namespace render
