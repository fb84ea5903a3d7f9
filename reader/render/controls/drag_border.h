#pragma once
// Sizing handles around a selected control: eight square handles on its corners and
// side middles, and four dotted lines along its sides. They are siblings of the control
// (children of its parent), made when the control is selected and freed when it is
// deselected. Dragging a handle shows a rubber band of the new rectangle on the parent;
// the control hears of each step and of the release through two callbacks.

#include "reader/render/controls/trans_control.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRubberBand>

#include <array>
#include <functional>

namespace render {

class TDragBorderGroup;

// The handle positions, clockwise from the top-left corner.
enum class HandlePosition : int {
    TopLeft = 1,
    Top = 2,
    TopRight = 3,
    Right = 4,
    BottomRight = 5,
    Bottom = 6,
    BottomLeft = 7,
    Left = 8,
};

class TDragBorder : public TTransMouseControl {
    Q_OBJECT
public:
    static constexpr int Size = 8;

    TDragBorder(TDragBorderGroup& group, HandlePosition position, QWidget* parent);

    HandlePosition Position() const { return position_; }
    bool Dragging() const { return dragging_; }
    // A disabled handle ignores presses.
    void SetHandleEnabled(bool enabled);
    bool HandleEnabled() const { return enabled_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TDragBorderGroup& group_;
    HandlePosition position_;
    bool dragging_ = false;
    bool enabled_ = true;
};

// One dotted line along side 1 (top), 2 (right), 3 (bottom) or 4 (left) of the control.
class TBoxBorder : public TTransNoEventsControl {
    Q_OBJECT
public:
    TBoxBorder(int side, QWidget* parent);
    int Side() const { return side_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int side_;
};

class TDragBorderGroup : public QObject {
    Q_OBJECT
public:
    // The group belongs to its target and is freed with it.
    explicit TDragBorderGroup(QWidget* target);
    ~TDragBorderGroup() override;

    QWidget* Target() const { return target_; }

    // Shows (making them) or frees the handles and lines.
    void SetSelected(bool selected);
    bool Selected() const { return selected_; }
    // Only the four lines, no handles.
    void SetLineOnly(bool lineOnly);
    bool LineOnly() const { return lineOnly_; }

    // The rectangle the handles surround, in the target's parent's coordinates. While a
    // handle is dragged a new rectangle moves the rubber band; otherwise the handles.
    QRect Rect() const { return rect_; }
    void SetRect(const QRect& rect);

    bool Sizing() const { return sizing_; }
    // The rectangle of the running drag.
    QRect DragRect() const { return dragRect_; }
    // True while a callback of this group runs, so that a target that resizes itself
    // from it does not move the handles back under the running drag.
    bool MovingTarget() const { return movingTarget_; }

    TDragBorder* Handle(HandlePosition position) const;
    TBoxBorder* Line(int side) const;
    QRubberBand* DragFrame() const { return frame_; }

    std::function<void(const QRect&)> onMoving;  // each step of a drag
    std::function<void(const QRect&)> onSized;   // the release

    // Called by the handles.
    void BeginDrag(TDragBorder& handle, const QPoint& globalPos);
    void DragTo(const QPoint& globalPos);
    void EndDrag(const QPoint& globalPos);

    // The rectangle a drag of `position` by `delta` makes of `start`.
    static QRect DraggedRect(const QRect& start, HandlePosition position, const QPoint& delta);

private:
    void make();
    void release(bool now);
    void place();
    void call(const std::function<void(const QRect&)>& callback, const QRect& rect);

    QWidget* target_;
    std::array<QPointer<TDragBorder>, 8> handles_{};
    std::array<QPointer<TBoxBorder>, 4> lines_{};
    QPointer<QRubberBand> frame_;
    QRect rect_;
    QRect startBounds_;
    QPoint pressPoint_;
    QRect dragRect_;
    HandlePosition dragging_ = HandlePosition::TopLeft;
    bool selected_ = false;
    bool lineOnly_ = false;
    bool sizing_ = false;
    bool movingTarget_ = false;
};

}  // namespace render
