#pragma once
// Prints the text of one text box (a link whose "onclick" asks for "print(1)"): the
// printer profile "PrinterSettings1" is loaded, the printer dialog shown and the profile
// saved again; when the dialog is confirmed the box's main text prints as one job, with
// no backgrounds. The box and its book are only read.

#include "reader/print/page_setup.h"

#include <functional>

class QPrinter;

namespace engine {
class TAEHset;
}
namespace render {
class TAEHbox;
}

namespace print {

// What the printer dialog answers: whether the user confirmed. It may change the printer.
// The program installs one that shows the platform's dialog; without one nothing prints.
using PrintDialogAnswerer = std::function<bool(QPrinter& printer)>;
PrintDialogAnswerer SetPrintDialogAnswerer(PrintDialogAnswerer answerer);
// The installed answerer's reply; false without one.
bool AskPrintDialog(QPrinter& printer);

// True when the box was printed, with the paragraph styles of the book (none: the
// built-in ones). A printer error shows its message and answers false.
bool PrintTextBox(const render::TAEHbox& box, engine::TAEHset* book, TPageSetupDialog& setup);

}  // namespace print
