/*
 * Sends each repaint of a see-through control to the widget where drawing has to begin, so that
 * what lies beneath is drawn first. The invalidating calls climb through FindInvalidationTarget,
 * and hiding a control inside a see-through parent feeds the same path. IsOpaque steers both that
 * climb and the WA_OpaquePaintEvent attribute, so OpacityChanged must follow a change of its
 * answer to keep the two in step.
 */
#include "reader/render/controls/trans_control.h"

#include <QKeyEvent>

namespace render {

TZdTransCustomControl::TZdTransCustomControl(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    // Not a tab stop; a click takes the focus only where the control says so.
    setFocusPolicy(Qt::NoFocus);
}

bool TZdTransCustomControl::IsOpaque() const {
    return true;
}

void TZdTransCustomControl::OpacityChanged() {
    setAttribute(Qt::WA_OpaquePaintEvent, IsOpaque());
    Invalidate();
}

TZdTransCustomControl* TZdTransCustomControl::transParent() const {
    return qobject_cast<TZdTransCustomControl*>(parentWidget());
}

TZdTransCustomControl::InvalidationTarget TZdTransCustomControl::FindInvalidationTarget(const QRect& rect) {
    TZdTransCustomControl* control = this;
    QRect shifted = rect;
    while (!control->IsOpaque()) {
        TZdTransCustomControl* parent = control->transParent();
        if (!parent) {
            break;
        }
        // The shift uses the position of the control being left, so it must come before the step
        // up. With see-through controls at (10,5) inside (20,30) on an opaque one, a rectangle at
        // (0,0) becomes (10,5), then (30,35).
        shifted.translate(control->pos());
        control = parent;
    }
    return {control, shifted};
}

void TZdTransCustomControl::InvalidateRect(const QRect& rect) {
    const InvalidationTarget target = FindInvalidationTarget(rect);
    target.widget->update(target.rect);
}

void TZdTransCustomControl::InvalidateRectNow(const QRect& rect) {
    const InvalidationTarget target = FindInvalidationTarget(rect);
    target.widget->repaint(target.rect);
}

void TZdTransCustomControl::RepaintControl() {
    if (!isVisible() && !IsOpaque()) {
        if (TZdTransCustomControl* parent = transParent()) {
            // geometry() is already in the parent's coordinates, so no shift is needed.
            parent->InvalidateRect(geometry());
        } else if (parentWidget()) {
            parentWidget()->update(geometry());
        }
        return;
    }
    repaint();
}

void TZdTransCustomControl::SetBounds(int left, int top, int width, int height) {
    const QRect bounds(left, top, width, height);
    if (!moveByWindowPos_) {
        setGeometry(bounds);
        return;
    }
    if (bounds == geometry()) {
        return;
    }
    const QWidget* top_level = window();
    if (isVisible() && !(top_level && top_level->isMinimized())) {
        // hide() runs the setVisible override, so a see-through parent is asked to redraw the old
        // place before the geometry changes.
        hide();
        setGeometry(bounds);
        show();
    } else {
        setGeometry(bounds);
    }
}

void TZdTransCustomControl::setVisible(bool visible) {
    const bool wasVisible = isVisible();
    const QRect former = geometry();
    QWidget::setVisible(visible);
    if (wasVisible && !visible) {
        TZdTransCustomControl* parent = transParent();
        if (parent && !parent->IsOpaque()) {
            parent->InvalidateRect(former);
        }
    }
}

bool TZdTransCustomControl::WantsNavigationKeys() const {
    return true;
}

bool TZdTransCustomControl::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Polish:
            // Asked here rather than in the constructor, where the virtual call would not reach a
            // derived IsOpaque.
            setAttribute(Qt::WA_OpaquePaintEvent, IsOpaque());
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Has to be caught before QWidget::event, which would use the key to move the focus.
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && WantsNavigationKeys()) {
                keyPressEvent(key);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::event(event);
}

bool TTransMouseControl::WantsNavigationKeys() const {
    return false;
}

TTransNoEventsControl::TTransNoEventsControl(QWidget* parent) : TTransMouseControl(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace render
