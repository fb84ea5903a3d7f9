/*
 * Paints the side bar into a pixmap of the label's size and hands it over when finished. Once a
 * label is set, a changed colour repaints at once; caption, icon and image list only show at the
 * next Draw. The layers go on in a fixed order: background, gradient bands, icon, caption.
 */
#include "addin/core/menus/logo.h"

#include "addin/core/menus/image_list.h"
#include "platform/sysinfo/colors.h"

#include <QLabel>
#include <QPainter>
#include <cmath>
#include <exception>

namespace addin {

void cLogo::setStartColor(qint32 colour) {
    if (colour == start_) return;
    start_ = colour;
    if (box_) Draw();
}

void cLogo::setEndColor(qint32 colour) {
    if (colour == end_) return;
    end_ = colour;
    if (box_) Draw();
}

void cLogo::Draw() {
    try {
        drawUnguarded();
    } catch (const std::exception& error) {
        qWarning("side bar not painted: %s", error.what());
    } catch (...) {
        qWarning("side bar not painted");
    }
}

void cLogo::drawUnguarded() {
    if (!box_) return;
    ++draws_;
    const int height = box_->height();
    const int width = box_->width();
    if (height <= 0 || width <= 0) return;
    QPixmap picture(width, height);
    picture.fill(box_->palette().color(QPalette::Window));
    QPainter painter(&picture);

    const QColor from = platform::sysinfo::colorFromStored(quint32(start_));
    const QColor to = platform::sysinfo::colorFromStored(quint32(end_));
    // A bar 600 pixels high gets bands of 2 pixels; below 510 pixels a band is 1 pixel.
    const int band = std::max(1, height / 255);
    const int diff[3] = {to.red() - from.red(), to.green() - from.green(), to.blue() - from.blue()};
    const int base[3] = {from.red(), from.green(), from.blue()};
    int current[3] = {base[0], base[1], base[2]};
    int top = height;
    // The lowest band has the pure start colour, because the next colour is worked out after the
    // fill. The last step reaches above the picture and is clipped.
    for (int y = height; y >= 0; y -= band) {
        top -= band;
        painter.fillRect(QRect(0, top, width, band), QColor(current[0], current[1], current[2]));
        for (int c = 0; c < 3; ++c) {
            // Halves go to the even number (the rounding mode in force by default).
            const double value = base[c] + double(height - y) * diff[c] / height;
            // With base 0, diff 5 and height 10, y = 9 gives 0.5 and becomes 0, while y = 7 gives
            // 1.5 and becomes 2.
            current[c] = std::clamp(int(std::nearbyint(value)), 0, 255);
        }
    }

    int baseline = height - 2;
    // Index 0, the default, means no icon. From 1 on, the caption starts above the icon's place
    // even if the list has no such picture.
    if (images_ && iconIndex_ >= 1) {
        const QPixmap icon = images_->image(iconIndex_);
        if (!icon.isNull()) painter.drawPixmap((width - 16) / 2, height - 18, 16, 16, icon);
        baseline = height - 20;
    }

    QFont font = box_->font();
    painter.setFont(font);
    painter.setPen(box_->palette().color(QPalette::WindowText));
    // The caption reads upwards; its top faces the left edge.
    painter.translate(0, baseline);
    // After the turn, x runs up the bar and y runs to the right, so the ascent is the distance
    // from the left edge.
    painter.rotate(-90);
    painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), caption_);
    // Painting ends first, so the label receives the completed picture.
    painter.end();
    box_->setPixmap(picture);
    box_->update();
}

}  // namespace addin
