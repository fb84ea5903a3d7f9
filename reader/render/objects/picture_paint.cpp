/*
 * Sizes and paints the pictures of image objects and steps through the frames of animated ones.
 * The size and paint functions keep no state: they work on the record, picture and painter they
 * are given. GifAnimation holds the current frame and round but no timer, so its user waits
 * CurrentDelay milliseconds, calls Advance and paints FrameImage until Advance answers false.
 */
#include "reader/render/objects/picture_paint.h"

#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/record.h"
#include "reader/engine/picture/picture.h"
#include "reader/render/objects/icons.h"

#include <QPainter>
#include <QTimer>

namespace render {

// The hot spot is 6 pixels from the left on the top edge of the icon; without the icon the
// platform's hand is used.
QCursor LinkCursor() {
    const QImage image = IconImage(QStringLiteral("linkcur"));
    return image.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(QPixmap::fromImage(image), 6, 0);
}

// The stored natural size tells whether the picture changed. With 200 × 100 stored and shown at 50
// × 25, the same picture keeps 50 × 25, while one of 300 × 100 overwrites all four fields.
QSize TakeNaturalSize(engine::TAEHobjectRecord& record, const engine::TAEHpicture* picture, int widthAt,
                      int heightAt, int naturalWidthAt, int naturalHeightAt) {
    if (picture && !picture->IsEmpty()) {
        // The record holds 16-bit sizes; without the limit a larger side would wrap, possibly to a
        // negative number that reads back as 100.
        const int width = qMin(picture->Width(), 32767);
        const int height = qMin(picture->Height(), 32767);
        if (record.int16At(naturalWidthAt) != width || record.int16At(naturalHeightAt) != height) {
            record.setInt16(naturalWidthAt, static_cast<qint16>(width));
            record.setInt16(naturalHeightAt, static_cast<qint16>(height));
            record.setInt16(widthAt, static_cast<qint16>(width));
            record.setInt16(heightAt, static_cast<qint16>(height));
        }
    }
    const int width = record.int16At(widthAt);
    const int height = record.int16At(heightAt);
    return {width <= 0 ? 100 : width, height <= 0 ? 100 : height};
}

QImage FirstFrame(const engine::TAEHpicture* picture) {
    return picture ? picture->Image() : QImage();
}

void PaintStretched(QPainter& painter, const QRect& target, const engine::TAEHpicture* picture, const QImage& image,
                    engine::TAEHset* set) {
    if (!picture || picture->IsEmpty() || target.isEmpty()) {
        return;
    }
    if (image.isNull()) {
        // The frame could not be held: free the cached pictures instead of failing.
        if (set) {
            set->ClearImageCache();
        }
        return;
    }
    // The painter scales while it draws; no stretched copy is made.
    painter.drawImage(target, image);
}

namespace {

class QtAnimationTimer : public AnimationTimer {
public:
    QtAnimationTimer() {
        timer_.setSingleShot(true);
        // The timer is a member, so the connection ends with this object and the captured pointer
        // cannot outlive it.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (OnTimeout) {
                OnTimeout();
            }
        });
    }
    void Start(int milliseconds) override { timer_.start(milliseconds); }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<AnimationTimer> MakeQtAnimationTimer() {
    return std::make_unique<QtAnimationTimer>();
}

void GifAnimation::SetPicture(std::shared_ptr<engine::TAEHpicture> picture) {
    picture_ = std::move(picture);
    ready_.clear();
    if (picture_) {
        ready_.resize(static_cast<size_t>(picture_->Frames().size()));
    }
    Rewind();
}

// Converts a frame when it is first asked for and keeps the result. The reference stays valid
// until SetPicture replaces the list.
const QImage& GifAnimation::FrameImage(int frame) {
    static const QImage none;
    if (!picture_ || frame < 0 || frame >= static_cast<int>(ready_.size())) {
        return none;
    }
    QImage& ready = ready_[static_cast<size_t>(frame)];
    if (ready.isNull()) {
        ready = picture_->Frames()[frame].image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return ready;
}

bool GifAnimation::Animates() const {
    return picture_ && picture_->Frames().size() > 1;
}

void GifAnimation::Rewind() {
    frame_ = 0;
    rounds_ = 0;
    finished_ = false;
}

// Zero means there is nothing to wait for, as with a single frame.
int GifAnimation::CurrentDelay() const {
    if (!Animates()) {
        return 0;
    }
    const int delay = picture_->Frames().value(frame_).delayMs;
    return delay < 20 ? 100 : delay;
}

// With 3 frames and 2 rounds this answers true five times, the third time by wrapping to frame 0,
// then false with frame 2 still showing.
bool GifAnimation::Advance() {
    if (!Animates() || finished_) {
        return false;
    }
    const int count = static_cast<int>(picture_->Frames().size());
    if (frame_ + 1 < count) {
        ++frame_;
        return true;
    }
    ++rounds_;
    const int loops = picture_->LoopCount();
    const int allowed = loops < 0 ? 1 : loops;
    // Zero allowed rounds skips the test, so the frames wrap without end.
    if (allowed != 0 && rounds_ >= allowed) {
        finished_ = true;
        return false;
    }
    frame_ = 0;
    return true;
}

}  // namespace render
