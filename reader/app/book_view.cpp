#include "reader/app/book_view.h"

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
    if (!set_ || page < 0 || page >= set_->GetObjectCount(0)) return;
    page_ = page;
    setText(tr("Page %1").arg(page));
    if (OnPageChanged) OnPageChanged();
}

void PlainBookView::showCover() {
    if (set_) setMainPage(set_->GetCoverPage());
}

void PlainBookView::showContents() {
    if (set_) setMainPage(set_->GetSummaryPage());
}

}  // namespace readerapp
