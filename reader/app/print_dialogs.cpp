/*
 * Connects the print module to Qt's printer and page setup dialogs through two callbacks, each
 * running a modal dialog and returning whether it was accepted. On the offscreen platform neither
 * is registered.
 */
#include "reader/app/print_dialogs.h"

#include "reader/print/box_printer.h"
#include "reader/print/page_setup.h"

#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace readerapp {

void InstallPrintDialogs() {
    if (QGuiApplication::platformName() == u"offscreen") return;
    print::SetPrintDialogAnswerer([](QPrinter& printer) {
        QPrintDialog dialog(&printer);
        return dialog.exec() == QDialog::Accepted;
    });
    // The margins travel in hundredths of a millimetre; the dialog shows millimetres.
    print::SetPageSetupAnswerer([](QPrinter& printer, print::Margins& margins, print::TPageOptions) {
        printer.setPageMargins(QMarginsF(margins.left / 100.0, margins.top / 100.0, margins.right / 100.0,
                                         margins.bottom / 100.0),
                               QPageLayout::Millimeter);
        QPageSetupDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted) return false;
        const QMarginsF chosen = printer.pageLayout().margins(QPageLayout::Millimeter);
        // Rounded rather than cut: 12.5 mm gives 1250, and a product just under 1270 gives 1270
        // where a plain cast would give 1269. After Cancel this is not reached, so the caller's
        // margins stay as they were.
        margins = {int(std::lround(chosen.left() * 100)), int(std::lround(chosen.top() * 100)),
                   int(std::lround(chosen.right() * 100)), int(std::lround(chosen.bottom() * 100))};
        return true;
    });
}

}  // namespace readerapp
