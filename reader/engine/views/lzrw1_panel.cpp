/*
 * Shows the progress of a compression run as the caption of a framed panel. The constructor hooks
 * two callbacks into core_: one turns each progress text into the caption, the other handles
 * pending events. Compress, Decompress and Advise only forward to core_, so the caption changes
 * come back through these callbacks while the call is still running.
 */
#include "reader/engine/views/lzrw1_panel.h"

#include <QCoreApplication>
#include <QPainter>

namespace engine {

// The property accessors cast between Mode and TCompressMode by number, so the two enums must keep
// equal values.
static_assert(static_cast<int>(Tlzrw1::Good) == static_cast<int>(TCompressMode::Good) &&
                  static_cast<int>(Tlzrw1::Fast) == static_cast<int>(TCompressMode::Fast) &&
                  static_cast<int>(Tlzrw1::Auto) == static_cast<int>(TCompressMode::Auto),
              "the published modes mirror TCompressMode");

Tlzrw1::Tlzrw1(QWidget* parent) : QFrame(parent) {
    // A raised panel like the other bevelled controls.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    core_.ShowText = [this](const QString& text) {
        // A hidden panel drops the text and keeps its old caption.
        if (!isVisible()) return;
        setCaption(text);
        // Paints before returning; the update queued by setCaption would wait until events are
        // handled.
        repaint();
    };
    core_.ProcessMessages = [] { QCoreApplication::processEvents(); };
}

Tlzrw1::~Tlzrw1() = default;

void Tlzrw1::setCaption(const QString& text) {
    if (caption_ == text) return;
    caption_ = text;
    update();
}

void Tlzrw1::Loaded(bool designMode) {
    setCaption(designMode ? QString::fromLatin1(kDesignCaption) : QString());
}

int32_t Tlzrw1::Compress() {
    return core_.Compress();
}

int32_t Tlzrw1::Decompress() {
    return core_.Decompress();
}

TCompressMode Tlzrw1::Advise() {
    return core_.Advise();
}

QSize Tlzrw1::sizeHint() const {
    return {185, 41};
}

void Tlzrw1::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

}  // namespace engine
