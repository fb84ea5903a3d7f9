/*
 * Paints the whole label without calling QLabel's own painting, from its text, font, alignment,
 * word wrap and palette.
 */
#include "reader/render/controls/outline_label.h"

#include <QPainter>

namespace render {

TOutlLabel::TOutlLabel(QWidget* parent) : QLabel(parent) {}

void TOutlLabel::SetColourShadow(const QColor& colour) {
    if (colour != shadow_) {
        shadow_ = colour;
        update();
    }
}

void TOutlLabel::SetTransparent(bool transparent) {
    if (transparent != transparent_) {
        transparent_ = transparent;
        update();
    }
}

void TOutlLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!transparent_) {
        painter.fillRect(rect(), palette().color(backgroundRole()));
    }
    painter.setFont(font());
    const QRect area = contentsRect();
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    painter.setPen(shadow_);
    // Offsets 0 to 2 each way form a 3 by 3 block. The final text sits at its centre, (1, 1), so
    // one pixel of shadow shows on every side.
    for (int dy = 0; dy <= 2; ++dy) {
        for (int dx = 0; dx <= 2; ++dx) {
            painter.drawText(area.translated(dx, dy), flags, text());
        }
    }
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area.translated(1, 1), flags, text());
}

}  // namespace render
