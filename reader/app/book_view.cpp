/*
 * Stands in for a full page view with a plain label: it shows the number and title of the current
 * page, and the cover and contents calls both go through setMainPage().
 */
#include "reader/app/book_view.h"

#include "platform/text/cp1252.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"

namespace readerapp {

PlainBookView::PlainBookView() {
    setObjectName(QStringLiteral("Editor"));
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
}

void PlainBookView::clear() {
    page_ = -1;
    setText({});
}

void PlainBookView::setMainPage(int page) {
    // Without a book or with a page out of range the old page stays and no callback runs. Showing
    // the current page again does run it.
    if (!set_ || page < 0 || page >= set_->GetObjectCount(0)) return;
    page_ = page;
    const engine::TAEHtesto* shown = set_->GetPage(page);
    const QString title = shown ? platform::text::decodeCp1252(shown->GetTitle()) : QString();
    setText(tr("Page %1\n%2").arg(page).arg(title));
    if (OnPageChanged) OnPageChanged();
}

void PlainBookView::showCover() {
    if (set_) setMainPage(set_->GetCoverPage());
}

void PlainBookView::showContents() {
    if (set_) setMainPage(set_->GetSummaryPage());
}

}  // namespace readerapp
