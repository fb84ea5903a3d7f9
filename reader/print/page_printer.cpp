#include "reader/print/page_printer.h"

#include "platform/text/cp1252.h"
#include "reader/convert/book_styles.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/content_password.h"
#include "reader/engine/format/layout.h"

#include <memory>

namespace print {

bool PrintPages(engine::TAEHset& set, const QList<qint32>& pages, TextPrintJob& job) {
    convert::BookStyles styles(&set);
    for (qint32 index : pages) {
        engine::TAEHtesto* stored = index >= 0 ? set.GetPage(index) : nullptr;
        if (!stored || stored->IsDeleted() || !engine::DecodifIfNeeded(*stored)) {
            continue;
        }
        std::unique_ptr<engine::TAEHtesto> copy = stored->MakeDisplayCopy(true, nullptr, nullptr);
        if (!copy) {
            continue;
        }
        const auto background = static_cast<quint32>(stored->Record().int32At(engine::layout::page::Background));
        if (!job.PrintText(copy->MemoryContent(), styles, background,
                           platform::text::decodeCp1252(stored->GetTitle()))) {
            return false;
        }
    }
    return true;
}

}  // namespace print
