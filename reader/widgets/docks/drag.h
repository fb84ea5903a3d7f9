#pragma once
// Dragging a toolbar between docks and out into a floating window, and sizing a floating
// toolbar by an edge. Both are press / move / release state machines: an application
// event filter follows the mouse, swallows keys (only Ctrl matters) and right and middle
// buttons, and shows an input-transparent outline window; no nested event loop runs.

#include "reader/widgets/docks/dock.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <vector>

namespace widgets::docks {

// number * numerator / denominator in 64 bits, rounded half away from zero. A zero
// denominator gives 0 (a toolbar 1 pixel wide or high is grabbed at offset 0).
int MulDiv(int number, int numerator, int denominator);

// Where the toolbar was grabbed (window coordinates) and its window size at the press.
struct DragGrab {
    QPoint point;
    QSize size;
};

// The outline of a toolbar window of the given size placed so that the grab point keeps
// its relative place under the cursor.
QRect OutlineAt(QPoint cursor, QSize size, const DragGrab& grab);
// Whether a dock whose client rectangle (screen coordinates, already widened when it has
// no thickness) takes the toolbar with the cursor at a point and the given outline.
bool DockAccepts(const QRect& dockRect, int orientation, QPoint cursor, const DragGrab& grab,
                 const QRect& outline);

// The outline window: a frame drawn with a dense pattern, transparent for input.
class DragOutline : public QWidget {
    Q_OBJECT
public:
    DragOutline();
    void SetOutline(const QRect& rect, int thickness);
    QRect Outline() const { return outline_; }
    int Thickness() const { return thickness_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect outline_;
    int thickness_ = 1;
};

class ToolbarDrag : public QObject {
    Q_OBJECT
public:
    // Starts dragging the toolbar grabbed at a point (its window coordinates), the cursor
    // at a screen point.
    static ToolbarDrag* Begin(TDockToolbar* bar, QPoint grab, QPoint cursor);
    // The drag in progress, if any.
    static ToolbarDrag* Current();
    // Ends a drag of this toolbar without change (the toolbar is going away).
    static void Cancel(TDockToolbar* bar);

    QRect Outline() const { return outline_.Outline(); }
    int OutlineThickness() const { return outline_.Thickness(); }
    TDockArea* Target() const { return target_; }
    void MoveTo(QPoint cursor);
    void SetCtrl(bool down);
    // Ends the drag; with apply the toolbar goes where the outline is.
    void Finish(bool apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ToolbarDrag(TDockToolbar* bar, QPoint grab);
    QSize SizeFor(TDockArea* dock) const;
    void Apply();

    QPointer<TDockToolbar> bar_;
    DragGrab grab_;
    bool ctrl_ = false;
    struct Candidate {
        QPointer<TDockArea> dock;  // none: floating
        QSize size;
    };
    std::vector<Candidate> sizes_;
    QPointer<TDockArea> target_;
    QPoint cursor_;
    DragOutline outline_;
};

// The window sizes a floating toolbar can take, each with the wrap width that gives it:
// one line first, then ever narrower wraps with a new height.
struct FloatingSize {
    QSize window;
    int wrapWidth;
};
std::vector<FloatingSize> AttainableSizes(TDockToolbar* bar);

class ToolbarSizing : public QObject {
    Q_OBJECT
public:
    static ToolbarSizing* Begin(TDockToolbar* bar, TDockToolbar::HitArea edge, QPoint cursor);
    static ToolbarSizing* Current();
    TDockToolbar* Toolbar() const { return bar_; }

    QRect Outline() const { return outline_.Outline(); }
    const std::vector<FloatingSize>& Sizes() const { return sizes_; }
    int SnapDistance() const { return snap_; }
    void MoveTo(QPoint cursor);
    void Finish(bool apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ToolbarSizing(TDockToolbar* bar, TDockToolbar::HitArea edge);
    int Extent(const FloatingSize& size) const;

    QPointer<TDockToolbar> bar_;
    TDockToolbar::HitArea edge_;
    std::vector<FloatingSize> sizes_;
    size_t current_ = 0;
    int snap_ = 12;
    QRect start_;
    QRect rect_;
    DragOutline outline_;
};

}  // namespace widgets::docks
