#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/tablebox/table_box.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace render {
namespace {

// Fixed metrics: 7 pixels a character, lines 16 high; a cell's text starts at its top.
class TableBoxTest : public ::testing::Test {
protected:
    void build(const QByteArray& cells, const QList<TableBackground>& backgrounds = {}) {
        MarkupCellGrid& grid = context.addTable(5, 2, 2);
        paragraphs = ReadText("<Z S0 ><$FF000005>" + cells, context);
        TableSpec spec;
        spec.rows = 2;
        spec.columns = {{ColumnMode::Percent, 50}, {ColumnMode::Percent, 50}};
        spec.spacing = 2;
        spec.widthInPercent = true;
        spec.widthPercentage = 100;
        spec.background = 0xFFFFFF;
        table = std::make_unique<TMyyTable>();
        table->SetTable(spec, backgrounds);
        table->FillCells(grid);
        table->SetAvailableWidth(200);
    }

    FakeMarkupContext context;
    ParagraphList paragraphs;
    std::unique_ptr<TMyyTable> table;
};

TEST_F(TableBoxTest, CellsArePlacedByTheColumnLayout) {
    build("<Z S1 >one<T><Z S1 >two<T><Z S1 >three<T><Z S1 >four four four four four four<T>");
    // Inner width 200 - 3 × 2 = 194: two columns of 97.
    EXPECT_EQ(table->Cell(0, 0)->geometry(), QRect(2, 2, 97, 16));
    EXPECT_EQ(table->Cell(0, 1)->geometry(), QRect(101, 2, 97, 16));
    // "four four ..." wraps to three lines in 97 pixels: the second row is 48 high.
    EXPECT_EQ(table->Cell(1, 0)->geometry(), QRect(2, 20, 97, 48));
    EXPECT_EQ(table->Cell(1, 1)->Layout().At(0).lines.size(), 3u);
    EXPECT_EQ(table->size(), QSize(200, 70));
    EXPECT_EQ(table->Cell(2, 0), nullptr);
    if (const QByteArray path = qgetenv("TARN_TABLE_PNG"); !path.isEmpty()) {
        ASSERT_TRUE(table->grab().toImage().save(QString::fromLocal8Bit(path)));
    }
}

TEST_F(TableBoxTest, CellBackgroundsUseTheBookColourOrder) {
    build("<Z S1 ><T><Z S1 ><T><Z S1 ><T><Z S1 ><T>",
          {ClassifyTableBackground(0x0000FF), ClassifyTableBackground(-1), ClassifyTableBackground(0xFF0000),
           ClassifyTableBackground(0x00FF00)});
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
            table->Cell(r, c)->SetReadOnly(false);
        }
    }
    table->show();
    table->activateWindow();
    QCoreApplication::processEvents();
    TAEHbox* first = table->Cell(0, 0);
    first->setFocus();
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

}  // namespace
}  // namespace render
