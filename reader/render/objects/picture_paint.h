#pragma once
// Drawing pictures of image objects on controls: sizes taken from the picture, stretched
// painting, and the animation of GIF pictures on a GUI-thread timer.

#include <QCursor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace engine {
class TAEHobjectRecord;
class TAEHpicture;
class TAEHset;
}  // namespace engine

namespace render {

// The cursor over a control that follows a link.
QCursor LinkCursor();

// With a picture, its size becomes the record's natural size and, when that changed, its
// display size too; answers the display size (100 for a zero side).
QSize TakeNaturalSize(engine::TAEHobjectRecord& record, const engine::TAEHpicture* picture, int widthAt,
                      int heightAt, int naturalWidthAt, int naturalHeightAt);

// Draws a frame of the picture stretched to `target`. An empty picture draws nothing; a
// frame that could not be held empties the set's picture cache and draws nothing.
void PaintStretched(QPainter& painter, const QRect& target, const engine::TAEHpicture* picture, const QImage& frame,
                    engine::TAEHset* set);
// The first frame of a picture (a null image when there is none).
QImage FirstFrame(const engine::TAEHpicture* picture);

// The timer an animation runs on: a QTimer in the program, stepped by hand in tests.
class AnimationTimer {
public:
    virtual ~AnimationTimer() = default;
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    std::function<void()> OnTimeout;
};
std::unique_ptr<AnimationTimer> MakeQtAnimationTimer();

// The frames of a GIF played with their delays and the loop count: -1 (none stored)
// plays once, 0 forever, n plays n rounds. A delay under 20 ms plays as 100 ms.
class GifAnimation {
public:
    void SetPicture(std::shared_ptr<engine::TAEHpicture> picture);
    bool Animates() const;  // more than one frame
    int Frame() const { return frame_; }
    bool Finished() const { return finished_; }
    int CurrentDelay() const;
    // A frame ready for painting (premultiplied, converted once); null when there is none.
    const QImage& FrameImage(int frame);
    // Moves to the next frame; false once the last round ended (the frame stays).
    bool Advance();
    void Rewind();

private:
    std::shared_ptr<engine::TAEHpicture> picture_;
    std::vector<QImage> ready_;
    int frame_ = 0;
    int rounds_ = 0;
    bool finished_ = false;
};

}  // namespace render
