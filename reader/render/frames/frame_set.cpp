#include "reader/render/frames/frame_set.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/messages.h"
#include "reader/render/frames/leaf_pages.h"
#include "reader/render/objects/floating.h"
#include "reader/render/objects/image.h"
#include "reader/render/objects/visual.h"
#include "reader/render/richtext/aeh_box.h"

#include <QCoreApplication>
#include <QResizeEvent>

namespace render::frames {

namespace {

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
    auto* outer = dynamic_cast<TInsiemeCornici*>(frame.Host());
    engine::TAEHset* set = outer ? outer->LinkedAEHset() : nullptr;
    if (!set || !set->GetObject(0, page)) {
        return nullptr;
    }
    auto* nested = new TInsiemeCornici(&frame);
    nested->SetReadOnly(outer->ReadOnly());
    nested->SetAnimated(outer->Animated());
    nested->Navigation().SetAutoJump(autoJump);
    nested->Navigation().SetActivePreview(outer->ActivePreview());
    nested->setGeometry(frame.rect());
    nested->SetLinkedAEHset(set);
    nested->SetMainPageNumber(page);
    return nested;
}

}  // namespace

TInsiemeCornici::TInsiemeCornici(QWidget* parent)
    : TAEHFramePanel(parent),
      timer_(MakeQtAdvanceTimer()),
      navigation_(std::make_unique<FrameSetNavigation>(*this, *timer_)),
      defaultLeafPages_(std::make_unique<FramePageWindows>(*this)),
      leafPages_(defaultLeafPages_.get()) {
    static const bool nestedFramesMade = [] {
        render::SetFloatingFrameMaker(makeNestedFrameSet);
        return true;
    }();
    (void)nestedFramesMade;
}

TInsiemeCornici::~TInsiemeCornici() {
    *alive_ = false;
    // The page windows let their pages go while the frame set still answers them.
    if (top_ && leafPages_) {
        for (TAEHFrame* leaf : Leaves()) {
            leafPages_->UnloadPage(*leaf);
        }
    }
    delete top_;
    navigation_.reset();
}

void TInsiemeCornici::SetLinkedAEHset(engine::TAEHset* set) {
    if (engine::TAEHset* old = LinkedAEHset(); old && viewNumber_ >= 0) {
        old->Views().Put(viewNumber_, nullptr);
    }
    viewNumber_ = set ? set->Views().Add(this) : -1;
    navigation_->SetLinkedAEHset(set);
}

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

void TInsiemeCornici::ReloadPage(qint32 page) {
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        this,
        [this, alive, page] {
            if (!alive.lock()) {
                return;
            }
            const qint32 shown = page == -1 ? MainPageNumber() : page;
            Clear();
            SetMainPageNumber(shown);
        },
        Qt::QueuedConnection);
}

void TInsiemeCornici::FocusCurrent() {
    if (navigation_->PageChangeUnderWay() || readOnly_ || framesOnly_) {
        return;
    }
    for (TAEHFrame* leaf : Leaves()) {
        if (QWidget* page = leaf->PageWidget(); page && page->isVisible() && page->focusPolicy() != Qt::NoFocus) {
            page->setFocus();
            return;
        }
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
    navigation_->SetShowingTemporaryView(false);
}

void TInsiemeCornici::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_) {
        return;
    }
    TAEHFramePanel::SetReadOnly(readOnly);
    navigation_->SetReadOnly(readOnly);
    if (top_) {
        top_->SetReadOnly(readOnly);
    }
}

void TInsiemeCornici::SetShowFramesOnly(bool on) {
    if (on == framesOnly_) {
        return;
    }
    TAEHFramePanel::SetShowFramesOnly(on);
    if (top_) {
        top_->SetShowFramesOnly(on);
    }
}

std::vector<TAEHFrame*> TInsiemeCornici::Leaves() const {
    std::vector<TAEHFrame*> leaves;
    if (top_) {
        collectLeaves(top_, leaves);
    }
    return leaves;
}

TAEHFrame* TInsiemeCornici::FindFrameByName(const QByteArray& name) const {
    return top_ ? top_->FindFrameByName(name) : nullptr;
}

void TInsiemeCornici::freeTop() {
    delete top_;
    top_ = nullptr;
    update();
}

TAEHFrame* TInsiemeCornici::buildTree(engine::TAEHoggetto* page, qint32 pageNumber) {
    engine::TAEHset* set = LinkedAEHset();
    engine::TAEHoggetto* map = showNested_ ? set->GetPageFrameMap(pageNumber) : nullptr;
    MapFrame tree;
    tree.record = NewFrameRecord("Pag" + QByteArray::number(pageNumber));
    tree.record.setInt32(frameRecord::Page, pageNumber);
    if (map) {
        const FrameMapReading reading = ReadFrameMap(
            map->ContentBytes(), map->Record().int32At(engine::layout::frameMap::RecordLength), tree.record);
        if (reading.problem) {
            engine::ShowWarning(QStringLiteral("Map problem."));
            map = nullptr;
        } else {
            tree = reading.top;
            tree.record.setName("Pag" + QByteArray::number(pageNumber));
        }
    }
    TAEHFrame* top = TAEHFrame::FromMap(tree, this, readOnly_);
    top->SetShowFramesOnly(framesOnly_);
    top->setGeometry(rect());
    top->Relayout();
    std::vector<TAEHFrame*> leaves;
    collectLeaves(top, leaves);
    auto leafPage = [&](TAEHFrame* leaf) -> engine::TAEHoggetto* {
        return map ? set->GetObject(0, leaf->Record().page()) : page;
    };
    if (leafPages_) {
        for (TAEHFrame* leaf : leaves) {
            leafPages_->ShowBackground(*leaf, leafPage(leaf));
        }
        for (TAEHFrame* leaf : leaves) {
            leafPages_->LoadPage(*leaf, leafPage(leaf));
        }
    }
    top->show();
    return top;
}

FrameSetPages::Shown TInsiemeCornici::ShowPage(qint32 page) {
    engine::TAEHset* set = LinkedAEHset();
    if (!set) {
        freeTop();
        return {false, MainPageNumber()};
    }
    if (top_ && leafPages_) {
        for (TAEHFrame* leaf : Leaves()) {
            leafPages_->UnloadPage(*leaf);
        }
    }
    pageRegistry_.Clear();
    if (page == -1) {
        freeTop();
        return {false, -1};
    }
    engine::TAEHoggetto* object = set->GetObject(0, page);
    if (!object) {
        // A page that does not exist yet: a new empty one in the first free slot.
        const qint32 made = set->RegisterObject(set->NewObject(0), 0, -1);
        object = set->GetObject(0, made);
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
    return top_ ? top_->FindFrameByName(name.toLatin1()) : nullptr;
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
        raiser = LinkRaiser::MapZone;
    } else if (qobject_cast<render::TMyyVisual*>(control)) {
        raiser = LinkRaiser::ObjectControl;
    }
    render::TAEHbox* box = nullptr;
    for (QWidget* w = control; w && w != &page && !box; w = w->parentWidget()) {
        box = qobject_cast<render::TAEHbox*>(w);
    }
    if (!box) {
        box = page.ContentBox();
    }
    quint64 controlId = 0;
    for (int i = 0; control && i < page.Controls().Count(); ++i) {
        if (page.Controls().Get(i) == control) {
            controlId = static_cast<quint64>(i) + 1;
        }
    }
    LinkRequest request = navigation_->Request(raiser, link, controlId, box ? box->Id() : 0, page.Id());
    if (!link) {
        request.object = object;
        request.objectSet = LinkedAEHset();
    }
    return request;
}

void TInsiemeCornici::QueueFollowLink(const render::FollowLinkRequest& request) {
    render::TAEHpage* page = PageOfBox(request.boxId);
    if (!page || page->Generation() != request.pageGeneration) {
        return;
    }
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

void TInsiemeCornici::resizeEvent(QResizeEvent* event) {
    TAEHFramePanel::resizeEvent(event);
    if (top_) {
        top_->setGeometry(rect());
        top_->Relayout();
    }
}

}  // namespace render::frames
