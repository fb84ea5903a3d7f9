/*
 * Lets the user resize a selected widget by dragging handles around it. A handle turns its mouse
 * events into global points and passes them to its group through BeginDrag, DragTo and EndDrag.
 * The group works out the new rectangle from the bounds and point saved at the press, moves the
 * rubber band and reports through onMoving and onSized; it never resizes the target itself.
 * SetSelected makes and drops the widgets, and place lays them around rect_. While sizing_ is
 * false, DragTo and EndDrag do nothing.
 */
#include "reader/render/controls/drag_border.h"

#include <QMouseEvent>
#include <QPainter>

namespace render {

namespace {

Qt::CursorShape cursorFor(HandlePosition position) {
    switch (position) {
        case HandlePosition::TopLeft:
        case HandlePosition::BottomRight:
            return Qt::SizeFDiagCursor;
        case HandlePosition::TopRight:
        case HandlePosition::BottomLeft:
            return Qt::SizeBDiagCursor;
        case HandlePosition::Top:
        case HandlePosition::Bottom:
            return Qt::SizeVerCursor;
        case HandlePosition::Left:
        case HandlePosition::Right:
            break;
    }
    return Qt::SizeHorCursor;
}

// Positions count from 1 and the handle array from 0, so TopLeft (1) gives 0 and Left (8) gives 7.
int indexOf(HandlePosition position) {
    return static_cast<int>(position) - 1;
}

}  // namespace

// ---- TDragBorder

TDragBorder::TDragBorder(TDragBorderGroup& group, HandlePosition position, QWidget* parent)
    : TTransMouseControl(parent), group_(group), position_(position) {
    // Without this a click on a handle could take the keyboard focus from the control being sized.
    setFocusPolicy(Qt::NoFocus);
    setCursor(cursorFor(position));
    resize(Size, Size);
}

void TDragBorder::SetHandleEnabled(bool enabled) {
    if (enabled_ != enabled) {
        enabled_ = enabled;
        update();
    }
}

void TDragBorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), enabled_ ? Qt::black : Qt::white);
    if (!enabled_) {
        painter.setPen(Qt::black);
        // A one-pixel outline reaches one pixel beyond its rectangle to the right and below, so
        // the 8 by 8 square is shrunk to 7 by 7 to keep all four sides inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TDragBorder::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !enabled_) {
        // An ignored press travels on to the parent widget instead of ending at the handle.
        event->ignore();
        return;
    }
    dragging_ = true;
    // Global points keep the distance dragged independent of where the handle itself stands.
    group_.BeginDrag(*this, event->globalPosition().toPoint());
}

void TDragBorder::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        group_.DragTo(event->globalPosition().toPoint());
    }
}

void TDragBorder::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        // Cleared before EndDrag because the onSized callback runs in there and may deselect the
        // group, which drops this handle.
        dragging_ = false;
        group_.EndDrag(event->globalPosition().toPoint());
    }
}

// ---- TBoxBorder

TBoxBorder::TBoxBorder(int side, QWidget* parent) : TTransNoEventsControl(parent), side_(side) {
    setFocusPolicy(Qt::NoFocus);
}

void TBoxBorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QPen dotted(Qt::black, 1, Qt::DotLine);
    painter.setPen(dotted);
    // The direction follows from the shape place gave the widget, not from side_: top and bottom
    // are one pixel high, left and right one pixel wide.
    if (width() >= height()) {
        painter.drawLine(0, 0, width() - 1, 0);
    } else {
        painter.drawLine(0, 0, 0, height() - 1);
    }
}

// ---- TDragBorderGroup

TDragBorderGroup::TDragBorderGroup(QWidget* target) : QObject(target), target_(target) {
    if (target_) {
        rect_ = target_->geometry();
    }
}

TDragBorderGroup::~TDragBorderGroup() {
    // The handles are children of the target's parent, so they would outlive the group while still
    // holding a reference to it. They are deleted at once, not deferred.
    release(true);
}

void TDragBorderGroup::make() {
    QWidget* parent = target_ ? target_->parentWidget() : nullptr;
    // A target without a parent has nowhere to put handles. A filled first slot means the set
    // already exists, so a second call adds no duplicates.
    if (!parent || handles_[0]) {
        return;
    }
    for (int i = 0; i < 8; ++i) {
        handles_[static_cast<std::size_t>(i)] = new TDragBorder(*this, static_cast<HandlePosition>(i + 1), parent);
    }
    for (int side = 1; side <= 4; ++side) {
        lines_[static_cast<std::size_t>(side - 1)] = new TBoxBorder(side, parent);
    }
    place();
}

void TDragBorderGroup::release(bool now) {
    // Deselection may come from inside a handle's own mouse event: such handles are
    // hidden at once and freed when the event is over.
    auto drop = [now](QWidget* widget) {
        // The pointers turn null by themselves when the parent has already destroyed the widgets.
        if (!widget) {
            return;
        }
        if (now) {
            delete widget;
        } else {
            widget->hide();
            widget->deleteLater();
        }
    };
    for (auto& handle : handles_) {
        drop(handle.data());
        // Emptied at once, even when the deletion is deferred, so that make sees a free slot and
        // builds a new set if the target is selected again before the old one is gone.
        handle.clear();
    }
    for (auto& line : lines_) {
        drop(line.data());
        line.clear();
    }
    drop(frame_.data());
    frame_.clear();
    // Ends a running drag: a handle still awaiting deletion may send further moves or a release,
    // and these are then ignored.
    sizing_ = false;
}

void TDragBorderGroup::place() {
    const int l = rect_.x();
    const int t = rect_.y();
    // Right and bottom are x + width and y + height, one more than QRect::right() and bottom()
    // return.
    const int r = rect_.x() + rect_.width();
    const int b = rect_.y() + rect_.height();
    const int mx = l + rect_.width() / 2;
    const int my = t + rect_.height() / 2;
    // Listed in the order of HandlePosition, because the array index is the position minus 1.
    const QPoint points[8] = {{l, t}, {mx, t}, {r, t}, {r, my}, {r, b}, {mx, b}, {l, b}, {l, my}};
    const int half = TDragBorder::Size / 2;
    for (int i = 0; i < 8; ++i) {
        if (TDragBorder* handle = handles_[static_cast<std::size_t>(i)]) {
            // Centres the handle on its point. For a rectangle at (10, 20) of 100 by 50, the Right
            // point is (110, 45) and its handle starts at (106, 41).
            handle->setGeometry(points[i].x() - half, points[i].y() - half, TDragBorder::Size, TDragBorder::Size);
            handle->setVisible(selected_ && !lineOnly_);
            if (handle->isVisible()) {
                handle->raise();
            }
        }
    }
    // Each line lies just outside the rectangle, so none covers the target: with top 20 and height
    // 50, the top line is at y 19 and the bottom line at y 70.
    const QRect lineRects[4] = {QRect(l, t - 1, rect_.width(), 1), QRect(r, t, 1, rect_.height()),
                                QRect(l, b, rect_.width(), 1), QRect(l - 1, t, 1, rect_.height())};
    for (int i = 0; i < 4; ++i) {
        if (TBoxBorder* line = lines_[static_cast<std::size_t>(i)]) {
            line->setGeometry(lineRects[i]);
            line->setVisible(selected_);
        }
    }
}

void TDragBorderGroup::SetSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    if (selected_) {
        if (target_) {
            // The target may have moved while it was deselected, so the rectangle is read again
            // before the handles are placed.
            rect_ = target_->geometry();
        }
        make();
    } else {
        release(false);
    }
}

void TDragBorderGroup::SetLineOnly(bool lineOnly) {
    if (lineOnly != lineOnly_) {
        lineOnly_ = lineOnly;
        place();
    }
}

void TDragBorderGroup::SetRect(const QRect& rect) {
    rect_ = rect;
    if (sizing_) {
        // Lasts only until the next mouse step, since DragTo and EndDrag compute the rectangle
        // afresh from startBounds_.
        dragRect_ = rect;
        if (frame_) {
            frame_->setGeometry(dragRect_);
        }
    } else {
        place();
    }
}

TDragBorder* TDragBorderGroup::Handle(HandlePosition position) const {
    const int i = indexOf(position);
    return i >= 0 && i < 8 ? handles_[static_cast<std::size_t>(i)].data() : nullptr;
}

TBoxBorder* TDragBorderGroup::Line(int side) const {
    return side >= 1 && side <= 4 ? lines_[static_cast<std::size_t>(side - 1)].data() : nullptr;
}

// Moves only the edges the handle touches, then sorts them. With start (10, 10) of 100 by 50,
// TopLeft dragged by (120, 5) gives left 130, right 110, top 15 and bottom 60, which becomes (110,
// 15) of 20 by 45. There is no minimum: an edge dropped on its opposite gives size 0.
QRect TDragBorderGroup::DraggedRect(const QRect& start, HandlePosition position, const QPoint& delta) {
    int l = start.x();
    int t = start.y();
    int r = start.x() + start.width();
    int b = start.y() + start.height();
    switch (position) {
        case HandlePosition::TopLeft:
            l += delta.x();
            t += delta.y();
            break;
        case HandlePosition::Top:
            t += delta.y();
            break;
        case HandlePosition::TopRight:
            r += delta.x();
            t += delta.y();
            break;
        case HandlePosition::Right:
            r += delta.x();
            break;
        case HandlePosition::BottomRight:
            r += delta.x();
            b += delta.y();
            break;
        case HandlePosition::Bottom:
            b += delta.y();
            break;
        case HandlePosition::BottomLeft:
            l += delta.x();
            b += delta.y();
            break;
        case HandlePosition::Left:
            l += delta.x();
            break;
    }
    // An edge dragged across the opposite one turns the rectangle over.
    return QRect(QPoint(qMin(l, r), qMin(t, b)), QSize(qAbs(r - l), qAbs(b - t)));
}

void TDragBorderGroup::BeginDrag(TDragBorder& handle, const QPoint& globalPos) {
    if (!target_) {
        return;
    }
    if (!selected_) {
        SetSelected(true);
    }
    // The press point and the bounds at that moment are the fixed base of the whole drag; later
    // steps are measured from them.
    startBounds_ = target_->geometry();
    pressPoint_ = globalPos;
    dragging_ = handle.Position();
    dragRect_ = startBounds_;
    sizing_ = true;
    if (QWidget* parent = target_->parentWidget()) {
        // The band is only hidden after a drag and used again for the next one; release frees it.
        if (!frame_) {
            frame_ = new QRubberBand(QRubberBand::Rectangle, parent);
        }
        frame_->setGeometry(dragRect_);
        frame_->show();
        frame_->raise();
    }
}

void TDragBorderGroup::DragTo(const QPoint& globalPos) {
    if (!sizing_) {
        return;
    }
    // Measured from the press and not from the previous step, so skipped mouse moves do no harm
    // and turning the rectangle over and back is exact.
    dragRect_ = DraggedRect(startBounds_, dragging_, globalPos - pressPoint_);
    if (frame_) {
        frame_->setGeometry(dragRect_);
    }
    call(onMoving, dragRect_);
}

void TDragBorderGroup::EndDrag(const QPoint& globalPos) {
    if (!sizing_) {
        return;
    }
    dragRect_ = DraggedRect(startBounds_, dragging_, globalPos - pressPoint_);
    // Lowered before onSized runs, so a SetRect made from that callback places the handles instead
    // of moving the hidden band.
    sizing_ = false;
    if (frame_) {
        frame_->hide();
    }
    // The callback gets a reference, so a copy keeps its argument fixed even if dragRect_ changes
    // while it runs.
    const QRect done = dragRect_;
    call(onSized, done);
    if (target_) {
        // The callback may have applied another size or none, so the handles go around the bounds
        // the target really has now, not around the dragged rectangle.
        rect_ = target_->geometry();
    }
    place();
}

void TDragBorderGroup::call(const std::function<void(const QRect&)>& callback, const QRect& rect) {
    if (!callback) {
        return;
    }
    movingTarget_ = true;
    callback(rect);
    movingTarget_ = false;
}

}  // namespace render
