/*
 * Paints a panel in up to two layers: its own face unless it is transparent, then whatever the
 * OnPaint callback draws on top. The setters store a value and schedule a repaint; the margin is
 * also kept as the widget's contents margins, from which ClientRect is read.
 */
#include "reader/render/splitter/no_bg_paint_panel.h"

#include "platform/sysinfo/colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace render::splitter {

TNoBgPaintPanel::TNoBgPaintPanel(QWidget* parent)
    : QWidget(parent), colour_(platform::sysinfo::systemColor(platform::sysinfo::DisplayElement::ButtonFace)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void TNoBgPaintPanel::SetTransparent(bool transparent) {
    transparent_ = transparent;
    update();
}

// A negative margin counts as 0. The call overwrites an earlier SetTransparent, so to combine a
// margin with transparency, set the margin first.
void TNoBgPaintPanel::SetMargin(int margin) {
    margin_ = std::max(margin, 0);
    transparent_ = margin_ == 0;
    setContentsMargins(margin_, margin_, margin_, margin_);
    update();
}

void TNoBgPaintPanel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TNoBgPaintPanel::SetColor(const QColor& colour) {
    colour_ = colour;
    update();
}

QRect TNoBgPaintPanel::ClientRect() const {
    return contentsRect();
}

void TNoBgPaintPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!transparent_) {
        painter.fillRect(rect(), colour_);
        painter.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it
        // is shrunk by 1 to keep them inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (!caption_.isEmpty()) {
            painter.drawText(rect(), Qt::AlignCenter, caption_);
        }
    }
    if (OnPaint) {
        OnPaint(this, painter);
    }
}

void TNoBgPaintPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnMyClick) {
        OnMyClick(this);
    }
    QWidget::mousePressEvent(event);
}

}  // namespace render::splitter
