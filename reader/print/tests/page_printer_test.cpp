/*
 * Tests printing a list of book pages as one job. A small book is built in memory, written to disk
 * and loaded, then PrintPages feeds the listed pages to a TextPrintJob whose printer writes a PDF.
 * The job must be ended before the file is read back, and its sheet count and the text of each
 * sheet are compared with the list.
 */
#include "reader/print/page_printer.h"

#include "platform/testsupport/test_env.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/print/tests/pdf_readback.h"
#include "tools/aehbuild/aehbuild.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QProcess>

namespace print {
namespace {

using testing::pdfText;

TEST(PagePrinter, ListedPagesPrintInListOrderAsOneJobSkippingMissingAndLockedOnes) {
    aehbuild::BookPlan plan;
    for (const char* word : {"zero", "one", "two"}) {
        aehbuild::ObjectPlan page;
        page.title = QByteArray("Page ") + word;
        page.content = QByteArray("<Z S0 >Text of page ") + word + '\0';
        plan.objects << page;
    }
    aehbuild::ObjectPlan locked;
    locked.title = "Locked";
    locked.content = QByteArray("<Z S0 >secret words") + '\0';
    locked.protection = aehbuild::Protection{1, "pw"};
    plan.objects << locked;
    const QString book = testsupport::scratchDir() + QStringLiteral("/pages.aeh");
    {
        // The inner scope closes the file, so its bytes are on disk before LoadEbookFile reads it.
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(aehbuild::build(plan).bytes);
    }
    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(book));

    const QString pdf = testsupport::scratchDir() + QStringLiteral("/pages.pdf");
    TPageSetupDialog setup;
    setup.SetUpAsMainWindow();
    setup.Printer().setOutputFormat(QPrinter::PdfFormat);
    setup.Printer().setOutputFileName(pdf);
    TextPrintJob job(setup);
    // The protected page asks for its password; no answer skips it.
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::PasswordPrompt, platform::dialogs::Button::Cancel);
    // The book has objects 0 to 3, so 99 and -1 do not exist, and 3 is the locked page whose
    // prompt is cancelled. That leaves 2, 0, 1, and PrintPages still returns true.
    ASSERT_TRUE(PrintPages(set, {2, 0, 99, 3, -1, 1}, job));
    ASSERT_TRUE(job.End()) << job.Error().toStdString();
    // The document name carries the title of the first listed page, number 2.
    EXPECT_EQ(setup.Printer().docName(), QStringLiteral("Scrivolt, pag: Page two"));
    EXPECT_EQ(job.Sheets(), 3);
    // pdftotext ends a page with a form feed, so the empty piece after the last one has to be
    // skipped.
    const QStringList sheets = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0].simplified(), QStringLiteral("Text of page two"));
    EXPECT_EQ(sheets[1].simplified(), QStringLiteral("Text of page zero"));
    EXPECT_EQ(sheets[2].simplified(), QStringLiteral("Text of page one"));
}

}  // namespace
}  // namespace print
