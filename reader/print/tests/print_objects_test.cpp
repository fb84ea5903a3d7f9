/*
 * Tests how pictures, tables, backgrounds and sub texts of a book come out on paper. The fixture
 * builds a book from object plans, loads it and points the printer at a PDF; a test then runs
 * PrintPages through a TextPrintJob, ends the job and only then reads the file. Text is checked by
 * its words and pictures by the colours of a rendered sheet, which is why the tests draw in pure,
 * far apart colours. Sizes rest on one scale, 100 screen pixels to 25 mm.
 */
#include "reader/print/print_objects.h"

#include "platform/testsupport/test_env.h"
#include "reader/convert/book_styles.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/tests/gif_writer.h"
#include "reader/print/page_printer.h"
#include "reader/print/tests/pdf_readback.h"
#include "tools/aehbuild/aehbuild.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QtEndian>

namespace print {
namespace {

namespace L = engine::layout;
using aehbuild::ObjectPlan;
using aehbuild::Patch;
using engine::testing::GifFrameSpec;

QImage firstSheet(const QString& pdf) { return testing::pdfSheet(pdf, 1); }

// A row of a sheet as colour letters, repeats and unclear (blended) pixels dropped:
// W white, Y yellow, B blue, R red, G green, K black.
QString rowColours(const QImage& image, int y) {
    // White, white, a blended pixel, yellow, yellow, white becomes WYW. A row can so be compared
    // by the order of its colours, whatever the widths.
    QString row;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Within 40 of the pure value on each channel. The letters' colours differ by 255 in at
        // least one channel, so no pixel can match two of them.
        auto near = [&](int r, int g, int b) {
            return std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 && std::abs(c.blue() - b) < 40;
        };
        QChar letter;
        if (near(255, 255, 255)) letter = QLatin1Char('W');
        else if (near(255, 255, 0)) letter = QLatin1Char('Y');
        else if (near(0, 0, 255)) letter = QLatin1Char('B');
        else if (near(255, 0, 0)) letter = QLatin1Char('R');
        else if (near(0, 255, 0)) letter = QLatin1Char('G');
        else if (near(0, 0, 0)) letter = QLatin1Char('K');
        // The comparison is with the last clear letter, so a blended pixel inside a run does not
        // split it: W, unclear, W stays one W.
        if (!letter.isNull() && (row.isEmpty() || row.back() != letter)) row += letter;
    }
    return row;
}

QStringList allRows(const QImage& image) {
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) rows << rowColours(image, y);
    return rows;
}

ObjectPlan image(const QByteArray& bytes, const QByteArray& name) {
    ObjectPlan plan;
    plan.kind = 5;
    plan.fileName = name;
    plan.content = bytes;
    return plan;
}

// The natural size is set equal to the shown one, so the picture is not scaled beforehand. A
// reference of -1 means no picture.
ObjectPlan placement(qint32 picture, int width, int height) {
    ObjectPlan plan;
    plan.kind = 16;
    plan.patches = {Patch::int32(L::placement::Picture, picture),     Patch::int32(L::placement::SecondPicture, -1),
                    Patch::int32(L::placement::LinkedPicture, -1),    Patch::byte(L::placement::VerticalAlignment, 2),
                    Patch::int16(L::placement::Width, width),         Patch::int16(L::placement::Height, height),
                    Patch::int16(L::placement::NaturalWidth, width), Patch::int16(L::placement::NaturalHeight, height)};
    return plan;
}

// The background keeps red in its low byte, so 0x00FFFF is yellow. The picture starts as -1, none,
// and callers append their own patches after these.
ObjectPlan page(const QByteArray& text, quint32 background = 0xFFFFFF) {
    ObjectPlan plan;
    plan.kind = 0;
    plan.title = "Printed";
    plan.content = text + '\0';
    plan.patches = {Patch::int32(L::page::Background, background), Patch::int32(L::page::Picture, -1)};
    return plan;
}

// One frame filled with a single palette index; the tests see 1 as red, 2 as green and 3 as blue.
// A transparent index of -1 means that no colour is transparent.
GifFrameSpec solid(int width, int height, int colour, int transparent = -1) {
    return {QRect(0, 0, width, height), QByteArray(width * height, static_cast<char>(colour)), 0, 1, transparent};
}

// Holds the loaded book and the printer setup for a test. open() must run before a job is made,
// because it sets the output file and the resolution that the job's measures depend on. Jobs are
// made from setup and should end before the next one uses the same printer.
class PrintObjectsTest : public ::testing::Test {
protected:
    void open(QList<ObjectPlan> objects) {
        aehbuild::BookPlan plan;
        plan.objects = std::move(objects);
        const QString path = testsupport::scratchDir() + QStringLiteral("/objects.aeh");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(aehbuild::build(plan).bytes);
        // Closed before loading, so that the whole book is on disk when the set reads it.
        file.close();
        ASSERT_TRUE(set.LoadEbookFile(path));
        setup.SetUpAsMainWindow();
        setup.Printer().setOutputFormat(QPrinter::PdfFormat);
        setup.Printer().setOutputFileName(pdf);
        setup.Printer().setResolution(300);
        // The resolution was changed directly on the printer, so the factors from units to pixels
        // must be computed again; without this they would belong to the old resolution.
        setup.UpdateFactors();
    }
    QString pdf = testsupport::scratchDir() + QStringLiteral("/objects.pdf");
    engine::TAEHset set;
    TPageSetupDialog setup;
};

TEST_F(PrintObjectsTest, AWidePictureFillsThePrintableWidthInProportion) {
    // 3000 × 600 screen pixels at 25 mm per 100 pixels would be 750 mm wide.
    const QByteArray wide = engine::testing::writeGif(3000, 600, {solid(3000, 600, 2)}, -1);
    // The number in the tag is the object's kind in the high byte and its index within that kind
    // below: hexadecimal 10 is 16, a placement, and the rest 0, the first one. The placement's
    // picture number counts pictures alone in the same way.
    open({page("<Z S0 ><$10000000>"), image(wide, "wide.gif"), placement(0, 3000, 600)});
    // 300 dpi, Letter (2550 pixels wide): margins of 23.28 mm leave 2000 printer pixels.
    setup.Printer().setPageSize(QPageSize(QPageSize::Letter));
    // Needed again after the change of paper, as in open().
    setup.UpdateFactors();
    setup.SetMarginLeft(2328);
    setup.SetMarginRight(2328);
    TextPrintJob job(setup);
    ASSERT_TRUE(PrintPages(set, {0}, job));
    ASSERT_TRUE(job.End()) << job.Error().toStdString();
    // 23.28 mm at 300 dots per inch is 275 pixels, and 2550 - 2 × 275 = 2000. The sizes checked
    // below are worth nothing if this differs.
    ASSERT_EQ(job.PrintableWidth(), 2000);

    const QImage sheet = firstSheet(pdf);
    // Grows to the rectangle around all green pixels. The strict limits leave out blended edge
    // pixels, hence the tolerance of 2 below.
    QRect green;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (c.green() > 200 && c.red() < 60 && c.blue() < 60) green |= QRect(x, y, 1, 1);
        }
    }
    // The sheet is rendered at 50 dots per inch, so 2000 printer pixels become about 333 and 400
    // become about 67.
    const double perPrinterPixel = 50.0 / 300;
    EXPECT_NEAR(green.width(), 2000 * perPrinterPixel, 2);
    // 600 × 2000 / 3000 printer pixels high: the height shrinks with the width.
    EXPECT_NEAR(green.height(), 400 * perPrinterPixel, 2);
    EXPECT_NEAR(green.left(), 2328 / 2540.0 * 50, 2);
}

TEST_F(PrintObjectsTest, PicturesAndCellFillsPrintOnTheirBackgrounds) {
    // Top half transparent (its colour red), bottom half blue.
    QByteArray halves(40 * 40, 3);
    // Pixels are stored row by row, so the first 40 × 20 bytes are the top half.
    halves.replace(0, 40 * 20, QByteArray(40 * 20, 1));
    const QByteArray gif = engine::testing::writeGif(40, 40, {{QRect(0, 0, 40, 40), halves, 0, 1, 1}}, -1);
    ObjectPlan table;
    table.kind = 8;
    QByteArray fills;
    // One 32-bit fill per cell, stored as little-endian bytes that become the table's content.
    // Their order is the order of the cells from left to right.
    for (quint32 v : {0x01FFFFFFu, 0x03000002u, 0x02000000u}) {
        char le[4];
        qToLittleEndian(v, le);
        fills.append(le, 4);
    }
    table.content = fills;
    // One row of three columns taking 33, 33 and 34 percent, together 100, of a table 60 percent
    // as wide as the text. The spacing between cells leaves gaps in which the page colour can be
    // seen.
    table.patches = {Patch::byte(L::table::Rows, 1),          Patch::byte(L::table::Columns, 3),
                     Patch::byte(L::table::ColumnModes, 0),   Patch::byte(L::table::ColumnModes + 1, 0),
                     Patch::byte(L::table::ColumnModes + 2, 0), Patch::int16(L::table::ColumnWidths, 33),
                     Patch::int16(L::table::ColumnWidths + 2, 33), Patch::int16(L::table::ColumnWidths + 4, 34),
                     Patch::byte(L::table::WidthInPercent, 1), Patch::byte(L::table::WidthPercentage, 60),
                     Patch::byte(L::table::CellSpacing, 8),   Patch::int32(L::table::Background, -1),
                     Patch::int32(L::table::HasContent, 1)};
    // Yellow page (red in the low byte); a GIF, a JPEG and a table of three empty cells.
    open({page("<Z S0 N6 I-20 l40 >first<Z S0 N6 I-20 l40 >second<Z S0 l40 ><$10000000><Z S0 l40 ><$10000001><Z S0 ><$08000000><Z S1 ><T><Z S1 ><T><Z S1 ><T>"
               "<Z S0 >end",
               0x00FFFF),
          image(gif, "half.gif"), image(engine::testing::writeJpeg(40, 40, 255, 0, 0), "red.jpg"),
          image(engine::testing::writeGif(4, 2, {solid(4, 2, 3)}, -1), "blue.gif"), placement(0, 40, 40),
          placement(1, 40, 40), table});
    TextPrintJob job(setup);
    // Set on the job before PrintPages, which draws the sheets; the yellow looked for below comes
    // from the page's own background.
    job.pageBackground = true;
    job.nestedBackgrounds = true;
    ASSERT_TRUE(PrintPages(set, {0}, job));
    ASSERT_TRUE(job.End()) << job.Error().toStdString();

    // The text itself holds no digits, so 1. and 2. are the numbers printed for the two N6
    // paragraphs.
    EXPECT_EQ(testing::pdfWords(pdf), (QStringList{"1.", "first", "2.", "second", "end"}));
    const QImage sheet = firstSheet(pdf);
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR"))  // to look at it
        sheet.save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/printed-chapter.png"));
    // A row runs across the whole sheet: white margin, yellow page, the object, yellow page, white
    // margin. Any row that matches is enough, so the exact height of an object does not matter.
    const QStringList rows = allRows(sheet);
    // The GIF's transparent colour prints white, not the page behind it; its other half blue.
    EXPECT_TRUE(rows.contains(QStringLiteral("WYWYW"))) << rows.join(' ').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("WYBYW")));
    EXPECT_TRUE(rows.contains(QStringLiteral("WYRYW")));  // the JPEG
    // Cells: 0x01FFFFFF white, 0x3000002 the blue picture, 0x02000000 transparent (the
    // page shows through), between them the transparent table's spacing.
    EXPECT_TRUE(rows.contains(QStringLiteral("WYWYBYW")));
}

TEST_F(PrintObjectsTest, APageBackgroundPictureTilesEverySheet) {
    // 8 × 8: left half red, right half blue; at 25 mm per 100 pixels a tile is 2 mm wide.
    QByteArray halves;
    // Each row is four red and four blue pixels, so a tile edge shows in every row of the sheet it
    // covers.
    for (int y = 0; y < 8; ++y) halves += QByteArray(4, 1) + QByteArray(4, 3);
    ObjectPlan tiled = page("<Z S0 >" + QByteArray("many words ").repeated(600), 0x00FFFF);
    // Comes after the -1 that page() set for the same field and has to win over it. Yellow stays
    // as the colour beneath, where it would show through any gap between tiles.
    tiled.patches << Patch::int32(L::page::Picture, 0);
    open({tiled, image(engine::testing::writeGif(8, 8, {{QRect(0, 0, 8, 8), halves, 0, 1, -1}}, -1), "tile.gif")});
    TextPrintJob job(setup);
    job.pageBackground = true;
    ASSERT_TRUE(PrintPages(set, {0}, job));
    ASSERT_TRUE(job.End()) << job.Error().toStdString();
    // The text must run to a second sheet, as the tiling has to start again there.
    ASSERT_EQ(testing::pdfPages(pdf), 2);
    for (int sheet : {1, 2}) {
        const QImage image = testing::pdfSheet(pdf, sheet);
        // A row between text lines: the tiles alternate red and blue across the width, no
        // yellow shows through an opaque picture.
        int best = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QString row = rowColours(image, y);
            // A row with black crosses text and one with yellow shows the page colour, so neither
            // can prove a clean run of tiles.
            if (!row.contains(QLatin1Char('Y')) && !row.contains(QLatin1Char('K'))) {
                best = std::max(best, static_cast<int>(row.count(QStringLiteral("RB"))));
            }
        }
        // With margins of 25 mm an A4 sheet has 160 mm for text, or 80 tiles of 2 mm. A tile is
        // only about 4 pixels wide here and some blend, so half of them is enough.
        EXPECT_GT(best, 40) << "sheet " << sheet;
    }
}

TEST_F(PrintObjectsTest, ATableLongerThanASheetGoesOnOverSheetsWithEveryCellLineOnce) {
    // Two columns of 150 rows; the right cells hold two lines each, so rows are uneven.
    ObjectPlan table;
    table.kind = 8;
    // The row count is written as one byte, so a longer test table could have at most 255 rows
    // this way.
    table.patches = {Patch::byte(L::table::Rows, 150),        Patch::byte(L::table::Columns, 2),
                     Patch::byte(L::table::ColumnModes, 0),   Patch::byte(L::table::ColumnModes + 1, 0),
                     Patch::int16(L::table::ColumnWidths, 50), Patch::int16(L::table::ColumnWidths + 2, 50),
                     Patch::byte(L::table::WidthInPercent, 1), Patch::byte(L::table::WidthPercentage, 100),
                     Patch::byte(L::table::CellSpacing, 2),   Patch::int32(L::table::Background, -1)};
    QByteArray text = "<Z S0 >before<Z S0 ><$08000000>";
    QStringList expected{"before"};
    for (int r = 0; r < 150; ++r) {
        const QByteArray n = QByteArray::number(r);
        // A <T> ends a cell, and the right cell holds two paragraphs before its own. The number
        // makes each word unique, so a line lost or printed twice can be named.
        text += "<Z S1 >left" + n + "<T><Z S1 >upper" + n + "<Z S1 >lower" + n + "<T>";
        expected << "left" + n << "upper" + n << "lower" + n;
    }
    text += "<Z S0 >after";
    expected << "after";
    open({page(text), table});
    TextPrintJob job(setup);
    ASSERT_TRUE(PrintPages(set, {0}, job));
    ASSERT_TRUE(job.End()) << job.Error().toStdString();
    // The right column alone has 300 lines, too many for two sheets.
    EXPECT_GE(testing::pdfPages(pdf), 3);
    // The table begins on the first sheet, below the text before it.
    EXPECT_TRUE(testing::pdfText(pdf).section(QLatin1Char('\f'), 0, 0).contains(QStringLiteral("left0")));
    EXPECT_EQ(testing::pdfPages(pdf), job.Sheets());
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR"))  // to look at the break between sheets
        testing::pdfSheet(pdf, 2).save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/long-table-sheet2.png"));
    // pdftotext reads the two columns of a sheet one after the other; every word once,
    // and none reaching into the bottom margin (25 mm) as a line cut by the sheet's end would.
    QStringList words;
    // An A4 sheet is about 842 points high and 25 mm are 70.9 points, so no word may reach below
    // about 772, one point of tolerance included.
    for (const testing::PdfWord& word : testing::pdfWordBoxes(pdf)) {
        words << word.text;
        EXPECT_LE(word.box.bottom(), word.sheetSize.height() - 25 / 25.4 * 72 + 1)
            << word.text.toStdString() << " on sheet " << word.sheet;
    }
    // Sorting sets aside the order in which the columns were read but keeps duplicates, so a line
    // repeated at a sheet break still makes the lists differ.
    words.sort();
    expected.sort();
    EXPECT_EQ(words, expected);
}

TEST_F(PrintObjectsTest, APictureNotInTheBookComesFromItsExternalFileWhenThereIsOne) {
    const QString jpeg = testsupport::scratchDir() + QStringLiteral("/outside.jpg");
    {
        QFile file(jpeg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(engine::testing::writeJpeg(60, 60, 255, 0, 0));
    }
    // Worked out in whole numbers from the left: 25 mm are 295 printer pixels at 300 dots per
    // inch, so 60 screen pixels give 177, and at 50 dots per inch 29. Changing the order of the
    // factors would change the rounding.
    const struct {
        QString file;
        int redSide;  // at 50 dpi; 0: nothing printed
    } cases[] = {{jpeg, 60 * 295 / 100 * 50 / 300}, {testsupport::scratchDir() + QStringLiteral("/missing.jpg"), 0}};
    for (const auto& c : cases) {
        // No picture in the book and a size of 0 × 0, so the printed size has to come from the
        // file itself.
        ObjectPlan outside = placement(-1, 0, 0);
        outside.fields = {{"externalfile", c.file.toUtf8()}};
        open({page("<Z S0 >a <$10000000> b"), outside});
        // Both rounds print to the same name. Without this, the second could read the red square
        // of the first.
        QFile::remove(pdf);
        TextPrintJob job(setup);
        ASSERT_TRUE(PrintPages(set, {0}, job));
        ASSERT_TRUE(job.End()) << job.Error().toStdString();
        // The words around the picture must print in both rounds; a missing file leaves out the
        // picture, not the text.
        EXPECT_EQ(testing::pdfWords(pdf), (QStringList{"a", "b"}));
        const QImage sheet = firstSheet(pdf);
        // Stays empty with a width and height of 0 when no red is found, which is what the missing
        // file expects.
        QRect red;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (rowColours(sheet.copy(x, y, 1, 1), 0) == QLatin1String("R")) red |= QRect(x, y, 1, 1);
        EXPECT_NEAR(red.width(), c.redSide, 2) << c.file.toStdString();
        EXPECT_NEAR(red.height(), c.redSide, 2) << c.file.toStdString();
    }
}

TEST_F(PrintObjectsTest, SubTextsFrameThePageAndAFirstVersionTextPrintsNothing) {
    ObjectPlan main = page("<Z S0 >middle words");
    // The numbers are those of the pages given to open(): 1 is printed before the main text and 2
    // after it, though only page 0 is asked for.
    main.patches << Patch::int32(L::page::FirstSubText, 1) << Patch::int32(L::page::SecondSubText, 2);
    open({main, page("<Z S0 >leading"), page("<Z S0 >trailing")});
    {
        // The block ends this job's life before a second job uses the same setup and file.
        TextPrintJob job(setup);
        ASSERT_TRUE(PrintPages(set, {0}, job));
        ASSERT_TRUE(job.End()) << job.Error().toStdString();
        EXPECT_EQ(testing::pdfText(pdf).simplified(),
                  QStringLiteral("leading middle words trailing"));
    }
    // Otherwise the check at the end would find the PDF of the first job.
    QFile::remove(pdf);

    engine::TAEHtesto old;  // not in a book: printed as it is
    old.SetContent(QByteArray("<Z S0 >old text") + '\0');
    // Marks the text as the first version of the format. A kind of text that cannot be printed
    // must raise an error dialog and leave no file.
    old.Record().setByte(L::page::TextFormat, 1);
    convert::BookStyles styles;
    TextPrintJob job(setup);
    TAEHpageP printed(job, styles, nullptr);
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    // Riempi returns true even here; that nothing was printed shows only in End, so a caller has
    // to look at both.
    EXPECT_TRUE(printed.Riempi(old));
    EXPECT_FALSE(job.End());
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
}  // namespace print
