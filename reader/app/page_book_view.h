#pragma once
// The open book's main page in a page window. Until the frame set is on the main window
// it shows one page, without the book's frame maps; links are followed by the frame set.

#include "reader/app/book_view.h"
#include "reader/engine/docset/undo.h"
#include "reader/render/page/page_window.h"

namespace readerapp {

class PageBookView final : public QWidget, public BookView, public render::PageFrameSet {
public:
    PageBookView();
    ~PageBookView() override;

    QWidget* widget() override { return this; }
    void setBook(engine::TAEHset* set) override { set_ = set; }
    void clear() override;
    int mainPage() const override { return page_; }
    void setMainPage(int page) override;
    void showCover() override;
    void showContents() override;
    void setReadOnly(bool readOnly) override;
    render::TAEHpage* PageWindow() const { return window_; }

    // What the page window asks of its frame set.
    engine::TAEHset* DocumentSet() const override { return set_; }
    engine::TAEHundoIndiciList& PageRegistry() override { return pages_; }
    int FrameSetNumber() const override { return 0; }
    quint64 FrameSetId() const override { return quint64(reinterpret_cast<quintptr>(this)); }
    void FollowLink(QWidget*, engine::TAEHoggetto*) override {}
    void QueueFollowLink(const render::FollowLinkRequest&) override {}
    void SelectionChanged(quint64) override {}
    void Clicked(quint64) override {}
    void OpenDroppedBook(const QString&) override {}
    void FilesDropped(const QStringList&, quint64) override {}
    void OpenExternal(const QString&) override {}

private:
    engine::TAEHset* set_ = nullptr;
    engine::TAEHundoIndiciList pages_;
    render::TAEHpage* window_ = nullptr;
    int page_ = -1;
};

}  // namespace readerapp
