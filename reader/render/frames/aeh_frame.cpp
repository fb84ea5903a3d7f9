/*
 * Builds a tree of frame widgets from a stored map and keeps it laid out. buildFrom makes the
 * children recursively, ApplyFrameRecord turns a record into caption, border and bar settings, and
 * ArrangeChildFrames computes sizes that placeChildren turns into geometry, which in turn lays out
 * each child. sizes_ is shared by arranging, placing and dragging, and userSized_ decides whether
 * a resize computes it afresh or keeps it. The entries of children_ and sizes_ match by index.
 */
#include "reader/render/frames/aeh_frame.h"

#include "platform/sysinfo/colors.h"

#include <QFrame>
#include <QPainter>
#include <QResizeEvent>

namespace render::frames {

using render::splitter::TAEHSplit;
using render::splitter::TAlign;
using render::splitter::TNoBgPaintPanel;
using render::splitter::TWZdSplit;
namespace R = frameRecord;

TAEHFramePanel::TAEHFramePanel(QWidget* parent) : QWidget(parent) {
    resize(2000, 2000);
}

void TAEHFramePanel::SetBarWidth(int width) {
    barWidth_ = width;
}

void TAEHFramePanel::SetLineStep(int step) {
    if (step > 0 && step != lineStep_) {
        lineStep_ = step;
        update();
    }
}

void TAEHFramePanel::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
}

void TAEHFramePanel::SetShowFramesOnly(bool on) {
    framesOnly_ = on;
}

void TAEHFramePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), platform::sysinfo::systemColor(platform::sysinfo::DisplayElement::ButtonFace));
    painter.setPen(Qt::black);
    // A one pixel pen draws the right and bottom lines just outside the given rectangle, so it is
    // shrunk by one to keep them within the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- TAEHFrame -------------------------------------------------------------------------

TAEHFrame::TAEHFrame(QWidget* parent) : TAEHFramePanel(parent), inner_(new TNoBgPaintPanel(this)) {
    inner_->setGeometry(rect());
    // While only the frames show, the page window lets the inner panel through: its colour
    // (which marks the clicked frame) and the frame's name.
    inner_->OnPaint = [this](TNoBgPaintPanel* panel, QPainter& painter) {
        if (framesOnly_) {
            painter.fillRect(panel->rect(), panel->Color());
            painter.setPen(Qt::black);
            painter.drawText(panel->rect(), Qt::AlignCenter, panel->Caption());
        }
    };
}

TAEHFrame::~TAEHFrame() = default;

TAEHFrame* TAEHFrame::parentFrame() const {
    return qobject_cast<TAEHFrame*>(parentWidget());
}

TAEHFrame* TAEHFrame::FromMap(const MapFrame& map, QWidget* parent, bool readOnly) {
    auto* frame = new TAEHFrame(parent);
    // Set before buildFrom, which hands the flag to the children and, through ApplyFrameRecord,
    // uses it for the bar thickness.
    frame->readOnly_ = readOnly;
    frame->buildFrom(map);
    return frame;
}

// Only appends to children_, so a caller that rebuilds must empty the list first. Each child's own
// subtree is complete before this frame arranges its children at the end.
void TAEHFrame::buildFrom(const MapFrame& map) {
    record_ = map.record;
    for (const MapFrame& child : map.children) {
        TAEHFrame* made = FromMap(child, this, readOnly_);
        render::splitter::SetAlign(
            made, AlignOfLayout(child.record.layout()) == FrameAlign::Left ? TAlign::alLeft : TAlign::alTop);
        if (LayoutHasSplitter(child.record.layout())) {
            // The bar is a sibling of the frame it follows: this frame is its Qt parent, while the
            // child only keeps the pointer to it.
            made->splitterAfter_ = new TAEHSplit(this);
            made->splitterAfter_->SetTargetControl(made);
            made->splitterAfter_->OnEndSplit = [this](TWZdSplit* bar) { barReleased(bar); };
            made->ApplyFrameRecord();  // now that it has its bar
        }
        made->SetShowFramesOnly(framesOnly_);
        children_.push_back(made);
    }
    ApplyFrameRecord();
}

void TAEHFrame::ReplaceChildren(const MapFrame& map) {
    for (TAEHFrame* child : children_) {
        // Deleting the child would not free its bar, which belongs to this frame, and the pointer
        // to the bar is lost once the child is gone.
        delete child->splitterAfter_;
        delete child;
    }
    children_.clear();
    sizes_.clear();
    if (!map.children.empty()) {
        delete page_.data();  // a parent shows no page of its own
    }
    buildFrom(map);
    for (TAEHFrame* child : children_) {
        // Widgets created under a parent that is already visible stay hidden until they are shown.
        child->show();
    }
    Relayout();
}

MapFrame TAEHFrame::ToMap() const {
    MapFrame map;
    map.record = record_;
    for (const TAEHFrame* child : children_) {
        map.children.push_back(child->ToMap());
    }
    return map;
}

// A null page only clears the pointer. Otherwise the page is moved into the inner panel first,
// because its geometry is relative to that panel; setParent hides it, hence the show at the end.
void TAEHFrame::SetPageWidget(QWidget* page) {
    page_ = page;
    if (page) {
        page->setParent(inner_);
        applyPageBorder();
        placePage();
        page->show();
    }
}

void TAEHFrame::applyPageBorder() {
    // Only a page that is a QFrame has a border to set; any other widget, or no page, is left as
    // it is.
    auto* page = qobject_cast<QFrame*>(page_.data());
    if (!page) {
        return;
    }
    // Only the frames: every page window gets a single border. Otherwise the record's
    // border byte decides: 1 a single line, 0 (or any other value) none.
    const bool single = framesOnly_ || record_.border() == 1;
    page->setFrameStyle(single ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    page->setLineWidth(1);
}

void TAEHFrame::placePage() {
    if (page_) {
        page_->setGeometry(inner_->ClientRect());
    }
}

void TAEHFrame::ApplyFrameRecord() {
    // A top frame has no caption except while only the frames show.
    inner_->SetCaption(IsTop() && !framesOnly_ ? QString() : QString::fromLatin1(Name()));
    applyPageBorder();
    const QColor colour = platform::sysinfo::colorFromStored(static_cast<quint32>(record_.splitterColour()));
    if (splitterAfter_) {
        splitterAfter_->SetColor(colour);
        // Read-only: only a bar marked sizeable can be dragged.
        splitterAfter_->SetSizeable(!readOnly_ || record_.sizeable());
    }
    // This thickness is for the bars between the frame's own children, while the colour above went
    // to the bar that follows the frame itself. A stored size of 1 gives 3 pixels while editable
    // and 1 when read-only.
    barBetween_ = readOnly_ ? record_.barSize() : std::max<int>(record_.barSize(), 3);
    ArrangeChildFrames();
    update();
}

// Computes the sizes from the records again and clears userSized_, so anything that gets here,
// ApplyFrameRecord included, drops sizes set by dragging.
void TAEHFrame::ArrangeChildFrames() {
    if (children_.empty()) {
        return;
    }
    std::vector<const FrameRecord*> records;
    for (const TAEHFrame* child : children_) {
        records.push_back(&child->record_);
    }
    const Arrangement arrangement = ArrangeChildren(width(), height(), barBetween_, records);
    axis_ = arrangement.axis;
    sizes_ = arrangement.sizes;
    userSized_ = false;
    placeChildren();
}

void TAEHFrame::placeChildren() {
    std::vector<const FrameRecord*> records;
    for (const TAEHFrame* child : children_) {
        records.push_back(&child->record_);
    }
    Arrangement arrangement;
    arrangement.axis = axis_;
    arrangement.sizes = sizes_;
    const std::vector<ChildPlace> places = PlaceChildren(rect(), barBetween_, records, arrangement);
    for (size_t i = 0; i < children_.size(); ++i) {
        children_[i]->setGeometry(places[i].frame);
        children_[i]->Relayout();  // a hidden frame hears of no resize
        if (TAEHSplit* bar = children_[i]->splitterAfter_) {
            bar->setGeometry(places[i].splitter);
            // A bar that got no room has an empty rectangle and is hidden until a later placing
            // finds room for it.
            bar->setVisible(!places[i].splitter.isEmpty());
            bar->raise();
        }
    }
    // What was placed is the working size of each child (a client child fills the rest).
    for (size_t i = 0; i < children_.size(); ++i) {
        // Placing may have cut a size down: a child that wanted 300 pixels where 200 were left is
        // kept as 200. barReleased relies on these real values to judge the last child.
        sizes_[i] = axis_ == ArrangeAxis::Row ? places[i].frame.width() : places[i].frame.height();
    }
}

void TAEHFrame::barReleased(TWZdSplit* bar) {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->splitterAfter_ == bar) {
            sizes_[i] = axis_ == ArrangeAxis::Row ? children_[i]->width() : children_[i]->height();
        }
    }
    // Placing comes first so that sizes_ holds the last child's real extent. In a row 600 wide
    // with bars of 3, sizes 200, 380 and 14 then become 200, 350 and 44, and the children are
    // placed once more.
    placeChildren();
    // A last child squeezed below 20 pixels takes room from its nearest wide neighbour;
    // the last one fills the rest, so only the neighbour's size changes here.
    if (TakeRoomForLastChild(sizes_) >= 0) {
        placeChildren();
    }
    userSized_ = true;
}

void TAEHFrame::resizeEvent(QResizeEvent* event) {
    TAEHFramePanel::resizeEvent(event);
    Relayout();
}

void TAEHFrame::Relayout() {
    // The inner panel must have its new size before placePage reads its client area.
    inner_->setGeometry(rect());
    placePage();
    if (children_.empty()) {
        return;
    }
    if (userSized_) {
        placeChildren();
    } else {
        // Going back to the records lets percentage and share children follow the new size of the
        // frame.
        ArrangeChildFrames();
    }
}

// Searches depth first, so where names repeat, a frame wins over its descendants and an earlier
// child's subtree over a later one's.
TAEHFrame* TAEHFrame::FindFrameByName(const QByteArray& name) {
    if (Name().toLower() == name.toLower()) {
        return this;
    }
    for (TAEHFrame* child : children_) {
        if (TAEHFrame* found = child->FindFrameByName(name)) {
            return found;
        }
    }
    if (children_.empty() && NestedLookup) {
        return NestedLookup(this, name);
    }
    return nullptr;
}

void TAEHFrame::SetReadOnly(bool readOnly) {
    // The early return presumes that the children already carry the same flag, which buildFrom
    // sees to when it makes them.
    if (readOnly == readOnly_) {
        return;
    }
    TAEHFramePanel::SetReadOnly(readOnly);
    for (TAEHFrame* child : children_) {
        child->SetReadOnly(readOnly);
    }
    ApplyFrameRecord();
}

void TAEHFrame::SetShowFramesOnly(bool on) {
    if (on == framesOnly_) {
        return;
    }
    TAEHFramePanel::SetShowFramesOnly(on);
    for (TAEHFrame* child : children_) {
        child->SetShowFramesOnly(on);
    }
    // Refreshes just the caption and the border instead of calling ApplyFrameRecord, so sizes set
    // by dragging survive the switch.
    inner_->SetCaption(IsTop() && !on ? QString() : QString::fromLatin1(Name()));
    applyPageBorder();
}

}  // namespace render::frames
