/*
 * Installs the hook as a Qt event filter on one control and passes that control's events to
 * BeforeMessage. setActive and setWinControl both work through attach and detach, and attached_
 * keeps the filter from being installed twice. The callback's handled flag decides whether an
 * event stops here, but Quit is not offered to it and destruction cannot be stopped.
 */
#include "reader/widgets/window_hook.h"

#include "reader/widgets/form.h"

#include <QEvent>

namespace widgets {

TWindowHook::TWindowHook(QObject* owner) : QObject(owner) {}

TWindowHook::~TWindowHook() {
    detach();
}

void TWindowHook::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    if (active_) {
        attach();
    } else {
        detach();
    }
}

void TWindowHook::setWinControl(QWidget* control) {
    if (control_ == control) return;
    // Must run while control_ still names the old control, or the filter would stay installed
    // there.
    detach();
    control_ = control;
    if (active_) attach();
}

void TWindowHook::attach() {
    if (attached_ || !control_) return;
    // Filters installed later run first: the newest hook sees an event first.
    control_->installEventFilter(this);
    attached_ = true;
}

void TWindowHook::detach() {
    if (attached_ && control_) control_->removeEventFilter(this);
    // Cleared even when the control is already gone, so that attach works for the next one.
    attached_ = false;
}

bool TWindowHook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_ || !BeforeMessage || event->type() == QEvent::Quit) return false;
    bool handled = false;
    try {
        BeforeMessage(watched, event, handled);
    } catch (...) {
        // The exception must not travel on through Qt's event delivery. The control still gets the
        // event, even if handled was set before the throw.
        HandleComponentException(std::current_exception());
        return false;
    }
    // Destruction always reaches the control.
    if (event->type() == QEvent::Destroy || event->type() == QEvent::DeferredDelete) return false;
    return handled;
}

}  // namespace widgets
