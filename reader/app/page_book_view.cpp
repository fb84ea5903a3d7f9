/*
 * Shows one page of a book at a time in a page window that it owns. The book is a plain pointer
 * set from outside, so navigation checks it first. Cover and contents requests end in setMainPage,
 * which loads the page, records its number and reports the change.
 */
#include "reader/app/page_book_view.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/render/page/control_factory.h"

#include <QVBoxLayout>

namespace readerapp {

PageBookView::PageBookView() {
    setObjectName(QStringLiteral("Editor"));
    render::RegisterRenderControls();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    window_ = new render::TAEHpage(this);
    window_->SetFrameSet(this);
    window_->SetReadOnly(true);
    layout->addWidget(window_);
}

PageBookView::~PageBookView() {
    // The page window unloads its page through this frame set, so it goes first.
    delete window_;
}

void PageBookView::clear() {
    window_->UnloadPage();
    page_ = -1;
}

void PageBookView::setMainPage(int page) {
    if (!set_ || page < 0 || page >= set_->GetObjectCount(0) || !set_->GetPage(page)) return;
    window_->LoadPage(set_->GetPage(page));
    // Stored before the callback, so a listener that reads mainPage() gets the new number.
    page_ = page;
    if (OnPageChanged) OnPageChanged();
}

void PageBookView::showCover() {
    if (set_) setMainPage(set_->GetCoverPage());
}

void PageBookView::showContents() {
    if (set_) setMainPage(set_->GetSummaryPage());
}

void PageBookView::setReadOnly(bool readOnly) {
    window_->SetReadOnly(readOnly);
}

}  // namespace readerapp
