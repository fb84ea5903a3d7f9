#pragma once
// The open book shown through the frame set `Editor`: a page with a frame map shows its
// frames, every leaf its page window. The frame set does not jump on links itself
// (`AutoJump` off): every link goes to the main window as a `LinkEvent`, and the window
// decides which frame shows the target and keeps the history of pages visited.

#include "reader/app/book_view.h"
#include "reader/render/frames/frame_set.h"

#include <QPointer>

namespace readerapp {

class FrameSetBookView final : public BookView {
public:
    FrameSetBookView();
    ~FrameSetBookView() override;

    QWidget* widget() override { return editor_; }
    render::frames::TInsiemeCornici& Editor() { return *editor_; }

    void setBook(engine::TAEHset* set) override;
    void clear() override;
    int mainPage() const override;
    void setMainPage(int page) override;
    void showCover() override;
    void showContents() override;
    void setReadOnly(bool readOnly) override;
    void setShowNested(bool on) override;
    void scrollToAnchor(int anchor) override;
    bool showingTemporaryView() const override;
    bool findInPage(const QString& word, bool fromSelection, render::SearchOptions options) override;
    void caretToPageStart() override;
    bool showInBoxFrame(quint64 boxId, engine::TAEHoggetto* target, int anchor, bool withFrames) override;
    bool showInNamedFrame(const QString& name, engine::TAEHoggetto* target, int anchor, bool withFrames) override;
    QRect boxOnScreen(quint64 boxId) const override;
    void copySelection() override;
    void selectAll() override;
    void popupSelectAll() override;
    void popupCopy() override;
    void popupFollowLink() override;
    bool copyBackground() override;

    // The main window's view of a link the frame set followed.
    LinkEvent EventFor(const render::frames::LinkRequest& request, engine::TAEHoggetto* link) const;

private:
    void contextMenu(QWidget* control, const QPoint& globalPos);

    QPointer<render::frames::TInsiemeCornici> editor_;
    QPointer<QWidget> popupControl_;  // the control under the last pop-up menu
    qint32 popupLink_ = -1;           // the link value under it in a text box
    bool rebuilding_ = false;         // "Show frames" builds the same page again
};

}  // namespace readerapp
