#pragma once
// The base of every control placed on a page. A control is a non-native widget: where it
// is not opaque (`IsOpaque` false) it paints nothing behind its own drawing, so the page
// and any control beneath show through it. Repaint requests of a see-through control are
// passed up to the outermost see-through control that holds it, so that everything
// beneath the changed rectangle is drawn again.

#include <QRect>
#include <QWidget>

namespace render {

class TZdTransCustomControl : public QWidget {
    Q_OBJECT
public:
    explicit TZdTransCustomControl(QWidget* parent = nullptr);

    // Whether the control paints every pixel of its rectangle. True here.
    virtual bool IsOpaque() const;
    // Call after anything that changes IsOpaque's answer.
    void OpacityChanged();

    // Where a repaint of `rect` (in this control's coordinates) has to start: walking up
    // while this control is see-through and its parent is a control of this family, the
    // rectangle shifted into the parent each step.
    struct InvalidationTarget {
        QWidget* widget = nullptr;
        QRect rect;
    };
    InvalidationTarget FindInvalidationTarget(const QRect& rect);

    // Schedules a repaint of `rect`, starting where FindInvalidationTarget says.
    void InvalidateRect(const QRect& rect);
    // The same, painted before returning.
    void InvalidateRectNow(const QRect& rect);
    void Invalidate() { InvalidateRect(rect()); }
    // Repaints now; an invisible see-through control repaints its place in the parent.
    void RepaintControl();

    // With move-by-window-position on, a bounds change hides the control, moves it and
    // shows it again; setting the same bounds does nothing.
    bool MoveByWindowPos() const { return moveByWindowPos_; }
    void SetMoveByWindowPos(bool on) { moveByWindowPos_ = on; }
    void SetBounds(int left, int top, int width, int height);
    void SetBounds(const QRect& bounds) { SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height()); }

    // Hiding a see-through control repaints its former place in a see-through parent.
    void setVisible(bool visible) override;

protected:
    // Whether Tab and Backtab reach the control as keys instead of moving the focus.
    virtual bool WantsNavigationKeys() const;
    bool event(QEvent* event) override;

private:
    TZdTransCustomControl* transParent() const;
    bool moveByWindowPos_ = false;
};

// A control that leaves Tab and the arrow keys to focus navigation.
class TTransMouseControl : public TZdTransCustomControl {
    Q_OBJECT
public:
    using TZdTransCustomControl::TZdTransCustomControl;

protected:
    bool WantsNavigationKeys() const override;
};

// A control that takes no mouse input: presses and moves reach what lies beneath.
class TTransNoEventsControl : public TTransMouseControl {
    Q_OBJECT
public:
    explicit TTransNoEventsControl(QWidget* parent = nullptr);
};

}  // namespace render
