#pragma once
// `TDragCustomControl`: the base of every control on a page (text boxes, object
// controls, image-map zones). It carries the editing state a page control shares
// (selected, locked, read-only, animated), owns the sizing handles shown while it is
// selected in an editable page, and tells the frame set that shows it when editing
// starts and stops.

#include "reader/render/controls/drag_border.h"
#include "reader/render/controls/trans_control.h"

namespace render {

class TDragCustomControl;

// What a page control tells the frame set that shows it.
class FrameSetLink {
public:
    virtual ~FrameSetLink() = default;
    // The control became selected and is now the one being edited.
    virtual void EditStarted(TDragCustomControl* control) = 0;
    // The control is no longer selected.
    virtual void EditStopped(TDragCustomControl* control) = 0;
    // The right button (or the menu key) asks for the page's menu over `control`.
    virtual void ContextMenu(QWidget* /*control*/, const QPoint& /*globalPos*/) {}
};

// A widget that is not a page control but knows the frame set of the controls on it (the
// page window).
class FrameSetHolder {
public:
    virtual ~FrameSetHolder() = default;
    virtual FrameSetLink* HeldFrameSet() = 0;
};

class TDragCustomControl : public TZdTransCustomControl {
    Q_OBJECT
public:
    explicit TDragCustomControl(QWidget* parent = nullptr);
    ~TDragCustomControl() override;

    TDragBorderGroup& HandleGroup() { return *handles_; }

    // The frame set that shows the control: the one set on it, else its parent page
    // control's or the one its parent holds; kept once found.
    virtual FrameSetLink* GetFrameSet();
    void SetFrameSet(FrameSetLink* frameSet) { frameSet_ = frameSet; }

    virtual void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }
    virtual void SetAnimated(bool animated);
    bool Animated() const { return animated_; }
    virtual void SetLocked(bool locked);
    bool Locked() const { return locked_; }
    // Selecting shows the handles and reports to the frame set, unless the control is
    // read-only or locked; deselecting reports and hides them.
    virtual void SetSelected(bool selected);
    bool Selected() const { return selected_; }

    // Whether sizing handles (and not only the dotted outline) show while selected.
    void SetHandlesWanted(bool wanted);
    bool HandlesWanted() const { return handlesWanted_; }
    // True: gaining and losing the keyboard focus begin and end editing. False: the
    // focus entering and leaving the control or anything inside it do.
    void SetFocusDriven(bool focusDriven) { focusDriven_ = focusDriven; }
    bool FocusDriven() const { return focusDriven_; }

    virtual void BeginEdit();
    // Selects and then deselects, so that the frame set always hears of the end.
    virtual void EndEdit();

protected:
    // The handle group's callbacks: a handle is being dragged, and a handle was
    // released. Nothing happens here; editing controls resize themselves.
    virtual void HandlesMoving(const QRect& rect);
    virtual void HandlesSized(const QRect& rect);
    // Image-map zones and tables show handles without reporting their selection.
    virtual bool ReportsSelection() const;
    // A text box takes the focus its own way; other controls take it on a click.
    virtual bool TakesFocusOnClick() const;
    // A press and release of the mouse inside the control.
    virtual void Click();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshEditState();
    void showHandles();
    void focusMoved(QWidget* from, QWidget* to);
    bool holds(QWidget* widget) const;

    TDragBorderGroup* handles_;
    FrameSetLink* frameSet_ = nullptr;
    bool selected_ = false;
    bool handlesWanted_ = true;
    bool locked_ = false;
    bool animated_ = false;
    bool readOnly_ = false;
    bool focusDriven_ = true;
    bool pressed_ = false;
};

}  // namespace render
