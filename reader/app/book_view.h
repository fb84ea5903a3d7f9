#pragma once
// What the main window needs of the widget that shows the open book's pages (the frame
// set `Editor`), and what that widget reports back: page changes, links, dropped files.

#include "reader/app/link_dispatch.h"
#include "reader/render/page/page_search.h"

#include <QPoint>
#include <QRect>
#include <QStringList>
#include <functional>

class QWidget;

namespace engine {
class TAEHoggetto;
class TAEHset;
}  // namespace engine

namespace readerapp {

// The right button on a page: which of the window's pop-up menus it asks for, where, and
// what that menu can offer.
struct PagePopup {
    enum class Kind {
        Text,      // a text box (no link under the pointer)
        SpecLink,  // a link of kind 10 in a text box
        GenLink,   // a link of kind 3 (an embedded file) in a text box
        Image,
        Zone,  // a zone of an image map
        Button,
        Panel,  // an object icon or panel
    };
    Kind kind = Kind::Text;
    QPoint globalPos;
    bool inCell = false;   // the text box is a table cell
    bool hasLink = false;  // there is a link to follow
};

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
    // Copies the selection made in any frame (or the control in use) to the clipboard.
    virtual void copySelection() {}
    // Selects the whole text of the text box in use.
    virtual void selectAll() {}
    // What the items of the last pop-up menu do with the control under it: select its
    // box's whole text, copy, follow its link.
    virtual void popupSelectAll() {}
    virtual void popupCopy() {}
    virtual void popupFollowLink() {}
    // Puts the background picture of the page under the last pop-up (else the main
    // page) on the clipboard; false when the page has none.
    virtual bool copyBackground() { return false; }

    // Called after the main page changed.
    std::function<void()> OnPageChanged;
    // A link clicked on a shown page; the window carries it out, page links included.
    std::function<void(const LinkEvent&)> OnDoLink;
    // Files dropped on a page.
    std::function<void(const QStringList&)> OnDropFile;
    // An address outside the program.
    std::function<void(const QString&)> OnOpenExternal;
    // The right button asked for a pop-up menu.
    std::function<void(const PagePopup&)> OnContextMenu;
};

}  // namespace readerapp
