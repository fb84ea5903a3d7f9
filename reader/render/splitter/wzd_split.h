#pragma once
// Splitter bars: a bar beside a target control that the user drags to resize the target.
// While dragging, a line drawn over the parent (an overlay widget, so nothing is drawn
// into other windows) shows where the target's edge will go; the target is resized on
// release. Not QSplitter: a bar here has its own colour, limits and target, and its
// parent lays out the controls.
//
// `TWZdSplit` is the plain bar, `TTigerSplit` draws grooves on it, `TAEHSplit` places
// itself right after its target.

#include "reader/render/splitter/align.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace render::splitter {

class TWZdSplit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Sizeable READ Sizeable WRITE SetSizeable)
    Q_PROPERTY(uint Mintargetlimit READ Mintargetlimit WRITE SetMintargetlimit)
    Q_PROPERTY(uint MaxTargetLimit READ MaxTargetLimit WRITE SetMaxTargetLimit)

public:
    explicit TWZdSplit(QWidget* parent = nullptr);
    ~TWZdSplit() override;

    QWidget* TargetControl() const { return target_; }
    // Nothing or the bar itself clears the target; otherwise the bar takes the target's
    // alignment and is vertical when that is left or right.
    virtual void SetTargetControl(QWidget* target);

    bool Sizeable() const { return sizeable_; }
    void SetSizeable(bool sizeable);
    uint Mintargetlimit() const { return minLimit_; }
    void SetMintargetlimit(uint limit) { minLimit_ = limit; }
    uint MaxTargetLimit() const { return maxLimit_; }
    void SetMaxTargetLimit(uint limit) { maxLimit_ = limit; }

    // The bar's colour; invalid: the parent's.
    QColor Color() const { return colour_; }
    void SetColor(const QColor& colour);

    bool Vertical() const { return vertical_; }
    bool Dragging() const { return dragging_; }
    // Where the drag line is, in the bar's coordinates (x of a vertical bar, y of a
    // horizontal one).
    int DragPosition() const { return dragPosition_; }
    // The drag line while dragging, else nothing.
    QWidget* DragLine() const { return line_; }

    std::function<void(TWZdSplit*)> OnBeginSplit;
    std::function<void(TWZdSplit*)> OnMoveSplit;
    std::function<void(TWZdSplit*)> OnEndingSplit;
    std::function<void(TWZdSplit*)> OnEndSplit;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Painted after the bar's face.
    virtual void PaintOver(QPainter& painter);

private:
    void applyCursor();
    void placeLine();
    void stopDrag();
    void targetGone();
    int targetExtent() const;
    int parentExtent() const;

    QPointer<QWidget> target_;
    QMetaObject::Connection targetWatch_;
    TAlign align_ = TAlign::alNone;
    bool vertical_ = false;
    bool sizeable_ = true;
    uint minLimit_ = 0;
    uint maxLimit_ = 0;
    QColor colour_;
    bool dragging_ = false;
    int dragPosition_ = 0;
    int newSize_ = 0;
    QPointer<QWidget> line_;
};

enum class TPanelBevel { bvNone, bvLowered, bvRaised };

// A bar with grooves every `LineStep` pixels, the first at `Trucco`.
class TTigerSplit : public TWZdSplit {
    Q_OBJECT
    Q_PROPERTY(bool Tiger READ Tiger WRITE SetTiger)
    Q_PROPERTY(int LineStep READ LineStep WRITE SetLineStep)
    Q_PROPERTY(int Trucco READ Trucco WRITE SetTrucco)

public:
    explicit TTigerSplit(QWidget* parent = nullptr);

    bool Tiger() const { return tiger_; }
    void SetTiger(bool tiger);
    int LineStep() const { return lineStep_; }
    // Values of 0 or less are ignored.
    void SetLineStep(int step);
    int Trucco() const { return trucco_; }
    void SetTrucco(int offset);
    TPanelBevel TigerBevel() const { return bevel_; }
    void SetTigerBevel(TPanelBevel bevel);

protected:
    void PaintOver(QPainter& painter) override;

private:
    bool tiger_ = true;
    int lineStep_ = 10;
    int trucco_ = 0;
    TPanelBevel bevel_ = TPanelBevel::bvNone;
};

// The bar between frames: 3 high when made, and placed right after its target.
class TAEHSplit : public TWZdSplit {
    Q_OBJECT

public:
    explicit TAEHSplit(QWidget* parent = nullptr);
    void SetTargetControl(QWidget* target) override;
};

}  // namespace render::splitter
