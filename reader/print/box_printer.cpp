/*
 * Prints one text box as a job of its own, in a fixed order: check for a printer, load the
 * profile, ask the dialog, save the profile, print. The dialog is a replaceable function shared by
 * the whole program.
 */
#include "reader/print/box_printer.h"

#include "platform/dialogs/dialogs.h"
#include "reader/convert/book_styles.h"
#include "reader/print/text_printer.h"
#include "reader/render/richtext/aeh_box.h"

#include <utility>

namespace print {

namespace {
// Built on first use, so it can be installed at any time during start-up.
PrintDialogAnswerer& answerer() {
    static PrintDialogAnswerer a;
    return a;
}
}  // namespace

PrintDialogAnswerer SetPrintDialogAnswerer(PrintDialogAnswerer a) { return std::exchange(answerer(), std::move(a)); }

bool AskPrintDialog(QPrinter& printer) { return answerer() ? answerer()(printer) : false; }

bool PrintTextBox(const render::TAEHbox& box, engine::TAEHset* book, TPageSetupDialog& setup) {
    const QString noPrinter =
        QStringLiteral("No printers available in Windows.\rPlease exit from the application and use Control Panel in "
                       "order to add printers.");
    if (NoPrinter()) {
        platform::dialogs::error(QString(), noPrinter);
        return false;
    }
    setup.SetIniSettings(QStringLiteral("PrinterSettings1"));
    const bool confirmed = AskPrintDialog(setup.Printer());
    // Saved before the answer is looked at, so a cancelled dialog saves the profile too.
    setup.SaveSettings();
    if (!confirmed) {
        return false;
    }
    convert::BookStyles styles(book);
    TextPrintJob job(setup);
    job.pageBackground = false;
    if (job.PrintText(box.SaveText(), styles, 0xFFFFFF, QString()) && job.End()) {
        return true;
    }
    // When PrintText fails, && skips the End above, so the job is ended here before its error is
    // shown.
    job.End();
    platform::dialogs::error(QString(), noPrinter + QStringLiteral(" (") + job.Error() + QLatin1Char(')'));
    return false;
}

}  // namespace print
