#pragma once
// What the main window needs of the widget that shows the open book's pages (the frame
// set `Editor`), and what that widget reports back: page changes, links, dropped files.

#include "reader/app/link_dispatch.h"
#include "reader/render/page/page_search.h"

#include <QRect>
#include <QStringList>
#include <functional>

class QWidget;

namespace engine {
class TAEHoggetto;
class TAEHset;
}  // namespace engine

namespace readerapp {

class BookView {
public:
    virtual ~BookView() = default;
    virtual QWidget* widget() = 0;
    virtual void setBook(engine::TAEHset* set) = 0;
    // Shows no page.
    virtual void clear() = 0;
    virtual int mainPage() const = 0;  // -1: none
    virtual void setMainPage(int page) = 0;
    virtual void showCover() = 0;
    virtual void showContents() = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    // Pages with a frame map show their frames (else each page in one frame).
    virtual void setShowNested(bool on) = 0;
    // Scrolls the frame showing the main page to the anchor of that number.
    virtual void scrollToAnchor(int anchor) = 0;
    // The same page is being built again (frames turned on or off): no history entry.
    virtual bool showingTemporaryView() const = 0;
    // Finds a word in the shown page's text (after the selection when `fromSelection`)
    // and selects it; false when not found.
    virtual bool findInPage(const QString&, bool, render::SearchOptions) { return false; }
    // The caret back at the start of the shown page's text.
    virtual void caretToPageStart() {}
    // Shows `target` at `anchor` in the frame that holds the text box `boxId` (with the
    // target's own frames when `withFrames`); false when no frame holds that box.
    virtual bool showInBoxFrame(quint64, engine::TAEHoggetto*, int, bool) { return false; }
    // Likewise in the frame called `name`; false when the shown page has no such frame.
    virtual bool showInNamedFrame(const QString&, engine::TAEHoggetto*, int, bool) { return false; }
    // Where the text box `boxId` stands on the screen; empty when no page holds it.
    virtual QRect boxOnScreen(quint64) const { return {}; }

    // Called after the main page changed.
    std::function<void()> OnPageChanged;
    // A link clicked on a shown page; the window carries it out, page links included.
    std::function<void(const LinkEvent&)> OnDoLink;
    // Files dropped on a page.
    std::function<void(const QStringList&)> OnDropFile;
    // An address outside the program.
    std::function<void(const QString&)> OnOpenExternal;
};

}  // namespace readerapp
