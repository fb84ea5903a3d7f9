#pragma once
// Prints pages of a book, in the order listed, as one print job: each page starts a new
// sheet and is printed from its working copy with the book's paragraph styles. Pages
// that do not exist and protected pages that do not open are skipped without a message.

#include "reader/print/text_printer.h"

#include <QList>

namespace engine {
class TAEHset;
}

namespace print {

// False on a printer error (the job's Error tells why; nothing further is printed).
// The job is left open for more pages; the caller ends it.
bool PrintPages(engine::TAEHset& set, const QList<qint32>& pages, TextPrintJob& job);

}  // namespace print
