#pragma once
// `TMyyImage`: an image placement on a page. It draws its picture stretched to the
// object's display size, shows the rollover picture while the mouse is over it, plays a
// GIF with several frames while it is visible, read-only and animated, and holds up to 30
// clickable zones (`TMyyZona`) that follow their links in read-only mode.

#include "reader/render/objects/picture_paint.h"
#include "reader/render/objects/visual.h"

#include <memory>

namespace engine {
class TAEHpicture;
}

namespace render {

class TMyyZona : public TDragCustomControl {
    Q_OBJECT
public:
    TMyyZona(QWidget* parent, int number, qint32 linkId, engine::TAEHoggetto* link);
    int Number() const { return number_; }
    engine::TAEHoggetto* Link() const { return link_; }
    // Puts the zone on the clipboard in its private format.
    void CopyToClipboard();
    // In read-only mode, asks the frame set to follow the zone's link (a click does).
    void FollowZoneLink();
    bool IsOpaque() const override { return false; }

protected:
    void Click() override;
    bool ReportsSelection() const override { return false; }

private:
    int number_;
    qint32 linkId_;
    engine::TAEHoggetto* link_;
};

class TMyyImage : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyImage(QWidget* parent = nullptr);
    ~TMyyImage() override;

    void RefreshObject() override;
    void ApplyObject() override;
    void SetAvailableWidth(int width) override;
    void LinkClicked() override;
    // Copies the selected zone, if any, else the image's character.
    void CopyToClipboard() override;
    void SetReadOnly(bool readOnly) override;
    void SetAnimated(bool animated) override;

    QList<TMyyZona*> Zones() const;
    // Tests drive the animation through their own timer.
    void SetAnimationTimer(std::unique_ptr<AnimationTimer> timer);
    const GifAnimation& Animation() const { return animation_; }
    bool AnimationRunning() const { return timer_->Active(); }
    // The hint: the link's description and the image's name.
    QString ImageHint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Starts the timer when the animation should run, stops it otherwise.
    void UpdateAnimation();
    void Tick();

    std::shared_ptr<engine::TAEHpicture> picture_;
    std::shared_ptr<engine::TAEHpicture> rollover_;
    bool hovering_ = false;
    bool painting_ = false;
    GifAnimation animation_;
    std::unique_ptr<AnimationTimer> timer_;
};

}  // namespace render
