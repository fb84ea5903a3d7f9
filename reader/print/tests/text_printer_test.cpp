/*
 * Prints marked-up texts to PDF files in a scratch folder and reads words, page counts and pixels
 * back from them. A fixture supplies the page setup and the markup context, and a print job
 * borrows both. Each successful test calls PrintText once or more and then End, and only after
 * that opens the file, because the PDF is complete only once the job has ended.
 */
#include "reader/print/text_printer.h"

#include "platform/testsupport/test_env.h"
#include "reader/render/markup/fake_markup_context.h"
#include "reader/print/tests/pdf_readback.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>

namespace print {
namespace {

using testing::pdfPages;
using testing::pdfWords;
QImage sheet(const QString& pdf, int page) {
    return testing::pdfSheet(pdf, page);
}

// The output file is named after SetUpAsMainWindow, which picks a file of its own for a PDF
// printer without one. UpdateFactors comes last, so that the length factors belong to the 300 dpi
// set just before. The job keeps a reference to the setup, so the fixture must be declared before
// the job and outlive it.
struct Fixture {
    explicit Fixture(const QString& name) : pdf(testsupport::scratchDir() + QLatin1Char('/') + name) {
        setup.SetUpAsMainWindow();
        setup.Printer().setOutputFormat(QPrinter::PdfFormat);
        setup.Printer().setOutputFileName(pdf);
        setup.Printer().setResolution(300);
        setup.UpdateFactors();
    }
    QString pdf;
    TPageSetupDialog setup;
    render::FakeMarkupContext book;
};

// Numbered words make a lost, repeated or swapped word visible: words(20, 2) gives "word20 word21
// ".
QByteArray words(int from, int count) {
    QByteArray text;
    for (int i = from; i < from + count; ++i) text += "word" + QByteArray::number(i) + ' ';
    return text;
}

TEST(TextPrinter, ShortTextIsOneSheetAndALongOneFollowsOnSheetsWithEveryWordOnce) {
    Fixture f(QStringLiteral("short.pdf"));
    {
        TextPrintJob job(f.setup);
        ASSERT_TRUE(job.PrintText("<Z S0 >Hello printed world", f.book, 0xFFFFFF, QStringLiteral("one")));
        ASSERT_TRUE(job.End()) << job.Error().toStdString();
    }
    EXPECT_EQ(pdfPages(f.pdf), 1);
    EXPECT_EQ(pdfWords(f.pdf), (QStringList{"Hello", "printed", "world"}));

    Fixture g(QStringLiteral("long.pdf"));
    // Sixty paragraphs of twenty words give word0 to word1199. The comparison with the full list
    // fails if a line is dropped or printed twice where one sheet ends and the next begins.
    QByteArray text;
    QStringList expected;
    for (int p = 0; p < 60; ++p) {
        text += "<Z S0 >" + words(p * 20, 20);
        for (int i = p * 20; i < p * 20 + 20; ++i) expected << QStringLiteral("word%1").arg(i);
    }
    TextPrintJob job(g.setup);
    ASSERT_TRUE(job.PrintText(text, g.book, 0xFFFFFF, QStringLiteral("long")));
    ASSERT_TRUE(job.End());
    EXPECT_GT(pdfPages(g.pdf), 1);
    // The job's own sheet count has to agree with the pages found in the file.
    EXPECT_EQ(pdfPages(g.pdf), job.Sheets());
    EXPECT_EQ(pdfWords(g.pdf), expected);
}

TEST(TextPrinter, NumberedParagraphsRestartAfterAPlainOne) {
    Fixture f(QStringLiteral("numbers.pdf"));
    TextPrintJob job(f.setup);
    // The plain paragraph ends the first list, so gamma is numbered 1 and not 3. The number is
    // drawn apart from the text and is read back as a word of its own.
    ASSERT_TRUE(job.PrintText("<Z S0 N6 I-20 l40 >alpha<Z S0 N6 I-20 l40 >beta<Z S0 >plain<Z S0 N6 I-20 l40 >gamma",
                              f.book, 0xFFFFFF, QStringLiteral("n")));
    ASSERT_TRUE(job.End());
    EXPECT_EQ(pdfWords(f.pdf), (QStringList{"1.", "alpha", "2.", "beta", "plain", "1.", "gamma"}));
}

TEST(TextPrinter, ListedTextsAreOneJobInOrderEachOnItsOwnSheet) {
    Fixture f(QStringLiteral("three.pdf"));
    TextPrintJob job(f.setup);
    for (const char* t : {"<Z S0 >first", "<Z S0 >second", "<Z S0 >third"}) {
        // The mark "<Z S0 >" is seven characters long, so t + 7 is the bare word, used here as the
        // title.
        ASSERT_TRUE(job.PrintText(t, f.book, 0xFFFFFF, QString::fromLatin1(t + 7)));
    }
    ASSERT_TRUE(job.End());
    // Only the first title reaches the document name, since later texts join the job that is
    // already open.
    EXPECT_EQ(f.setup.Printer().docName(), QStringLiteral("Scrivolt, pag: first"));
    EXPECT_EQ(pdfPages(f.pdf), 3);
    EXPECT_EQ(pdfWords(f.pdf), (QStringList{"first", "second", "third"}));
}

// The first dark pixel's column and row on a sheet rendered at 50 dpi.
QPoint firstInk(const QImage& image, bool byColumn) {
    // By column, the scan goes from left to right and the result's x is the leftmost ink; by row,
    // it goes from top to bottom and y is the topmost. The other coordinate is just where that
    // first hit lay, so the caller uses one of the two.
    for (int a = 0; a < (byColumn ? image.width() : image.height()); ++a) {
        for (int b = 0; b < (byColumn ? image.height() : image.width()); ++b) {
            const QColor c = image.pixelColor(byColumn ? a : b, byColumn ? b : a);
            if (c.lightness() < 128) return byColumn ? QPoint(a, b) : QPoint(b, a);
        }
    }
    // A sheet without ink gives -1, which fails the lower bounds in the margin test.
    return {-1, -1};
}

TEST(TextPrinter, TextStartsAtTheMarginsAndTheBackgroundCoversEverySheet) {
    Fixture f(QStringLiteral("margins.pdf"));
    f.setup.SetMarginLeft(3000);  // 30 mm
    f.setup.SetMarginTop(4000);   // 40 mm
    QByteArray text;
    for (int p = 0; p < 80; ++p) text += "<Z S0 >" + words(p * 10, 10);
    TextPrintJob job(f.setup);
    // Like the margins, the flag is set before PrintText, which reads it while painting each
    // sheet.
    job.pageBackground = true;
    ASSERT_TRUE(job.PrintText(text, f.book, 0x00FFFF, QStringLiteral("m")));  // yellow: red in the low byte
    ASSERT_TRUE(job.End());
    ASSERT_GE(pdfPages(f.pdf), 2);
    // At 50 dpi a millimetre is about 1.97 pixels, so the 30 mm margin lies near column 59 and the
    // 40 mm margin near row 79.
    const double dotsPerMm = 50 / 25.4;
    const QImage first = sheet(f.pdf, 1);
    ASSERT_FALSE(first.isNull());
    // Text inks a little right of and below the margin (the glyph's side bearing and the
    // line's ascent above the letters), never left of or above it.
    const int left = firstInk(first, true).x();
    const int top = firstInk(first, false).y();
    EXPECT_GE(left, 30 * dotsPerMm - 2);
    EXPECT_LE(left, 30 * dotsPerMm + 4);
    EXPECT_GE(top, 40 * dotsPerMm - 2);
    EXPECT_LE(top, 40 * dotsPerMm + 8);
    for (int page : {1, 2}) {
        const QImage image = page == 1 ? first : sheet(f.pdf, 2);
        // Right of the text, inside the right margin.
        EXPECT_EQ(image.pixelColor(int(182 * dotsPerMm), int(45 * dotsPerMm)), QColor(255, 255, 0)) << page;
        // Pixel 5 is about 2.5 mm from the paper edge. The background fills the print rectangle
        // only, so the paper stays white there.
        EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white)) << page;  // outside the margins
    }
}

TEST(TextPrinter, AnUnwritableOutputIsAnErrorWithItsReason) {
    Fixture f(QStringLiteral("missing-folder/out.pdf"));
    TextPrintJob job(f.setup);
    // The folder does not exist, so the job fails while opening. End then reports failure as well
    // and leaves the first reason in place.
    EXPECT_FALSE(job.PrintText("<Z S0 >text", f.book, 0xFFFFFF, QStringLiteral("x")));
    EXPECT_FALSE(job.End());
    EXPECT_TRUE(job.Error().contains(f.pdf)) << job.Error().toStdString();
    EXPECT_FALSE(QFile::exists(f.pdf));
}

// Printing to a file that nobody named (no printer installed, nothing chosen) goes to the
// user's documents folder, never over a file that is already there.
TEST(TextPrinter, WithoutANamedFileTheOutputGoesToTheDocumentsFolder) {
    const QString home = testsupport::scratchDir() + QStringLiteral("/home");
    QDir().mkpath(home);
    // The expected paths lie under this home, so the search for the documents folder must follow
    // HOME and stay away from the real user's files.
    const testsupport::ScopedEnvironmentVariable homeVariable("HOME", QFile::encodeName(home));
    const struct {
        const char* name;
        bool documentsFolder;
        bool earlierFile;
        QString expected;
    } cases[] = {
        {"no documents folder", false, false, home + QStringLiteral("/Tarnview.pdf")},
        {"documents folder", true, false, home + QStringLiteral("/Documents/Tarnview.pdf")},
        {"a file of that name is kept", true, true, home + QStringLiteral("/Documents/Tarnview (2).pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty home, because a PDF left by an earlier case could change
        // which file name is free.
        QDir(home).removeRecursively();
        QDir().mkpath(c.documentsFolder ? home + QStringLiteral("/Documents") : home);
        if (c.earlierFile) {
            QFile earlier(home + QStringLiteral("/Documents/Tarnview.pdf"));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("the user's own file");
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(300);
        TPageSetupDialog setup(&printer);
        // No output file has been named up to here; this call has to choose one, and the next line
        // checks the choice.
        setup.SetUpAsMainWindow();
        EXPECT_EQ(printer.outputFileName(), c.expected);
        render::FakeMarkupContext book;
        TextPrintJob job(setup);
        ASSERT_TRUE(job.PrintText("<Z S0 >Printed without a printer", book, 0xFFFFFF, QStringLiteral("one")));
        ASSERT_TRUE(job.End()) << job.Error().toStdString();
        EXPECT_EQ(pdfWords(c.expected), (QStringList{"Printed", "without", "a", "printer"}));
        if (c.earlierFile) {
            QFile earlier(home + QStringLiteral("/Documents/Tarnview.pdf"));
            ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
            // The content is compared, not just the file's existence, to show that printing did
            // not overwrite it.
            EXPECT_EQ(earlier.readAll(), QByteArray("the user's own file"));
        }
    }
    // A machine without printers: the page setup's own printer prints to that file too.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        TPageSetupDialog setup;
        EXPECT_EQ(setup.Printer().outputFormat(), QPrinter::PdfFormat);
        // Only the start of the name is checked: the last case left files in this folder, so a
        // number may follow.
        EXPECT_TRUE(setup.Printer().outputFileName().startsWith(home + QStringLiteral("/Documents/Tarnview")));
    }
}

}  // namespace
}  // namespace print
