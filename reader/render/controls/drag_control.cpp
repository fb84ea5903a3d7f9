/*
 * Keeps a page control's selection, its edit permission and the keyboard focus in step with the
 * sizing handles around it and with the frame set that follows editing. Focus changes lead to
 * BeginEdit and EndEdit, and both go through SetSelected, where handles appear or vanish and the
 * frame set is told. Locking or read-only takes the handles away, while an unfocused control keeps
 * its selected flag so that they can return later. Moves, resizes and parent changes are passed on
 * to the handles.
 */
#include "reader/render/controls/drag_control.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

namespace render {

TDragCustomControl::TDragCustomControl(QWidget* parent)
    : TZdTransCustomControl(parent), handles_(new TDragBorderGroup(this)) {
    // Both callbacks end in virtual methods, so a derived control's overrides receive the dragged
    // rectangle.
    handles_->onMoving = [this](const QRect& rect) { HandlesMoving(rect); };
    handles_->onSized = [this](const QRect& rect) { HandlesSized(rect); };
    // This signal reports every focus change in the application, so focusMoved has to pick out
    // those that cross this control's border.
    connect(qApp, &QApplication::focusChanged, this, &TDragCustomControl::focusMoved);
}

TDragCustomControl::~TDragCustomControl() {
    // QWidget's own destructor moves the focus away from a focused control; by then the
    // handles and every derived part are gone, so the control must no longer hear it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The handles are children of the control's parent, so deleting the control's own children
    // would not reach them.
    delete handles_;
}

// A nested control asks its parent control, which keeps the answer as well. A null result is not
// kept, so the next call searches again.
FrameSetLink* TDragCustomControl::GetFrameSet() {
    if (!frameSet_) {
        if (auto* parent = qobject_cast<TDragCustomControl*>(parentWidget())) {
            frameSet_ = parent->GetFrameSet();
        } else if (auto* holder = dynamic_cast<FrameSetHolder*>(parentWidget())) {
            frameSet_ = holder->HeldFrameSet();
        }
    }
    return frameSet_;
}

void TDragCustomControl::SetReadOnly(bool readOnly) {
    if (readOnly != readOnly_) {
        readOnly_ = readOnly;
        refreshEditState();
    }
}

void TDragCustomControl::SetAnimated(bool animated) {
    animated_ = animated;
}

void TDragCustomControl::SetLocked(bool locked) {
    if (locked != locked_) {
        locked_ = locked;
        refreshEditState();
    }
}

void TDragCustomControl::showHandles() {
    handles_->SetLineOnly(!handlesWanted_);
    handles_->SetRect(geometry());
    handles_->SetSelected(true);
}

void TDragCustomControl::SetSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    // The flag changes even when the control is read-only or locked, so that refreshEditState can
    // show the handles once editing is allowed.
    selected_ = selected;
    if (selected_) {
        if (readOnly_ || locked_) {
            return;
        }
        showHandles();
        if (ReportsSelection()) {
            if (FrameSetLink* frameSet = GetFrameSet()) {
                frameSet->EditStarted(this);
            }
        }
    } else {
        // No read-only or locked test here: the stop is reported even if no start was.
        if (ReportsSelection()) {
            if (FrameSetLink* frameSet = GetFrameSet()) {
                frameSet->EditStopped(this);
            }
        }
        handles_->SetSelected(false);
    }
}

void TDragCustomControl::SetHandlesWanted(bool wanted) {
    if (wanted != handlesWanted_) {
        handlesWanted_ = wanted;
        if (handles_->Selected()) {
            handles_->SetLineOnly(!handlesWanted_);
        }
    }
}

void TDragCustomControl::refreshEditState() {
    if (locked_ || readOnly_) {
        handles_->SetSelected(false);
        if (hasFocus()) {
            EndEdit();
        }
    } else {
        // SetSelected would return early because the flag is already set, so the handles are shown
        // directly.
        if (selected_) {
            showHandles();
        }
        // A focused control was deselected by EndEdit when it was locked, so it has to be selected
        // afresh.
        if (hasFocus()) {
            BeginEdit();
        }
    }
}

void TDragCustomControl::BeginEdit() {
    if (!readOnly_ && !locked_) {
        SetSelected(true);
    }
}

// SetSelected ignores an unchanged value, so a lone SetSelected(false) on an unselected control
// would report nothing. An editable, unselected control reports a start and then a stop.
void TDragCustomControl::EndEdit() {
    SetSelected(true);
    SetSelected(false);
}

void TDragCustomControl::HandlesMoving(const QRect&) {}

void TDragCustomControl::HandlesSized(const QRect&) {}

bool TDragCustomControl::ReportsSelection() const {
    return true;
}

bool TDragCustomControl::TakesFocusOnClick() const {
    return true;
}

void TDragCustomControl::Click() {
    if (TakesFocusOnClick() && !readOnly_ && !locked_ && !hasFocus() && isEnabled() && isVisible()) {
        setFocus(Qt::MouseFocusReason);
    }
}

void TDragCustomControl::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    TZdTransCustomControl::mousePressEvent(event);
}

void TDragCustomControl::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    TZdTransCustomControl::mouseReleaseEvent(event);
    if (click) {
        Click();
    }
}

void TDragCustomControl::contextMenuEvent(QContextMenuEvent* event) {
    FrameSetLink* frameSet = GetFrameSet();
    if (!frameSet) {
        // Qt offers an ignored context menu event to the parent widget.
        event->ignore();
        return;
    }
    frameSet->ContextMenu(this, event->globalPos());
    event->accept();
}

void TDragCustomControl::moveEvent(QMoveEvent* event) {
    TZdTransCustomControl::moveEvent(event);
    if (!handles_->MovingTarget()) {
        handles_->SetRect(geometry());
    }
}

void TDragCustomControl::resizeEvent(QResizeEvent* event) {
    TZdTransCustomControl::resizeEvent(event);
    if (!handles_->MovingTarget()) {
        handles_->SetRect(geometry());
    }
}

void TDragCustomControl::changeEvent(QEvent* event) {
    TZdTransCustomControl::changeEvent(event);
    // Handles are siblings: a control placed on another parent takes them along.
    if (event->type() == QEvent::ParentChange && handles_->Selected()) {
        // Switching the group off and on is what puts the handles under the new parent.
        handles_->SetSelected(false);
        showHandles();
    }
}

void TDragCustomControl::focusInEvent(QFocusEvent* event) {
    TZdTransCustomControl::focusInEvent(event);
    if (focusDriven_) {
        BeginEdit();
    }
}

void TDragCustomControl::focusOutEvent(QFocusEvent* event) {
    TZdTransCustomControl::focusOutEvent(event);
    if (focusDriven_) {
        EndEdit();
    }
}

bool TDragCustomControl::holds(QWidget* widget) const {
    // isAncestorOf is false for the widget itself, and Qt passes null when no widget had or gets
    // the focus.
    return widget && (widget == this || isAncestorOf(widget));
}

void TDragCustomControl::focusMoved(QWidget* from, QWidget* to) {
    if (focusDriven_) {
        return;
    }
    // Focus moving between two widgets inside the control gives true for both and changes nothing.
    const bool wasInside = holds(from);
    const bool isInside = holds(to);
    if (!wasInside && isInside) {
        BeginEdit();
    } else if (wasInside && !isInside) {
        EndEdit();
    }
}

}  // namespace render
