/*
 * Lets the user resize one target widget by dragging a thin bar beside it. SetTargetControl ties
 * the bar to a target and takes over its alignment, which decides the drag axis. A left press
 * starts the drag, moves update newSize_ and the overlay line, and the release applies newSize_ to
 * the target, which keeps its old size until then. Handlers run in the middle of these steps and
 * may change the target, so the drag state is checked again before the drag goes on. The derived
 * bars add grooves or their own placement.
 */
#include "reader/render/splitter/wzd_split.h"

#include "platform/sysinfo/colors.h"
#include "reader/render/splitter/split_size.h"

#include <QMouseEvent>
#include <QPainter>

namespace render::splitter {

namespace {

// The line that follows the pointer while a bar is dragged: a translucent strip over the
// bar's parent that lets the pointer through.
class SplitDragLine : public QWidget {
public:
    explicit SplitDragLine(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The name lets findChild pick the line out among the parent's other children.
        setObjectName(QStringLiteral("splitDragLine"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
};

}  // namespace

TWZdSplit::TWZdSplit(QWidget* parent) : QWidget(parent) {
    resize(3, 100);
    setFocusPolicy(Qt::NoFocus);
    applyCursor();
}

TWZdSplit::~TWZdSplit() {
    // The target may outlive the bar, and its destroyed signal must not reach targetGone once the
    // bar's members are gone.
    disconnect(targetWatch_);
    // The line is a child of the bar's parent, so Qt would not delete it with the bar. If the
    // parent deleted it first, the QPointer is null and this does nothing.
    delete line_;
}

void TWZdSplit::SetTargetControl(QWidget* target) {
    if (target == target_) {
        return;
    }
    // The drag is dropped without a resize, because newSize_ was worked out for the old target.
    if (dragging_) {
        stopDrag();
    }
    disconnect(targetWatch_);
    if (!target || target == this) {
        target_ = nullptr;
        align_ = TAlign::alNone;
        SetAlign(this, TAlign::alNone);
        vertical_ = false;
        applyCursor();
        return;
    }
    target_ = target;
    // The QPointer clears itself, but the alignment, the cursor and a running drag have to be
    // reset by targetGone.
    targetWatch_ = connect(target, &QObject::destroyed, this, [this] { targetGone(); });
    align_ = AlignOf(target);
    SetAlign(this, align_);
    vertical_ = align_ == TAlign::alLeft || align_ == TAlign::alRight;
    applyCursor();
}

void TWZdSplit::SetSizeable(bool sizeable) {
    sizeable_ = sizeable;
    applyCursor();
}

void TWZdSplit::SetColor(const QColor& colour) {
    colour_ = colour;
    update();
}

void TWZdSplit::applyCursor() {
    if (!sizeable_ || !target_) {
        setCursor(Qt::ArrowCursor);
    } else {
        setCursor(vertical_ ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    }
}

int TWZdSplit::targetExtent() const {
    return target_ ? (vertical_ ? target_->width() : target_->height()) : 0;
}

int TWZdSplit::parentExtent() const {
    const QWidget* parent = parentWidget();
    return parent ? (vertical_ ? parent->width() : parent->height()) : 0;
}

void TWZdSplit::mousePressEvent(QMouseEvent* event) {
    // buttons() already includes the button just pressed, so the equality refuses a press made
    // while another one is held.
    const bool alone =
        event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    const bool fits = vertical_ ? (align_ == TAlign::alLeft || align_ == TAlign::alRight)
                                : (align_ == TAlign::alTop || align_ == TAlign::alBottom);
    if (!alone || !sizeable_ || !target_ || !fits || dragging_) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (OnBeginSplit) {
        OnBeginSplit(this);
    }
    if (!target_) {  // the handler removed it
        return;
    }
    dragging_ = true;
    dragPosition_ = 0;
    // A release without any move then gives the target the size it already has.
    newSize_ = targetExtent();
    if (QWidget* parent = parentWidget()) {
        line_ = new SplitDragLine(parent);
        placeLine();
        line_->show();
        line_->raise();
    }
    event->accept();
}

void TWZdSplit::placeLine() {
    if (!line_) {
        return;
    }
    if (vertical_) {
        // The line begins 10 pixels above the bar and ends level with its bottom: a bar at y 40
        // and 100 high gets a line from y 30, 110 high.
        line_->setGeometry(x() + dragPosition_, y() - 10, width(), height() + 10);
    } else {
        line_->setGeometry(x(), y() + dragPosition_, width(), height());
    }
}

void TWZdSplit::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (OnMoveSplit) {
        OnMoveSplit(this);
    }
    if (!dragging_ || !target_) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const int position = vertical_ ? at.x() : at.y();
    const SplitSize size = SplitNewSize(align_, targetExtent(), position, parentExtent(), minLimit_, maxLimit_);
    // Outside the limits both the line and newSize_ stay at the last accepted position, so the
    // release applies what the line shows.
    if (size.inLimits) {
        dragPosition_ = position;
        newSize_ = size.size;
        placeLine();
    }
}

void TWZdSplit::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (OnEndingSplit) {
        OnEndingSplit(this);
    }
    // A handler that set another target has ended the drag through stopDrag; going on would give
    // the new target the old one's size.
    if (!dragging_) {
        return;
    }
    // Ends the drag before the resize, so OnEndSplit sees Dragging() false and no line. stopDrag
    // leaves newSize_ alone.
    stopDrag();
    if (target_) {
        if (vertical_) {
            target_->resize(newSize_, target_->height());
        } else {
            target_->resize(target_->width(), newSize_);
        }
    }
    if (OnEndSplit) {
        OnEndSplit(this);
    }
}

void TWZdSplit::stopDrag() {
    dragging_ = false;
    dragPosition_ = 0;
    delete line_;
}

void TWZdSplit::targetGone() {
    // A removed target ends a running drag without resizing anything.
    stopDrag();
    target_ = nullptr;
    align_ = TAlign::alNone;
    SetAlign(this, TAlign::alNone);
    applyCursor();
}

void TWZdSplit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (colour_.isValid()) {
        painter.fillRect(rect(), colour_);
    }
    PaintOver(painter);
}

void TWZdSplit::PaintOver(QPainter&) {}

// --- TTigerSplit -----------------------------------------------------------------------

TTigerSplit::TTigerSplit(QWidget* parent) : TWZdSplit(parent) {}

void TTigerSplit::SetTiger(bool tiger) {
    tiger_ = tiger;
    update();
}

void TTigerSplit::SetLineStep(int step) {
    // PaintOver divides by the step, so it must stay above 0.
    if (step > 0) {
        lineStep_ = step;
        update();
    }
}

void TTigerSplit::SetTrucco(int offset) {
    trucco_ = offset;
    update();
}

void TTigerSplit::SetTigerBevel(TPanelBevel bevel) {
    bevel_ = bevel;
    update();
}

void TTigerSplit::PaintOver(QPainter& painter) {
    if (!tiger_) {
        return;
    }
    using platform::sysinfo::DisplayElement;
    using platform::sysinfo::systemColor;
    const QColor light = systemColor(DisplayElement::ButtonHighlight);
    const QColor dark = systemColor(DisplayElement::ButtonShadow);
    const bool across = Vertical();  // grooves run along a vertical bar's length
    const int length = across ? width() : height();
    // With a length of 40, a step of 10 and no offset, n is 4: light lines fall at 10 and 20, dark
    // ones at 11, 21 and 31. Below two steps no groove is drawn.
    const int n = length / lineStep_;
    const int from = 2;
    const int to = (across ? height() : width()) - 2;
    auto groove = [&](int at) {
        if (across) {
            painter.drawLine(at, from, at, to);
        } else {
            painter.drawLine(from, at, to, at);
        }
    };
    painter.setPen(light);
    for (int k = 1; k <= n - 2; ++k) {
        groove(k * lineStep_ + trucco_);
    }
    painter.setPen(dark);
    for (int k = 1; k <= n - 1; ++k) {
        groove(k * lineStep_ + trucco_ + 1);
    }
    // The dark edges are drawn last, so the two corners they share with the light edges end up
    // dark.
    if (bevel_ == TPanelBevel::bvRaised) {
        const QRect r = rect().adjusted(0, 0, -1, -1);
        painter.setPen(light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(dark);
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

// --- TAEHSplit -------------------------------------------------------------------------

TAEHSplit::TAEHSplit(QWidget* parent) : TWZdSplit(parent) {
    resize(100, 3);
}

// The base call comes first because it sets the target and direction read here. A target at y 40
// and 60 high puts a horizontal bar at y 100. Setting the same target again repeats the move, and
// a cleared target leaves the bar where it is.
void TAEHSplit::SetTargetControl(QWidget* target) {
    TWZdSplit::SetTargetControl(target);
    if (QWidget* t = TargetControl()) {
        if (Vertical()) {
            move(t->x() + t->width(), y());
        } else {
            move(x(), t->y() + t->height());
        }
    }
}

}  // namespace render::splitter
