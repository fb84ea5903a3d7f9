/*
 * Tests printing a rich text box through PrintTextBox, with a PDF file in place of paper. The
 * print dialog is replaced by an answerer function that sets up the QPrinter and returns whether
 * the user confirmed. The checks then look at the return value, the text left in the box and the
 * PDF as pdftotext reads it. The answerer outlives a single call, so both tests keep the previous
 * one and put it back.
 */
#include "reader/print/box_printer.h"

#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/richtext/aeh_box.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QProcess>

namespace print {
namespace {

// The NUL is added by hand because building a QByteArray from a literal stops before the
// terminator. SaveText must return it too, as the result is compared with these same bytes.
const QByteArray kText = QByteArray("<Z S0 >Print this box<Z S0 >and its second line") + '\0';

struct BoxFixture {
    BoxFixture() {
        box.SetBook(&context, nullptr);
        box.LoadText(context, kText);
        setup.SetUpAsMainWindow();
    }
    render::FakeMarkupContext context;
    render::TAEHbox box;
    TPageSetupDialog setup;
};

TEST(BoxPrinter, ConfirmedDialogPrintsTheBoxTextAndLeavesTheBoxAsItWas) {
    BoxFixture f;
    const QString pdf = testsupport::scratchDir() + QStringLiteral("/box.pdf");
    PrintDialogAnswerer previous = SetPrintDialogAnswerer([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    EXPECT_TRUE(PrintTextBox(f.box, nullptr, f.setup));
    // Put back before the first ASSERT, which would leave the test at once; the lambda also refers
    // to the local pdf.
    SetPrintDialogAnswerer(previous);
    EXPECT_EQ(f.box.SaveText(), kText);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).simplified(),
              QStringLiteral("Print this box and its second line"));
    // The printer choice is kept as the profile the print commands share.
    EXPECT_TRUE(platform::registry::Key::exists(platform::registry::Root::CurrentUser,
                                                QStringLiteral("\\Software\\OW\\printerProfiles\\PrnSettings_PrinterSettings1")));
}

TEST(BoxPrinter, CancelledDialogPrintsNothingAndAPrinterErrorIsShown) {
    BoxFixture f;
    const QString pdf = testsupport::scratchDir() + QStringLiteral("/cancelled.pdf");
    PrintDialogAnswerer previous = SetPrintDialogAnswerer([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return false;
    });
    EXPECT_FALSE(PrintTextBox(f.box, nullptr, f.setup));
    // The output name was already set on the printer, so a missing file shows that the refusal
    // came before any output.
    EXPECT_FALSE(QFile::exists(pdf));

    // The returned answerer is the cancelling one, so it is dropped; previous still holds the one
    // to restore.
    SetPrintDialogAnswerer([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(testsupport::scratchDir() + QStringLiteral("/no/such/folder.pdf"));
        return true;
    });
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    EXPECT_FALSE(PrintTextBox(f.box, nullptr, f.setup));
    SetPrintDialogAnswerer(previous);
    // Stops here unless exactly one dialog was seen, since the next line reads the first entry.
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains(QStringLiteral("folder.pdf"))) << dialogs.seen()[0].text.toStdString();
}

}  // namespace
}  // namespace print
