/*
 * Shows a picture object at its display size, swaps in a second picture on hover, steps through
 * animation frames and lays clickable zones over the image. RefreshObject rebuilds everything,
 * calling ApplyObject for pictures and size before it creates the zone child widgets from the
 * record. UpdateAnimation is the common point that starts or stops the timer, so whatever changes
 * visibility, mode or picture calls it afterwards. Zones find their frame set by walking up to the
 * nearest enclosing visual.
 */
#include "reader/render/objects/image.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/render/clipboard/clip_formats.h"
#include "reader/render/clipboard/zd_clipboard.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

namespace render {

namespace L = engine::layout;

// The id is kept beside the pointer because the link may be null, and the clipboard copy needs the
// id. The 30 by 30 size is a starting value that RefreshObject replaces.
TMyyZona::TMyyZona(QWidget* parent, int number, qint32 linkId, engine::TAEHoggetto* link)
    : TDragCustomControl(parent), number_(number), linkId_(linkId), link_(link) {
    OpacityChanged();
    resize(30, 30);
}

void TMyyZona::CopyToClipboard() {
    ZoneClip clip;
    clip.linkId = linkId_;
    // Position is relative to the parent image, and all four values are narrowed to 16 bits for
    // the clip.
    clip.left = static_cast<qint16>(x());
    clip.top = static_cast<qint16>(y());
    clip.width = static_cast<qint16>(width());
    clip.height = static_cast<qint16>(height());
    Clipboard().CopyZone(clip);
}

void TMyyZona::Click() {
    TDragCustomControl::Click();
    FollowZoneLink();
}

// The search ends at the nearest enclosing visual, even if that one has no frame set; nothing is
// followed then.
void TMyyZona::FollowZoneLink() {
    if (ReadOnly() && link_) {
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            if (auto* visual = qobject_cast<TMyyVisual*>(up)) {
                if (ObjectFrameSet* host = visual->Host()) {
                    host->FollowLink(this, link_);
                }
                return;
            }
        }
    }
}

TMyyImage::TMyyImage(QWidget* parent) : TMyyVisual(parent), timer_(MakeQtAnimationTimer()) {
    timer_->OnTimeout = [this] { Tick(); };
    setMouseTracking(true);
}

TMyyImage::~TMyyImage() {
    // The timeout callback captures `this`, so the timer is stopped before the object goes away.
    timer_->Stop();
}

// The new timer must not be null, as it is used at once. It gets the same callback and starts
// right away if the animation should be running.
void TMyyImage::SetAnimationTimer(std::unique_ptr<AnimationTimer> timer) {
    timer_->Stop();
    timer_ = std::move(timer);
    timer_->OnTimeout = [this] { Tick(); };
    UpdateAnimation();
}

QList<TMyyZona*> TMyyImage::Zones() const {
    return findChildren<TMyyZona*>(Qt::FindDirectChildrenOnly);
}

void TMyyImage::RefreshObject() {
    // Old zones are deleted before the object check, so an image that has lost its object keeps
    // none.
    qDeleteAll(Zones());
    if (!object_) {
        return;
    }
    // This sets the widget's size, which the zones are clipped to next, so it has to come first.
    ApplyObject();
    const QRect inside(QPoint(0, 0), size());
    // From the last record to the first, so the first zone lies on top.
    for (int i = L::zone::Count - 1; i >= 0; --i) {
        const int at = L::placement::Zones + i * L::zone::Size;
        const engine::TAEHobjectRecord& record = object_->Record();
        const qint32 linkId = record.int32At(at + L::zone::Link);
        // A link id of -1 marks an unused slot.
        if (linkId == -1) {
            continue;
        }
        // In an image of 100 by 80, a zone at (90, 10) sized 30 by 20 is cut to 10 by 20.
        const QRect area = QRect(record.int16At(at + L::zone::Left), record.int16At(at + L::zone::Top),
                                 record.int16At(at + L::zone::Width), record.int16At(at + L::zone::Height))
                               .intersected(inside);
        if (area.isEmpty()) {
            continue;  // wholly outside the image
        }
        auto* zone = new TMyyZona(this, i, linkId, Resolve(linkId));
        zone->SetFrameSet(GetFrameSet());
        zone->SetReadOnly(ReadOnly());
        zone->setGeometry(area);
        // An id that resolves to no object still gets a zone, but not the link cursor.
        if (ReadOnly() && zone->Link()) {
            zone->setCursor(LinkCursor());
        }
        zone->show();
    }
}

void TMyyImage::ApplyObject() {
    if (!object_) {
        return;
    }
    // UpdateAnimation leaves a running timer alone, so without this stop the new picture would
    // begin with the delay left over from the old one.
    timer_->Stop();
    picture_ = object_->GetPicture();
    // Without a set, or without an object for the stored id, there is no rollover picture and
    // hovering changes nothing.
    engine::TAEHset* set = object_->Set();
    engine::TAEHoggetto* second =
        set ? set->GetObject(5, object_->Record().int32At(L::placement::SecondPicture)) : nullptr;
    rollover_ = second ? second->GetPicture() : nullptr;
    animation_.SetPicture(picture_);
    SetAvailableWidth(availableWidth_);
    setToolTip(ImageHint());
    UpdateAnimation();
}

void TMyyImage::SetAvailableWidth(int width) {
    TMyyVisual::SetAvailableWidth(width);
    if (object_) {
        resize(TakeNaturalSize(object_->Record(), picture_.get(), L::placement::Width, L::placement::Height,
                               L::placement::NaturalWidth, L::placement::NaturalHeight));
    }
}

QString TMyyImage::ImageHint() {
    if (!object_) {
        return {};
    }
    const QString name = StoredText(object_->GetTitle());
    engine::TAEHoggetto* link = LinkAround();
    if (!link) {
        return name;
    }
    QString description = StoredText(link->GetLinkDescription(HoldingText()));
    const qsizetype bar = description.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        // Short and long hint: the name goes with both.
        description.insert(bar, QStringLiteral(" - ") + name);
    }
    return description + QStringLiteral(" - ") + name;
}

void TMyyImage::LinkClicked() {
    engine::TAEHoggetto* link = LinkAround();
    setToolTip(ImageHint());
    setCursor(link ? LinkCursor() : QCursor());
    if (link) {
        FollowLink(link);
    }
}

void TMyyImage::CopyToClipboard() {
    // The first selected zone found wins, and the image itself is not copied then.
    for (TMyyZona* zone : Zones()) {
        if (zone->Selected()) {
            zone->CopyToClipboard();
            return;
        }
    }
    TMyyVisual::CopyToClipboard();
}

void TMyyImage::SetReadOnly(bool readOnly) {
    TMyyVisual::SetReadOnly(readOnly);
    for (TMyyZona* zone : Zones()) {
        zone->SetReadOnly(readOnly);
        zone->setCursor(readOnly && zone->Link() ? LinkCursor() : QCursor());
    }
    if (readOnly) {
        setToolTip(ImageHint());
        setCursor(LinkAround() ? LinkCursor() : QCursor());
        update();
    }
    // Runs after the base class has stored the new mode, because the run condition reads
    // ReadOnly().
    UpdateAnimation();
}

void TMyyImage::SetAnimated(bool animated) {
    TMyyVisual::SetAnimated(animated);
    UpdateAnimation();
}

// Safe to call repeatedly: an active timer is not restarted, so the current frame keeps its
// remaining delay.
void TMyyImage::UpdateAnimation() {
    const bool run = isVisible() && ReadOnly() && Animated() && animation_.Animates() && !animation_.Finished();
    if (!run) {
        timer_->Stop();
    } else if (!timer_->Active()) {
        timer_->Start(animation_.CurrentDelay());
    }
}

void TMyyImage::Tick() {
    // The timer is started anew for each frame because delays can differ between frames. Once
    // Advance reports no further frame, it is not started again.
    if (animation_.Advance()) {
        update();
        timer_->Start(animation_.CurrentDelay());
    }
}

void TMyyImage::showEvent(QShowEvent* event) {
    TMyyVisual::showEvent(event);
    UpdateAnimation();
}

void TMyyImage::hideEvent(QHideEvent* event) {
    TMyyVisual::hideEvent(event);
    UpdateAnimation();
}

void TMyyImage::enterEvent(QEnterEvent* event) {
    TMyyVisual::enterEvent(event);
    // Hovering begins only while the application has an active window, the image is not selected
    // and a rollover picture exists.
    if (QApplication::activeWindow() && !Selected() && rollover_) {
        hovering_ = true;
        update();
    }
}

void TMyyImage::leaveEvent(QEvent* event) {
    TMyyVisual::leaveEvent(event);
    if (hovering_) {
        hovering_ = false;
        update();
    }
}

void TMyyImage::paintEvent(QPaintEvent*) {
    // The flag blocks a nested paint while one is under way, which would put a second painter on
    // the same widget.
    if (painting_ || Environment().applicationClosing || !object_) {
        return;
    }
    painting_ = true;
    QPainter painter(this);
    engine::TAEHset* set = object_->Set();
    // The rollover is tested again because ApplyObject can drop it while the mouse is still over
    // the image.
    if (hovering_ && rollover_) {
        PaintStretched(painter, rect(), rollover_.get(), FirstFrame(rollover_.get()), set);
    } else {
        // When the animation is not allowed to run, frame 0 is drawn, whatever frame it had
        // reached.
        const bool animating = ReadOnly() && Animated() && animation_.Animates();
        PaintStretched(painter, rect(), picture_.get(), animation_.FrameImage(animating ? animation_.Frame() : 0), set);
    }
    painting_ = false;
}

}  // namespace render
