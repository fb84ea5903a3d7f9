#include "reader/app/toolbar_glyphs.h"

#include <QPainter>
#include <QPolygon>

namespace readerapp {

namespace {

const QColor kOutline(0, 0, 0);
const QColor kArrow(0, 96, 160);
const QColor kPaper(255, 255, 255);
const QColor kFolder(224, 176, 48);
const QColor kPrinter(128, 128, 128);
const QColor kCover(160, 32, 32);
const QColor kLines(0, 0, 128);

void arrow(QPainter& p, bool left) {
    // A thick arrow pointing left or right, drawn for the left one and mirrored.
    QPolygon shape({{2, 8}, {8, 2}, {8, 5}, {14, 5}, {14, 11}, {8, 11}, {8, 14}});
    if (!left)
        for (QPoint& point : shape) point.setX(16 - point.x());
    p.setBrush(kArrow);
    p.drawPolygon(shape);
}

void page(QPainter& p, const QRect& r) {
    p.setBrush(kPaper);
    p.drawRect(r);
}

void lines(QPainter& p, int left, int right, int top, int bottom, int step) {
    p.setPen(kLines);
    for (int y = top; y <= bottom; y += step) p.drawLine(left, y, right, y);
    p.setPen(kOutline);
}

QImage draw(const QString& name) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kOutline);
    if (name == u"BPrecedente") {
        arrow(p, true);
    } else if (name == u"Bseguente") {
        arrow(p, false);
    } else if (name == u"BFileOpen") {
        p.setBrush(kFolder.darker(120));
        p.drawPolygon(QPolygon({{1, 4}, {5, 4}, {6, 5}, {12, 5}, {12, 13}, {1, 13}}));
        p.setBrush(kFolder);
        p.drawPolygon(QPolygon({{1, 13}, {4, 8}, {15, 8}, {12, 13}}));
    } else if (name == u"PrintButton") {
        page(p, {4, 1, 8, 6});
        p.setBrush(kPrinter);
        p.drawRect(1, 7, 14, 5);
        page(p, {4, 10, 8, 5});
        p.setPen(Qt::green);
        p.drawPoint(13, 9);
    } else if (name == u"CoverButton") {
        p.setBrush(kCover);
        p.drawRect(3, 1, 10, 14);
        p.setPen(QColor(240, 208, 96));
        p.drawRect(5, 4, 6, 3);
    } else if (name == u"SummaryButton") {
        page(p, {2, 1, 12, 14});
        lines(p, 4, 12, 4, 12, 2);
    } else if (name == u"CercaKeyButton") {
        p.setBrush(QColor(176, 216, 240));
        p.drawEllipse(1, 1, 9, 9);
        p.setPen(QPen(kOutline, 2));
        p.drawLine(9, 9, 14, 14);
    } else if (name == u"NestedButton") {
        page(p, {1, 2, 14, 12});
        p.drawLine(6, 2, 6, 14);
        p.drawLine(6, 7, 15, 7);
        lines(p, 2, 5, 4, 12, 2);
    } else {
        return {};
    }
    return image;
}

}  // namespace

QIcon ToolbarGlyph(const QString& buttonName) {
    const QImage image = draw(buttonName);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QPixmap DockBackground() {
    // A fine diagonal weave in two greys close to the button face.
    QImage tile(16, 16, QImage::Format_RGB32);
    tile.fill(QColor(212, 208, 200));
    const QColor weave(196, 192, 184);
    for (int i = 0; i < 16; ++i) {
        tile.setPixelColor(i, i, weave);
        tile.setPixelColor(15 - i, i, weave);
    }
    return QPixmap::fromImage(tile);
}

}  // namespace readerapp
