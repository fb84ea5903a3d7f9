/*
 * Adapts the frame set widget to the BookView interface the main window works with. Callbacks run
 * outward: page changes, dropped books, external targets, links and context menus raised in the
 * editor are turned into the window's own events, while navigation, searching and copying run
 * inward. A context menu leaves behind the control and link it was opened on, and the popup
 * methods act on that remembered pair, so they belong after contextMenu. Several methods look
 * through the page windows of the frames in order and stop at the first that fits.
 */
#include "reader/app/frame_set_book_view.h"

#include "reader/engine/docset/aeh_set.h"
#include "reader/render/frames/aeh_frame.h"
#include "reader/render/page/control_factory.h"
#include "reader/render/page/page_window.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/render/clipboard/zd_clipboard.h"
#include "reader/render/objects/button.h"
#include "reader/render/objects/icons.h"
#include "reader/render/objects/image.h"
#include "reader/render/richtext/aeh_box.h"

namespace readerapp {

namespace {

using render::frames::LinkRaiser;

// The frame set names what raised a link; the page's own content (no control) counts as
// the page window, which is the only raiser an object icon's link is taken from.
LinkSource SourceOf(const render::frames::LinkRequest& request) {
    switch (request.raiser) {
        case LinkRaiser::TextBox:
            return LinkSource::TextBox;
        case LinkRaiser::ObjectControl:
            return request.controlId == 0 ? LinkSource::PageWindow : LinkSource::PageControl;
        case LinkRaiser::MapZone:
            return LinkSource::Zone;
        case LinkRaiser::FrameSet:
            return LinkSource::FrameSet;
        case LinkRaiser::OtherControl:
            break;
    }
    return LinkSource::Other;
}

}  // namespace

FrameSetBookView::FrameSetBookView() {
    // Runs before the editor is built, so the render controls are registered by the time it can
    // show a page.
    render::RegisterRenderControls();
    editor_ = new render::frames::TInsiemeCornici();
    editor_->setObjectName(QStringLiteral("Editor"));
    editor_->SetReadOnly(true);
    auto& navigation = editor_->Navigation();
    // The window follows page links itself, to the frame the link asks for.
    navigation.SetAutoJump(false);
    // The lambdas test their handler when they are called, not here, so the window may set or
    // replace OnPageChanged and the others after construction.
    navigation.OnPageChanged = [this] {
        if (OnPageChanged) OnPageChanged();
    };
    navigation.OnDoLink = [this](const render::frames::LinkRequest& request, engine::TAEHoggetto* link) {
        // A request without a link object is dropped, so handlers may rely on event.link being
        // set.
        if (link && OnDoLink) OnDoLink(EventFor(request, link));
    };
    editor_->OnDropBook = [this](const QString& path) {
        if (OnDropFile) OnDropFile({path});
    };
    editor_->OnOpenExternal = [this](const QString& target) {
        if (OnOpenExternal) OnOpenExternal(target);
    };
    editor_->OnContextMenu = [this](QWidget* control, const QPoint& globalPos) { contextMenu(control, globalPos); };
}

FrameSetBookView::~FrameSetBookView() {
    // The editor is held by a QPointer, which turns null when a parent widget has already
    // destroyed it; there is then nothing left to detach or delete.
    if (!editor_) return;
    // Leaves the set's list of views while the set still exists, then goes.
    editor_->SetLinkedAEHset(nullptr);
    delete editor_;
}

void FrameSetBookView::setBook(engine::TAEHset* set) {
    editor_->SetLinkedAEHset(set);
}

void FrameSetBookView::clear() {
    editor_->Clear();
}

int FrameSetBookView::mainPage() const {
    // Every negative number is reported as -1, so callers need to test for one value only.
    return editor_->MainPageNumber() < 0 ? -1 : editor_->MainPageNumber();
}

void FrameSetBookView::setMainPage(int page) {
    // -1 is let through as the "no page" value that mainPage also reports; anything lower, or a
    // call without a book, changes nothing.
    if (page < -1 || !editor_->LinkedAEHset()) return;
    editor_->SetMainPageNumber(page);
}

void FrameSetBookView::showCover() {
    editor_->ShowCoverPage();
}

void FrameSetBookView::showContents() {
    editor_->ShowSummaryPage();
}

void FrameSetBookView::setReadOnly(bool readOnly) {
    editor_->SetReadOnly(readOnly);
}

void FrameSetBookView::setShowNested(bool on) {
    // The flag is up only while SetShowNested runs, so a page change reported from inside that
    // call finds showingTemporaryView true and can be told from a real visit.
    rebuilding_ = true;
    editor_->SetShowNested(on);
    rebuilding_ = false;
}

void FrameSetBookView::scrollToAnchor(int anchor) {
    // A negative number stands for no anchor and leaves the frames where they are.
    if (anchor < 0) return;
    // The frame that shows the main page itself; with none, the first that knows the anchor.
    const auto windows = editor_->PageWindows();
    for (render::TAEHpage* window : windows) {
        if (window->PageNumber() == editor_->MainPageNumber() && window->JumpToAnchor(anchor)) return;
    }
    for (render::TAEHpage* window : windows) {
        if (window->JumpToAnchor(anchor)) return;
    }
}

// With the editor's temporary view on, the answer is true by itself but false once
// IsShowingTmpFrameSet is also true; during a rebuild it is true in either case.
bool FrameSetBookView::showingTemporaryView() const {
    // A link shown in one frame leaves the frame set in its temporary view; the pages
    // shown after it are still pages visited. Only the same page built again is not.
    return rebuilding_ || (editor_->Navigation().ShowingTemporaryView() && !editor_->IsShowingTmpFrameSet());
}

LinkEvent FrameSetBookView::EventFor(const render::frames::LinkRequest& request, engine::TAEHoggetto* link) const {
    LinkEvent event;
    event.source = SourceOf(request);
    event.link = link;
    event.containingText = editor_->BoxText(request.boxId);
    // The box fields are filled only when a page window holds the box. Otherwise boxKnown keeps
    // its default, and the receiver must test it before using boxPage or boxId.
    if (render::TAEHpage* page = editor_->PageOfBox(request.boxId)) {
        event.boxKnown = true;
        event.boxPage = page->PageNumber();
        event.boxId = request.boxId;
    }
    if (engine::TAEHset* set = editor_->LinkedAEHset()) event.frameBook = set->AEHFileName();
    event.readOnly = editor_->ReadOnly();
    return event;
}

bool FrameSetBookView::findInPage(const QString& word, bool fromSelection, render::SearchOptions options) {
    if (!editor_ || word.isEmpty()) return false;
    editor_->SetSearchOptions(options);
    // The page windows of the frames in order: the word is found in the frame that
    // shows it.
    for (render::TAEHpage* page : editor_->PageWindows()) {
        render::TAEHbox* box = page->ContentBox();
        // A page window without a content box has no text to search, and the next frame gets its
        // turn.
        if (!box) continue;
        page->BeginSearch();
        // Continuing is decided frame by frame: one with a selection is searched from the
        // selection's end, so the selected match is not found again, and one without is searched
        // from where BeginSearch put it.
        if (fromSelection && box->HasSelection()) {
            const auto [paragraph, character] = box->GetSelEnd();
            page->StartAfterSelection(box, {}, {paragraph, character});
        }
        if (page->FindText(word)) return true;
    }
    return false;
}

bool FrameSetBookView::showInBoxFrame(quint64 boxId, engine::TAEHoggetto* target, int anchor, bool withFrames) {
    // Box id 0 means no box. False tells the caller that no frame took the target, so it can be
    // shown some other way.
    render::TAEHpage* page = boxId ? editor_->PageOfBox(boxId) : nullptr;
    return page && editor_->ShowObjectInPageFrame(page, target, anchor, withFrames ? 1 : 0);
}

bool FrameSetBookView::showInNamedFrame(const QString& name, engine::TAEHoggetto* target, int anchor,
                                        bool withFrames) {
    return !name.isEmpty() && editor_->ShowObjectInNamedFrame(name, target, anchor, withFrames ? 1 : 0);
}

QRect FrameSetBookView::boxOnScreen(quint64 boxId) const {
    render::TAEHpage* page = boxId ? editor_->PageOfBox(boxId) : nullptr;
    if (!page) return {};
    // findChildren goes down through all levels, so a box nested inside another control of the
    // page is found too. An unknown id gives an empty rectangle.
    for (render::TAEHbox* box : page->findChildren<render::TAEHbox*>()) {
        if (box->Id() == boxId) return {box->mapToGlobal(QPoint(0, 0)), box->size()};
    }
    return {};
}

void FrameSetBookView::contextMenu(QWidget* control, const QPoint& globalPos) {
    PagePopup popup;
    popup.globalPos = globalPos;
    // Cleared before the control is examined, so that popupFollowLink cannot follow the link of an
    // earlier menu.
    popupLink_ = -1;
    if (auto* box = qobject_cast<render::TAEHbox*>(control)) {
        // A link under the pointer picks the menu of its kind.
        const QPoint point = box->mapFromGlobal(globalPos);
        const render::TAEHposition position = box->PositionAt(point.x(), point.y(), true);
        // PositionAt answers with a text position for the point, but only InsideCharacter confirms
        // that the pointer is on that character; without it a click in blank space could pick up a
        // neighbouring link.
        const qint32 link = box->Layout().InsideCharacter(position, point.x(), point.y()) ? box->LinkAt(position) : -1;
        const std::optional<render::LinkInfo> info =
            link >= 0 && box->Page() ? box->Page()->ResolveLink(link) : std::nullopt;
        // Links of other kinds leave the pop-up at its default kind and popupLink_ at -1, so
        // following from the menu does nothing for them.
        if (info && (info->kind == 10 || info->kind == 3)) {
            popup.kind = info->kind == 10 ? PagePopup::Kind::SpecLink : PagePopup::Kind::GenLink;
            popup.hasLink = true;
            popupLink_ = link;
        }
        popup.inCell = box->IsCellBox();
    } else if (auto* zone = qobject_cast<render::TMyyZona*>(control)) {
        popup.kind = PagePopup::Kind::Zone;
        popup.hasLink = zone->Link() != nullptr;
    } else if (auto* image = qobject_cast<render::TMyyImage*>(control)) {
        popup.kind = PagePopup::Kind::Image;
        popup.hasLink = image->LinkAround() != nullptr;
    } else if (qobject_cast<render::TMyyButton*>(control)) {
        popup.kind = PagePopup::Kind::Button;
        popup.hasLink = true;
    } else if (qobject_cast<render::TMyyBelPanel*>(control)) {
        popup.kind = PagePopup::Kind::Panel;
        popup.hasLink = true;
    } else {
        // Fields, media bars and tables keep their own behaviour.
        return;
    }
    // Must be set before the handler runs, because the handler may call popupCopy, popupFollowLink
    // or copyBackground while the menu is still open.
    popupControl_ = control;
    if (OnContextMenu) OnContextMenu(popup);
}

void FrameSetBookView::copySelection() {
    editor_->CopySelection();
}

void FrameSetBookView::selectAll() {
    // Works on the editor's current box, whereas popupSelectAll takes the box under the last menu,
    // which need not be the current one.
    if (render::TAEHbox* box = editor_->CurrentBox()) {
        box->SelectAll();
        editor_->SetCurrentControl(box);
    }
}

void FrameSetBookView::popupSelectAll() {
    if (auto* box = qobject_cast<render::TAEHbox*>(popupControl_.data())) {
        box->SelectAll();
        editor_->SetCurrentControl(box);
    }
}

void FrameSetBookView::popupCopy() {
    if (auto* visual = qobject_cast<render::TMyyVisual*>(popupControl_.data())) {
        visual->CopyToClipboard();
    } else if (auto* zone = qobject_cast<render::TMyyZona*>(popupControl_.data())) {
        // In wrapper mode a zone copies nothing, and the call does not fall back to the selection
        // either.
        if (!editor_->WrapperMode()) zone->CopyToClipboard();
    } else {
        // Reached for text boxes, and also when the control has been destroyed since the menu
        // opened, as a null pointer fails both casts.
        editor_->CopySelection();
    }
}

void FrameSetBookView::popupFollowLink() {
    // A destroyed control reads as null here and fails every cast, so the call does nothing.
    QWidget* control = popupControl_.data();
    if (auto* box = qobject_cast<render::TAEHbox*>(control)) {
        if (popupLink_ >= 0) box->FollowLink(popupLink_);
    } else if (auto* zone = qobject_cast<render::TMyyZona*>(control)) {
        zone->FollowZoneLink();
    } else if (auto* visual = qobject_cast<render::TMyyVisual*>(control)) {
        visual->LinkClicked();
    }
}

bool FrameSetBookView::copyBackground() {
    engine::TAEHset* set = editor_->LinkedAEHset();
    if (!set) return false;
    // The page that holds the control under the pop-up, else the main page.
    int pageNumber = editor_->MainPageNumber();
    // Climbs from the control through its parents to the nearest page window, so in a page with
    // frames the background comes from the frame that was clicked. With no remembered control the
    // loop does not run and the main page stays.
    for (QWidget* up = popupControl_.data(); up; up = up->parentWidget()) {
        if (auto* page = qobject_cast<render::TAEHpage*>(up)) {
            pageNumber = page->PageNumber();
            break;
        }
    }
    engine::TAEHoggetto* page =
        pageNumber >= 0 ? set->GetObject(engine::kindNumber(engine::TOggettiHel::testoHtml), pageNumber) : nullptr;
    if (!page) return false;
    // The page record holds the index of its background image; a negative index means there is
    // none, and the method returns false.
    const qint32 index = page->Record().int32At(engine::layout::page::Picture);
    engine::TAEHoggetto* image =
        index >= 0 ? set->GetObject(engine::kindNumber(engine::TOggettiHel::immagine), index) : nullptr;
    if (!image) return false;
    const std::shared_ptr<engine::TAEHpicture> picture = image->GetPicture();
    try {
        // The serialized object goes to the clipboard along with the bitmap; when no picture can
        // be had, an empty QImage takes its place and the object is still copied.
        render::Clipboard().CopyPicture(image->ToSerialized(), picture ? picture->Image() : QImage());
    } catch (const render::EClipboardError&) {
        return false;
    }
    return true;
}

void FrameSetBookView::caretToPageStart() {
    if (!editor_) return;
    for (render::TAEHpage* page : editor_->PageWindows()) {
        if (render::TAEHbox* box = page->ContentBox()) {
            // Start and end are both paragraph 0, character 0, which leaves an empty selection at
            // the top. Only the first frame with a content box is touched; selections in later
            // frames stay.
            box->UpdateSelection(0, 0, 0, 0);
            return;
        }
    }
}

}  // namespace readerapp
