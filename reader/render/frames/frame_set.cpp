/*
 * Builds and replaces the tree of frames that shows a book's pages, and links the page windows
 * inside it to the navigation. A page number goes to the navigation, which comes back through
 * ShowPage; buildTree then makes the frames, and leafPages_ fills the leaves. Links travel the
 * other way: requestFrom turns a control's link into a LinkRequest, which is passed to the
 * navigation. currentControl_, readOnlyBox_ and clickedFrame_ are guarded pointers, because a page
 * change deletes the widgets they name. The temporary view keeps the earlier page and modes in
 * beforeTmp_ and puts them back when it ends.
 */
#include "reader/render/frames/frame_set.h"

#include "platform/sysinfo/colors.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/messages.h"
#include "reader/render/frames/leaf_pages.h"
#include "reader/render/objects/floating.h"
#include "reader/render/objects/image.h"
#include "reader/render/objects/visual.h"
#include "reader/render/richtext/aeh_box.h"

#include "reader/engine/util/entities.h"
#include "reader/render/objects/visual.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <utility>

namespace render::frames {

namespace {

// One printer serves every frame set of the process. It is not owned here, so whoever registers it
// must keep it alive or register null before it goes.
TextBoxPrinter* textBoxPrinter = nullptr;

// Appends the leaves below `frame` to `out`, depth first and in child order. A frame without
// children counts as its own leaf, so a page without a map still yields one entry.
void collectLeaves(TAEHFrame* frame, std::vector<TAEHFrame*>& out) {
    if (frame->Children().empty()) {
        out.push_back(frame);
        return;
    }
    for (TAEHFrame* child : frame->Children()) {
        collectLeaves(child, out);
    }
}

// An independent frame on a page: a frame set of its own inside the frame, showing a page
// of the same book with the enclosing set's read-only, animated and preview settings. A
// page the book does not have leaves the frame empty (showing it would add a page).
QWidget* makeNestedFrameSet(render::TMyyFloating& frame, qint32 page, bool autoJump) {
    // A host that is not a frame set gives a null `set`. The uses of `outer` further down rely on
    // LivePage finding no page in that case.
    auto* outer = dynamic_cast<TInsiemeCornici*>(frame.Host());
    engine::TAEHset* set = outer ? outer->LinkedAEHset() : nullptr;
    if (!LivePage(set, page)) {
        return nullptr;
    }
    // The independent frame is the parent, so Qt deletes the nested set together with it.
    auto* nested = new TInsiemeCornici(&frame);
    nested->SetReadOnly(outer->ReadOnly());
    nested->SetAnimated(outer->Animated());
    nested->Navigation().SetAutoJump(autoJump);
    nested->Navigation().SetActivePreview(outer->ActivePreview());
    nested->setGeometry(frame.rect());
    nested->SetLinkedAEHset(set);
    // The page comes last: building its tree reads the read-only flag and the size set above, and
    // its page windows ask for the animation and preview settings.
    nested->SetMainPageNumber(page);
    return nested;
}

// The frame that holds `widget` (a page window sits on its frame's inner panel).
TAEHFrame* frameOf(QWidget* widget) {
    // The walk starts at the widget itself, so a frame passed in is its own answer. Null in gives
    // null out.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<TAEHFrame*>(w)) {
            return frame;
        }
    }
    return nullptr;
}

// Leaves look for names in the frame sets nested in their page's independent frames.
void lookIntoNestedSets(TAEHFrame* frame) {
    std::vector<TAEHFrame*> leaves;
    collectLeaves(frame, leaves);
    for (TAEHFrame* leaf : leaves) {
        // The lambda captures nothing and asks for the page window only when a lookup runs. It can
        // therefore be installed before the leaves have pages, and it goes on working when a
        // leaf's window changes. Each newly built subtree needs this call, or names in its
        // independent frames are not found.
        leaf->NestedLookup = [](TAEHFrame* self, const QByteArray& name) -> TAEHFrame* {
            auto* page = qobject_cast<render::TAEHpage*>(self->PageWidget());
            return page ? qobject_cast<TAEHFrame*>(page->FindFrameInNested(QString::fromLatin1(name))) : nullptr;
        };
    }
}

}  // namespace

void SetTextBoxPrinter(TextBoxPrinter* printer) {
    textBoxPrinter = printer;
}

TextBoxPrinter* CurrentTextBoxPrinter() {
    return textBoxPrinter;
}

// The members are built in the order the header declares them: the navigation keeps a reference to
// the timer, and leafPages_ borrows the default object, so each must follow what it uses.
TInsiemeCornici::TInsiemeCornici(QWidget* parent)
    : TAEHFramePanel(parent),
      timer_(MakeQtAdvanceTimer()),
      navigation_(std::make_unique<FrameSetNavigation>(*this, *timer_)),
      defaultLeafPages_(std::make_unique<FramePageWindows>(*this)),
      leafPages_(defaultLeafPages_.get()) {
    // The static initialiser runs once per process, with the first frame set made. Independent
    // frames can have a nested set only after that.
    static const bool nestedFramesMade = [] {
        render::SetFloatingFrameMaker(makeNestedFrameSet);
        return true;
    }();
    (void)nestedFramesMade;
}

// Takes the tree down by hand and in order. Left to Qt, the child widgets would go in the QWidget
// destructor, when the members their pages ask for are already destroyed.
TInsiemeCornici::~TInsiemeCornici() {
    *alive_ = false;
    // The page windows let their pages go while the frame set still answers them.
    if (top_ && leafPages_) {
        for (TAEHFrame* leaf : Leaves()) {
            leafPages_->UnloadPage(*leaf);
        }
    }
    delete top_;
    // The navigation goes after the tree, since LinkedAEHset and MainPageNumber are answered by it
    // while the page windows close, and before timer_, which it refers to.
    navigation_.reset();
}

// Moves the frame set from one book's list of views to another's. Linking the same set again also
// gives up the old number and takes a new one.
void TInsiemeCornici::SetLinkedAEHset(engine::TAEHset* set) {
    // LinkedAEHset reads the navigation, so the old set has to be fetched before the navigation is
    // given the new one below.
    if (engine::TAEHset* old = LinkedAEHset(); old && viewNumber_ >= 0) {
        old->Views().Put(viewNumber_, nullptr);
    }
    viewNumber_ = set ? set->Views().Add(this) : -1;
    navigation_->SetLinkedAEHset(set);
}

// Without a linked set nothing changes and the current page number is returned.
qint32 TInsiemeCornici::ShowCoverPage() {
    if (engine::TAEHset* set = LinkedAEHset()) {
        SetMainPageNumber(set->GetCoverPage());
    }
    FocusCurrent();
    return MainPageNumber();
}

qint32 TInsiemeCornici::ShowSummaryPage() {
    if (engine::TAEHset* set = LinkedAEHset()) {
        SetMainPageNumber(set->GetSummaryPage());
    }
    FocusCurrent();
    return MainPageNumber();
}

// The work is queued because the caller may be running inside a page window that the rebuild
// deletes.
void TInsiemeCornici::ReloadPage(qint32 page) {
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        this,
        [this, alive, page] {
            // The weak pointer expires with the frame set, so a call that outlives it does
            // nothing.
            if (!alive.lock()) {
                return;
            }
            // Read before Clear, after which the navigation no longer has the page number. It is
            // also read when the event runs, so -1 means the page current at that moment, not at
            // the time of the request.
            const qint32 shown = page == -1 ? MainPageNumber() : page;
            Clear();
            SetMainPageNumber(shown);
        },
        Qt::QueuedConnection);
}

// Gives the keyboard to the control in use, picking the current text box when none is remembered.
// During a page change it does nothing, since the widgets are being replaced.
void TInsiemeCornici::FocusCurrent() {
    if (navigation_->PageChangeUnderWay()) {
        return;
    }
    if (!currentControl_) {
        currentControl_ = CurrentBox();
    }
    // The focus moves only to a visible control that accepts it and lacks it, and only in an
    // editable set showing real pages. In read-only mode the control is still remembered, just not
    // focused.
    QWidget* control = currentControl_;
    if (control && control->focusPolicy() != Qt::NoFocus && control->isVisible() && !control->hasFocus() &&
        !readOnly_ && !framesOnly_) {
        control->setFocus(Qt::OtherFocusReason);
    }
}

void TInsiemeCornici::SetShowNested(bool on) {
    if (on == showNested_) {
        return;
    }
    showNested_ = on;
    const qint32 page = MainPageNumber();
    navigation_->SetShowingTemporaryView(true);  // the same page is built again
    navigation_->SetMainPageNumber(page);
    // Restores the real state rather than plain false, since the set may be in its temporary view
    // while nesting is switched.
    navigation_->SetShowingTemporaryView(showingTmp_);
}

// Passes the mode to the panel, the navigation, the frame tree and the page windows, which each
// keep their own.
void TInsiemeCornici::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_) {
        return;
    }
    if (readOnly) {
        // A set that becomes read-only keeps its current text box for arrow-key scrolling. If the
        // current control is something else, the result of the cast is null and the box is
        // forgotten.
        readOnlyBox_ = qobject_cast<render::TAEHbox*>(currentControl_.data());
    } else if (showingTmp_) {
        // Leaving read-only mode ends the temporary view first. That call comes back here with the
        // saved mode, but showingTmp_ is already false by then, so it does not repeat.
        SetIsShowingTmpFrameSet(false);
    }
    TAEHFramePanel::SetReadOnly(readOnly);
    navigation_->SetReadOnly(readOnly);
    if (top_) {
        top_->SetReadOnly(readOnly);
    }
    for (render::TAEHpage* page : PageWindows()) {
        page->SetReadOnly(readOnly);
    }
    if (readOnly) {
        FocusCurrent();
    }
}

void TInsiemeCornici::SetShowFramesOnly(bool on) {
    if (on == framesOnly_) {
        return;
    }
    TAEHFramePanel::SetShowFramesOnly(on);
    // The page windows first: their frames then give them the border of the mode.
    for (render::TAEHpage* page : PageWindows()) {
        page->SetShowFramesOnly(on);
    }
    if (top_) {
        top_->SetShowFramesOnly(on);
    }
}

// Rebuilt from the tree on each call, so the result holds plain pointers that are good only until
// the next page change or ReplaceChildren.
std::vector<TAEHFrame*> TInsiemeCornici::Leaves() const {
    std::vector<TAEHFrame*> leaves;
    if (top_) {
        collectLeaves(top_, leaves);
    }
    return leaves;
}

// Searches the tree by name, after giving the top frame of a nested set its outside name. The
// lookup is const, yet it can rename the top frame's record.
TAEHFrame* TInsiemeCornici::FindFrameByName(const QByteArray& name) const {
    if (!top_) {
        return nullptr;
    }
    // The top frame of a set inside an independent frame answers to that frame's title.
    if (auto* floating = qobject_cast<render::TMyyFloating*>(parentWidget()); floating && floating->Object()) {
        if (const QByteArray title = floating->Object()->GetTitle(); !title.isEmpty()) {
            // Only the first 19 bytes of the title become the name, so a title of 25 bytes is
            // found by its first 19 and not by its full text. The name is set at each lookup and
            // so follows a changed title.
            top_->Record().setName(title.left(19));
        }
    }
    return top_->FindFrameByName(name);
}

void TInsiemeCornici::freeTop() {
    delete top_;
    top_ = nullptr;
    update();
}

// Makes a complete, filled tree and returns it without touching top_, so the caller decides when
// the old one goes. A missing or unreadable map gives a single frame showing `page`.
TAEHFrame* TInsiemeCornici::buildTree(engine::TAEHoggetto* page, qint32 pageNumber) {
    engine::TAEHset* set = LinkedAEHset();
    engine::TAEHoggetto* map = showNested_ ? set->GetPageFrameMap(pageNumber) : nullptr;
    MapFrame tree;
    // Page 12 gets a top frame named "Pag12". The record also serves as the starting record for
    // reading the map.
    tree.record = NewFrameRecord("Pag" + QByteArray::number(pageNumber));
    tree.record.setInt32(frameRecord::Page, pageNumber);
    if (map) {
        const FrameMapReading reading = ReadFrameMap(
            map->ContentBytes(), map->Record().int32At(engine::layout::frameMap::RecordLength), tree.record);
        if (reading.problem) {
            engine::ShowWarning(QStringLiteral("Map problem."));
            // With `map` cleared, leafPage below falls back to the page itself, so a bad map still
            // shows the page in one frame.
            map = nullptr;
        } else {
            tree = reading.top;
            // The tree read from the map replaces the whole record, so the page name is written
            // again.
            tree.record.setName("Pag" + QByteArray::number(pageNumber));
        }
    }
    TAEHFrame* top = TAEHFrame::FromMap(tree, this, readOnly_);
    lookIntoNestedSets(top);
    top->SetShowFramesOnly(framesOnly_);
    top->setGeometry(rect());
    top->Relayout();
    std::vector<TAEHFrame*> leaves;
    collectLeaves(top, leaves);
    // With a map, each leaf names its own page in its record, and one that is not live gives null.
    // Without a map there is one leaf, and it gets the requested page.
    auto leafPage = [&](TAEHFrame* leaf) -> engine::TAEHoggetto* {
        return map ? LivePage(set, leaf->Record().page()) : page;
    };
    if (leafPages_) {
        for (TAEHFrame* leaf : leaves) {
            leafPages_->ShowBackground(*leaf, leafPage(leaf));
        }
        // A separate loop: loading can start links that look for frames by name, so all leaves
        // must have passed the first loop.
        for (TAEHFrame* leaf : leaves) {
            leafPages_->LoadPage(*leaf, leafPage(leaf));
        }
    }
    top->show();
    return top;
}

// Replaces the shown page for the navigation. The result tells whether a page is shown and which
// number it has, which can differ from the number asked for.
FrameSetPages::Shown TInsiemeCornici::ShowPage(qint32 page) {
    engine::TAEHset* set = LinkedAEHset();
    if (!set) {
        freeTop();
        return {false, MainPageNumber()};
    }
    if (top_ && leafPages_) {
        // The old windows release their pages before anything else, while the set and the old tree
        // still exist.
        for (TAEHFrame* leaf : Leaves()) {
            leafPages_->UnloadPage(*leaf);
        }
    }
    if (top_ && MainPageNumber() >= 0) {
        // The page being left went out of the book while it was shown; the change goes on.
        const engine::TAEHoggetto* left = set->GetObject(0, MainPageNumber());
        if (!left || left->IsDeleted()) {
            engine::ShowError(QStringLiteral("Nessuna cornice è stata registrata come master per la mappa cornici!"));
        }
    }
    // Cleared before the new tree is built, because the new page windows enter themselves in the
    // same list. CurrentBox then cannot pick a window of the page being left.
    pageRegistry_.Clear();
    if (page == -1) {
        freeTop();
        return {false, -1};
    }
    engine::TAEHoggetto* object = LivePage(set, page);
    if (!object) {
        // A page that does not exist (or a deleted slot): a new empty one in the first
        // free slot.
        const qint32 made = set->RegisterObject(set->NewObject(0), 0, -1);
        object = set->GetObject(0, made);
        // The caller is told the slot really used: if page 40 does not exist and the first free
        // slot is 7, page 7 is shown and returned.
        page = made;
    }
    TAEHFrame* built = buildTree(object, page);
    freeTop();  // the old tree goes only once the new one stands
    top_ = built;
    return {true, page};
}

engine::TAEHtesto* TInsiemeCornici::BoxText(quint64 boxId) const {
    return leafPages_ ? leafPages_->BoxText(boxId) : nullptr;
}

void TInsiemeCornici::SetAnimated(bool on) {
    if (on == animated_) {
        return;
    }
    animated_ = on;
    for (render::TAEHpage* page : PageWindows()) {
        page->SetAnimated(on);
        // findChildren also reaches sets nested deeper, which the recursion has already handled.
        // Their second call ends at the equality test.
        for (TInsiemeCornici* nested : page->findChildren<TInsiemeCornici*>()) {
            nested->SetAnimated(on);
        }
    }
}

// Leaves whose widget is not a TAEHpage are skipped, so the list can be shorter than Leaves and
// its positions do not match.
std::vector<render::TAEHpage*> TInsiemeCornici::PageWindows() const {
    std::vector<render::TAEHpage*> pages;
    for (TAEHFrame* leaf : Leaves()) {
        if (auto* page = qobject_cast<render::TAEHpage*>(leaf->PageWidget())) {
            pages.push_back(page);
        }
    }
    return pages;
}

render::TAEHpage* TInsiemeCornici::PageOfBox(quint64 boxId) const {
    // Zero stands for no box, so it must not match a window.
    if (boxId == 0) {
        return nullptr;
    }
    for (render::TAEHpage* page : PageWindows()) {
        if (page->ContentBox() && page->ContentBox()->Id() == boxId) {
            return page;
        }
        for (int i = 0; i < page->Controls().Count(); ++i) {
            if (auto* box = qobject_cast<render::TAEHbox*>(page->Controls().Get(i)); box && box->Id() == boxId) {
                return page;
            }
        }
    }
    return nullptr;
}

render::TAEHpage* TInsiemeCornici::PageWindowById(quint64 id) const {
    for (render::TAEHpage* page : PageWindows()) {
        if (page->Id() == id) {
            return page;
        }
    }
    return nullptr;
}

QWidget* TInsiemeCornici::FindFrameByName(const QString& name) {
    // Through a const reference only the QByteArray overload can be chosen, which keeps this call
    // from being ambiguous with the QString one.
    return std::as_const(*this).FindFrameByName(name.toLatin1());
}

// The raiser decides which text box a link's page-relative targets are read in: a text
// box raises for itself, an object control for the box that holds it, a zone for the
// box around its picture; with no control the page's content box stands in.
LinkRequest TInsiemeCornici::requestFrom(render::TAEHpage& page, QWidget* control, const engine::TAEHoggetto* link,
                                         qint32 object) const {
    LinkRaiser raiser = LinkRaiser::OtherControl;
    if (!control) {
        raiser = LinkRaiser::ObjectControl;
    } else if (qobject_cast<render::TAEHbox*>(control)) {
        raiser = LinkRaiser::TextBox;
    } else if (qobject_cast<render::TMyyZona*>(control)) {
        // Zones are tested before visuals: CopySelection casts a zone to TMyyVisual, so a zone
        // would also pass the more general test and lose its own raiser.
        raiser = LinkRaiser::MapZone;
    } else if (qobject_cast<render::TMyyVisual*>(control)) {
        raiser = LinkRaiser::ObjectControl;
    }
    render::TAEHbox* box = nullptr;
    // The search stops at the page, so a box outside it, such as one around an independent frame,
    // is never taken.
    for (QWidget* w = control; w && w != &page && !box; w = w->parentWidget()) {
        box = qobject_cast<render::TAEHbox*>(w);
    }
    if (!box) {
        box = page.ContentBox();
    }
    quint64 controlId = 0;
    for (int i = 0; control && i < page.Controls().Count(); ++i) {
        if (page.Controls().Get(i) == control) {
            // Control ids are list positions plus one, which leaves 0 for a control not in the
            // list: the third control, at index 2, gets 3.
            controlId = static_cast<quint64>(i) + 1;
        }
    }
    LinkRequest request = navigation_->Request(raiser, link, controlId, box ? box->Id() : 0, page.Id());
    // With no link object, the request carries the bare id and the set it belongs to, so that the
    // id can be looked up later.
    if (!link) {
        request.object = object;
        request.objectSet = LinkedAEHset();
    }
    return request;
}

void TInsiemeCornici::QueueFollowLink(const render::FollowLinkRequest& request) {
    render::TAEHpage* page = PageOfBox(request.boxId);
    // A window can show another page by the time the request arrives. A different generation means
    // the link belongs to the earlier page, and it is dropped.
    if (!page || page->Generation() != request.pageGeneration) {
        return;
    }
    // Only the page's controls are searched. For a content box outside that list `box` stays null,
    // and requestFrom then uses the content box itself.
    QWidget* box = nullptr;
    for (int i = 0; i < page->Controls().Count() && !box; ++i) {
        if (auto* candidate = qobject_cast<render::TAEHbox*>(page->Controls().Get(i));
            candidate && candidate->Id() == request.boxId) {
            box = candidate;
        }
    }
    navigation_->FollowLink(requestFrom(*page, box, nullptr, request.link));
}

void TInsiemeCornici::FollowLink(QWidget* control, engine::TAEHoggetto* link) {
    render::TAEHpage* page = nullptr;
    for (QWidget* w = control; w && !page; w = w->parentWidget()) {
        page = qobject_cast<render::TAEHpage*>(w);
    }
    if (!page || !link || !LinkedAEHset()) {
        return;
    }
    navigation_->FollowLink(requestFrom(*page, control, link, -1));
}

void TInsiemeCornici::OpenDroppedBook(const QString& path) {
    if (OnDropBook) {
        OnDropBook(path);
    }
}

void TInsiemeCornici::OpenExternal(const QString& target) {
    if (OnOpenExternal) {
        OnOpenExternal(target);
    }
}

// --- the control in use

void TInsiemeCornici::ForgetCurrentControl() {
    currentControl_ = nullptr;
    readOnlyBox_ = nullptr;
}

void TInsiemeCornici::SetCurrentControl(QWidget* control) {
    // A null control is stored without a report, so OnSelectionChange always finds a current
    // control.
    currentControl_ = control;
    if (control && OnSelectionChange) {
        OnSelectionChange();
    }
}

void TInsiemeCornici::SetCurrentBox(render::TAEHbox* box) {
    // The previous box ends its selection only when another box, or none, replaces it. A second
    // click in the same box leaves its selection alone.
    if (readOnlyBox_ && readOnlyBox_ != box) {
        readOnlyBox_->EndSelection();
    }
    if (readOnly_) {
        readOnlyBox_ = box;
    }
}

render::TAEHbox* TInsiemeCornici::boxById(quint64 boxId) const {
    render::TAEHpage* page = PageOfBox(boxId);
    if (!page) {
        return nullptr;
    }
    if (page->ContentBox() && page->ContentBox()->Id() == boxId) {
        return page->ContentBox();
    }
    for (int i = 0; i < page->Controls().Count(); ++i) {
        if (auto* box = qobject_cast<render::TAEHbox*>(page->Controls().Get(i)); box && box->Id() == boxId) {
            return box;
        }
    }
    return nullptr;
}

void TInsiemeCornici::EditStarted(render::TDragCustomControl* control) {
    auto* current = qobject_cast<render::TAEHbox*>(currentControl_.data());
    // The box left behind ends its selection, unless the same box starts editing again. The new
    // control is stored directly, so no selection change is reported, only OnEditStart.
    if (current && current != control) {
        current->EndSelection();
    }
    currentControl_ = control;
    if (OnEditStart) {
        OnEditStart(control);
    }
}

void TInsiemeCornici::EditStopped(render::TDragCustomControl* control) {
    if (OnEditStop) {
        OnEditStop(control);
    }
}

void TInsiemeCornici::FilesDropped(const QStringList& files, quint64 boxId) {
    if (OnDropFile) {
        OnDropFile(files, boxId);
    }
}

// Only the frames shown: the clicked frame's panel darkens, the previous one's returns to
// the button face.
void TInsiemeCornici::ClickFrame(render::TAEHpage* page) {
    TAEHFrame* frame = frameOf(page);
    if (!frame) {
        return;
    }
    if (clickedFrame_) {
        // Reset before the new frame is coloured, so a second click on the same frame leaves it
        // dark. After a page change the pointer is null and there is nothing to reset.
        clickedFrame_->InnerPanel()->SetColor(platform::sysinfo::colorFromStored(0x8000000F));
    }
    clickedFrame_ = frame;
    frame->InnerPanel()->SetColor(platform::sysinfo::colorFromStored(0x80000010));
    if (OnClickFrame) {
        OnClickFrame(frame);
    }
}

void TInsiemeCornici::SetShowBoundaries(bool on) {
    if (on == showBoundaries_) {
        return;
    }
    showBoundaries_ = on;
    InvalidatePages();
}

void TInsiemeCornici::SelectionChanged(quint64 boxId) {
    // One report per change: the box becomes current through SetCurrentControl only.
    if (render::TAEHbox* box = boxById(boxId)) {
        SetCurrentControl(box);
    }
}

void TInsiemeCornici::ContextMenu(QWidget* control, const QPoint& globalPos) {
    if (control && OnContextMenu) {
        OnContextMenu(control, globalPos);
    }
}

void TInsiemeCornici::Clicked(quint64 boxId) {
    if (render::TAEHbox* box = boxById(boxId)) {
        SetCurrentBox(box);
    }
}

// Tries three sources in turn: the parents of the current control, a top frame that is itself a
// leaf, and the registry from its newest entry down. The registry step matters for a page with a
// frame map when no control is current.
render::TAEHbox* TInsiemeCornici::CurrentBox() const {
    for (QWidget* w = currentControl_; w && w != this; w = w->parentWidget()) {
        if (auto* box = qobject_cast<render::TAEHbox*>(w)) {
            return box;
        }
    }
    if (top_ && top_->Children().empty()) {
        if (auto* page = qobject_cast<render::TAEHpage*>(top_->PageWidget()); page && page->ContentBox()) {
            return page->ContentBox();
        }
    }
    for (int i = pageRegistry_.Count() - 1; i >= 0; --i) {
        auto* page = qobject_cast<render::TAEHpage*>(pageRegistry_.Get(i));
        if (page && page->WorkingCopy() && page->ContentBox()) {
            return page->ContentBox();
        }
    }
    return nullptr;
}

// Ignores the current control, unlike CurrentBox, so a search in the main page stays there while
// another frame is in use.
render::TAEHbox* TInsiemeCornici::MainFrameBox() const {
    if (top_) {
        if (auto* page = qobject_cast<render::TAEHpage*>(top_->PageWidget()); page && page->ContentBox()) {
            return page->ContentBox();
        }
    }
    for (int i = pageRegistry_.Count() - 1; i >= 0; --i) {
        auto* page = qobject_cast<render::TAEHpage*>(pageRegistry_.Get(i));
        if (page && page->ContentBox() && page->PageNumber() == MainPageNumber()) {
            return page->ContentBox();
        }
    }
    return nullptr;
}

render::TAEHTextAttributes* TInsiemeCornici::CurrentTextAttributes() const {
    if (navigation_->PageChangeUnderWay()) {
        return nullptr;
    }
    render::TAEHbox* box = CurrentBox();
    return box ? &box->TextAttributes() : nullptr;
}

// The result is false when the current control is a picture or another non-text control, even if
// it received the focus.
bool TInsiemeCornici::FocusCurrentBox() {
    FocusCurrent();
    if (auto* box = qobject_cast<render::TAEHbox*>(currentControl_.data())) {
        box->EndSelection();
        return true;
    }
    return false;
}

void TInsiemeCornici::DropFocus() {
    // The focus is cleared before the pointer is dropped, since afterwards the control can no
    // longer be reached from here.
    if (currentControl_ && currentControl_->parentWidget() && currentControl_->hasFocus()) {
        currentControl_->clearFocus();
    }
    currentControl_ = nullptr;
}

void TInsiemeCornici::CopySelection() {
    QWidget* control = currentControl_ ? currentControl_.data() : CurrentBox();
    if (auto* box = qobject_cast<render::TAEHbox*>(control)) {
        box->CopyToClipboard();
    } else if (qobject_cast<render::TMyyZona*>(control)) {
        // In wrapper mode a zone copies nothing. The test has to stay ahead of the general visual
        // branch, which would copy the zone regardless.
        if (!WrapperMode()) {
            static_cast<render::TMyyVisual*>(control)->CopyToClipboard();
        }
    } else if (auto* visual = qobject_cast<render::TMyyVisual*>(control)) {
        visual->CopyToClipboard();
    }
}

void TInsiemeCornici::InvalidatePages() {
    for (render::TAEHpage* page : PageWindows()) {
        // A page window is a scroll area and paints on its viewport, so updating the window itself
        // would not repaint the content. The content box is a widget of its own and is updated
        // separately.
        page->viewport()->update();
        if (page->ContentBox()) {
            page->ContentBox()->update();
        }
    }
}

// --- search and anchors

bool TInsiemeCornici::findFrom(render::TAEHbox* box, const QString& text, bool afterSelection) {
    render::TAEHpage* page = nullptr;
    for (QWidget* w = box; w && !page; w = w->parentWidget()) {
        page = qobject_cast<render::TAEHpage*>(w);
    }
    if (!page) {
        return false;
    }
    // The search is reset first and its starting point moved afterwards, so a search without
    // `afterSelection` begins at the page's start.
    page->BeginSearch();
    if (afterSelection) {
        const auto [startParagraph, startChar] = box->GetSelStart();
        const auto [endParagraph, endChar] = box->GetSelEnd();
        // A box that never had a caret has nothing to continue after.
        if (endParagraph >= 0) {
            page->StartAfterSelection(box, {startParagraph, startChar}, {endParagraph, endChar});
        }
    }
    // On failure the current control stays as it was, so a repeated search starts from the same
    // selection.
    if (!page->FindText(text)) {
        return false;
    }
    // The box holding the hit is the one a further search continues in.
    SetCurrentControl(page->LastHitBox());
    return true;
}

bool TInsiemeCornici::FindInCurrentPage(const QString& text) {
    render::TAEHbox* box = CurrentBox();
    return box && findFrom(box, text, false);
}

bool TInsiemeCornici::FindInMainPage(const QString& text) {
    render::TAEHbox* box = MainFrameBox();
    return box && findFrom(box, text, false);
}

bool TInsiemeCornici::FindNextInPage(const QString& text) {
    render::TAEHbox* box = CurrentBox();
    return box && findFrom(box, text, true);
}

void TInsiemeCornici::ResetCaret() {
    if (render::TAEHbox* box = CurrentBox()) {
        box->UpdateSelection(0, 0, 0, 0);
    }
}

// Looks for the window showing the main page and falls back to the one around CurrentBox. -1 means
// no anchor and gives false.
bool TInsiemeCornici::JumpToAnchor(int anchor) {
    if (anchor == -1) {
        return false;
    }
    render::TAEHpage* target = nullptr;
    for (render::TAEHpage* page : PageWindows()) {
        if (page->PageNumber() == MainPageNumber()) {
            target = page;
            break;
        }
    }
    if (!target) {
        for (QWidget* w = CurrentBox(); w && !target; w = w->parentWidget()) {
            target = qobject_cast<render::TAEHpage*>(w);
        }
    }
    return target && target->JumpToAnchor(anchor);
}

// --- temporary view

void TInsiemeCornici::SetSaveOnExit(bool on) {
    if (on == saveOnExit_) {
        return;
    }
    if (on && showingTmp_) {
        // Ending the temporary view restores the old setting, so the requested value is assigned
        // after it.
        SetIsShowingTmpFrameSet(false);
    }
    saveOnExit_ = on;
}

// Enters or leaves the temporary view. The page number, read-only mode and save setting are stored
// on entry, before Clear and SetReadOnly change them.
void TInsiemeCornici::SetIsShowingTmpFrameSet(bool on) {
    if (on == showingTmp_) {
        return;
    }
    if (on) {
        beforeTmp_ = {readOnly_, saveOnExit_, MainPageNumber()};
        showingTmp_ = true;
        navigation_->SetShowingTemporaryView(true);
        // A set that is already read-only keeps its present tree, unless SetTemporaryView asked
        // for the view. An editable one is rebuilt, so frame pointers held by the caller may be
        // dead afterwards.
        if (!readOnly_ || tmpRequested_) {
            Clear();
            SetReadOnly(true);
            SetMainPageNumber(beforeTmp_.page);
        }
        saveOnExit_ = false;
        return;
    }
    saveOnExit_ = false;
    // Set before SetReadOnly is called below, which would otherwise call back into this method to
    // end the view.
    showingTmp_ = false;
    navigation_->SetShowingTemporaryView(false);
    Clear();
    if (engine::TAEHset* set = LinkedAEHset()) {
        set->LeaveTempMode();
        // A book without pages is left blank: asking for a page would make ShowPage register a new
        // empty one. Saving then stays off as well.
        if (set->GetObjectCount(0) > 0) {
            SetReadOnly(beforeTmp_.readOnly);
            SetMainPageNumber(beforeTmp_.page);
            saveOnExit_ = beforeTmp_.saveOnExit;
        }
    }
}

void TInsiemeCornici::SetTemporaryView(bool on) {
    if (!on) {
        SetIsShowingTmpFrameSet(false);
        return;
    }
    if (showingTmp_) {
        engine::ShowInformation(
            QStringLiteral("Error: this property must be set true with IsShowingTmpFrameSet false"));
        return;
    }
    if (engine::TAEHset* set = LinkedAEHset()) {
        set->EnterTempMode();
    }
    // Raised only around the call, so that a read-only set is also rebuilt, now that the book is
    // in its temporary mode.
    tmpRequested_ = true;
    SetIsShowingTmpFrameSet(true);
    tmpRequested_ = false;
}

// --- showing an object in a frame

void TInsiemeCornici::showLeafPages(TAEHFrame& frame) {
    std::vector<TAEHFrame*> leaves;
    collectLeaves(&frame, leaves);
    engine::TAEHset* set = LinkedAEHset();
    // leafPages_ is used unchecked; ShowObjectInFrame has tested it before calling.
    for (TAEHFrame* leaf : leaves) {
        leafPages_->ShowBackground(*leaf, LivePage(set, leaf->Record().page()));
    }
    for (TAEHFrame* leaf : leaves) {
        leafPages_->LoadPage(*leaf, LivePage(set, leaf->Record().page()));
    }
}

// Replaces what one frame shows and leaves the rest of the tree alone. True means the frame was
// found, not that something was shown: a null object, one of another book or an unsupported mode
// also gives true.
bool TInsiemeCornici::ShowObjectInFrame(TAEHFrame* frame, engine::TAEHoggetto* object, int anchor, int mode) {
    engine::TAEHset* set = LinkedAEHset();
    if (!frame || !set || !leafPages_) {
        return false;
    }
    // Switching the temporary view on may rebuild the tree: the frame is found again by
    // its name in the new one.
    QPointer<TAEHFrame> kept = frame;
    const QByteArray name = frame->Name();
    SetIsShowingTmpFrameSet(true);
    // When the tree was kept, the guarded pointer still holds. When it was rebuilt, the pointer is
    // null and only the name, copied beforehand, leads to the new frame.
    frame = kept ? kept.data() : (top_ ? top_->FindFrameByName(name) : nullptr);
    if (!frame) {
        return false;
    }
    if (!object || object->Set() != set) {
        return true;  // nothing of this book to show
    }
    const bool isPage = object->Kind() == 0 && object->IsRegistered();
    if (isPage && mode != 0 && mode != 1) {
        return true;
    }
    engine::TAEHoggetto* map = isPage && mode == 1 ? set->GetPageFrameMap(object->Index()) : nullptr;
    MapFrame tree;
    tree.record = frame->Record();
    // showLeafPages takes each leaf's page from its record, so the number must be there before the
    // subtree is replaced. -1 marks a frame whose content is not a page of the book.
    tree.record.setInt32(frameRecord::Page, isPage ? object->Index() : -1);
    if (map) {
        const FrameMapReading reading =
            ReadFrameMap(map->ContentBytes(), map->Record().int32At(engine::layout::frameMap::RecordLength),
                         frame->Record(), /*nested=*/true);
        // After a failed reading `tree` keeps the single frame prepared above, so the page is
        // shown without its map.
        if (reading.problem) {
            engine::ShowWarning(QStringLiteral("Map problem."));
        } else {
            tree = reading.top;
        }
    }
    // The frame's subtree is replaced by one built from `tree` in the same place.
    std::vector<TAEHFrame*> shown;
    collectLeaves(frame, shown);
    for (TAEHFrame* leaf : shown) {
        // The page windows let go of their pages before ReplaceChildren removes the frames that
        // hold them.
        leafPages_->UnloadPage(*leaf);
    }
    frame->ReplaceChildren(tree);
    lookIntoNestedSets(frame);
    if (isPage) {
        showLeafPages(*frame);
        // An anchor is sought only in mode 0, where the frame holds one page. In mode 1 the frame
        // may have become several.
        if (mode == 0) {
            if (auto* page = qobject_cast<render::TAEHpage*>(frame->PageWidget())) {
                page->JumpToAnchor(anchor);
            }
        }
        return true;
    }
    // Another object: a generated page that points at it.
    QByteArray markup = "<Z S0 >Here an object will be shown. Click here to display:<Z S0 ><$";
    // The id is written as eight upper-case hex digits: 6699 becomes 00001A2B. The unsigned cast
    // keeps a negative id within eight digits, so -1 gives FFFFFFFF.
    markup += QByteArray::number(static_cast<quint32>(object->GetId()), 16).toUpper().rightJustified(8, '0');
    markup += '>';
    // The title is put inside markup, so its own special characters are escaped to be read as
    // text.
    markup += engine::EscapeHtml(object->GetTitle());
    markup += "<%>";
    markup += '\0';
    std::unique_ptr<engine::TAEHoggetto> made = set->NewObject(0);
    made->SetContent(markup);
    const qint32 index = set->RegisterObject(std::move(made), 0, -1);
    engine::TAEHoggetto* generated = set->GetObject(0, index);
    if (!generated) {
        return true;
    }
    // The generated page is in the book only long enough to make this copy. The window shows the
    // copy, which therefore must exist before the page is emptied and unlinked.
    std::unique_ptr<engine::TAEHtesto> copy = generated->MakeDisplayCopy(false, this, nullptr);
    // Unlinking a page also unlinks the objects its marks name: the generated page's
    // content goes first so that the object it points at stays in the book.
    generated->ClearContent();
    generated->Unlink();
    leafPages_->ShowBackground(*frame, nullptr);  // the frame's page window, made when missing
    if (auto* page = qobject_cast<render::TAEHpage*>(frame->PageWidget()); page && copy) {
        // The window takes ownership of the copy, as no object of the book holds it.
        page->LoadOwnedPage(std::move(copy));
    }
    return true;
}

bool TInsiemeCornici::ShowObjectInPageFrame(render::TAEHpage* page, engine::TAEHoggetto* object, int anchor,
                                            int mode) {
    return ShowObjectInFrame(frameOf(page), object, anchor, mode);
}

bool TInsiemeCornici::ShowObjectInNamedFrame(const QString& name, engine::TAEHoggetto* object, int anchor,
                                             int mode) {
    return ShowObjectInFrame(std::as_const(*this).FindFrameByName(name.toLatin1()), object, anchor, mode);
}

void TInsiemeCornici::PrintBox(const LinkRequest& request) {
    TextBoxPrinter* printer = CurrentTextBoxPrinter();
    if (!printer) {
        return;
    }
    // The box named by the request may have gone with its page since the link was raised; the box
    // in use is then printed instead.
    render::TAEHbox* box = boxById(request.boxId);
    if (!box) {
        box = CurrentBox();
    }
    if (box) {
        printer->PrintTextBox(*this, *box);
    }
}

void TInsiemeCornici::keyPressEvent(QKeyEvent* event) {
    render::TAEHpage* page = nullptr;
    // Arrow keys scroll the page around the box last kept for read-only use, by 20 in each
    // direction. With no such box, and for other keys, the event goes on to the base class.
    for (QWidget* w = readOnlyBox_; w && !page; w = w->parentWidget()) {
        page = qobject_cast<render::TAEHpage*>(w);
    }
    if (page) {
        switch (event->key()) {
            case Qt::Key_Left: page->ScrollBy(-20, 0); return;
            case Qt::Key_Right: page->ScrollBy(20, 0); return;
            case Qt::Key_Up: page->ScrollBy(0, -20); return;
            case Qt::Key_Down: page->ScrollBy(0, 20); return;
            default: break;
        }
    }
    TAEHFramePanel::keyPressEvent(event);
}

void TInsiemeCornici::resizeEvent(QResizeEvent* event) {
    TAEHFramePanel::resizeEvent(event);
    if (top_) {
        // The top frame is placed by hand and not by a Qt layout, so it must follow each resize,
        // and Relayout then divides the new area among its children.
        top_->setGeometry(rect());
        top_->Relayout();
    }
}

}  // namespace render::frames
