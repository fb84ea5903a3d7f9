/*
 * Feeds the listed pages one by one into a job the caller owns, with one set of paragraph styles
 * shared by them all.
 */
#include "reader/print/page_printer.h"

#include "reader/convert/book_styles.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/print/print_objects.h"

namespace print {

bool PrintPages(engine::TAEHset& set, const QList<qint32>& pages, TextPrintJob& job) {
    convert::BookStyles styles(&set);
    for (qint32 index : pages) {
        // A negative index never reaches GetPage and is skipped like a missing page.
        engine::TAEHtesto* stored = index >= 0 ? set.GetPage(index) : nullptr;
        if (!stored || stored->IsDeleted()) {
            continue;
        }
        TAEHpageP page(job, styles, &set);
        if (!page.Riempi(*stored)) {
            return false;
        }
    }
    return true;
}

}  // namespace print
