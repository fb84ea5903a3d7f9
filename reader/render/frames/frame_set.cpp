#include "reader/render/frames/frame_set.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/messages.h"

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

}  // namespace

TInsiemeCornici::TInsiemeCornici(QWidget* parent)
    : TAEHFramePanel(parent),
      timer_(MakeQtAdvanceTimer()),
      navigation_(std::make_unique<FrameSetNavigation>(*this, *timer_)) {}

TInsiemeCornici::~TInsiemeCornici() {
    *alive_ = false;
    navigation_.reset();
    delete top_;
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

void TInsiemeCornici::resizeEvent(QResizeEvent* event) {
    TAEHFramePanel::resizeEvent(event);
    if (top_) {
        top_->setGeometry(rect());
        top_->Relayout();
    }
}

}  // namespace render::frames
