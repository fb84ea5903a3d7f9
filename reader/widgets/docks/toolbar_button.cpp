/*
 * Turns mouse, shortcut and enable events into the look and the clicks of a flat toolbar button,
 * and paints it and the toolbar separator. Mouse moves go through UpdateTracking to MouseEntered
 * and MouseLeft, which work with the one hot button held in HotTracker; a timer there notices when
 * the cursor has gone without a leave event. A press sets tracking_, moves then switch the pressed
 * look, and the release toggles Down for grouped buttons and calls Click, which runs OnClick or
 * shows the menu. Buttons of one group reach each other through their common parent.
 */
#include "reader/widgets/docks/toolbar_button.h"

#include "platform/sysinfo/colors.h"
#include "reader/widgets/docks/activity.h"
#include "reader/widgets/docks/dock.h"
#include "reader/widgets/docks/errors.h"
#include "reader/widgets/form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QTimer>

namespace widgets::docks {

using platform::sysinfo::DisplayElement;
using platform::sysinfo::systemColor;

// What all buttons share: the hot button and the timer that follows it.
class HotTracker {
public:
    static HotTracker& get() {
        static HotTracker tracker;
        return tracker;
    }
    void add() {
        // The first button creates the timer and the last one deletes it, so the count must match
        // constructor and destructor calls exactly. Without an application object there is no
        // activation signal to connect to, and the timer works alone.
        if (buttons++ == 0) {
            timer = new QTimer;
            timer->setInterval(TDockToolbarButton::kHotTimerInterval);
            QObject::connect(timer, &QTimer::timeout, [this] { tick(); });
            if (qApp)
                stateConnection = QObject::connect(
                    qApp, &QGuiApplication::applicationStateChanged,
                    [this](Qt::ApplicationState state) {
                        // Switching to another program need not bring a leave event, so losing
                        // activation ends the hot state here.
                        if (state != Qt::ApplicationActive && hot)
                            hot->MouseLeft();
                    });
        }
    }
    void remove(TDockToolbarButton* button) {
        // Runs from the button's destructor, before the QWidget base is destroyed and guarded
        // pointers to it are cleared, so hot still compares equal and the timer can be stopped.
        if (hot == button) {
            timer->stop();
            hot = nullptr;
        }
        if (--buttons == 0) {
            QObject::disconnect(stateConnection);
            delete timer;
            timer = nullptr;
        }
    }
    // Polls the cursor position in case no leave event arrived. MouseLeft stops the timer once it
    // accepts the call; while the button tracks a press it refuses, and polling goes on.
    void tick() {
        if (hot && !hot->UnderCursor())
            hot->MouseLeft();
    }
    bool applicationActive() const { return ApplicationIsActive(); }

    QPointer<TDockToolbarButton> hot;
    QTimer* timer = nullptr;
    int buttons = 0;
    QMetaObject::Connection stateConnection;
};

namespace {

QColor sys(DisplayElement element) {
    return systemColor(element);
}

// Button face with button highlight where x and y have the same parity.
const QPixmap& ditherPixmap() {
    // The pixmap is kept between paints and rebuilt when either system colour differs from the one
    // it was made with, so a change of colour scheme shows at the next paint. The pattern repeats
    // every two pixels, so the 8 by 8 tile joins without a seam.
    static QPixmap pixmap;
    static QRgb face = 0, light = 0;
    if (pixmap.isNull() || face != sys(DisplayElement::ButtonFace).rgb() ||
        light != sys(DisplayElement::ButtonHighlight).rgb()) {
        face = sys(DisplayElement::ButtonFace).rgb();
        light = sys(DisplayElement::ButtonHighlight).rgb();
        QImage image(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixel(x, y, (x % 2) == (y % 2) ? light : face);
        pixmap = QPixmap::fromImage(image);
    }
    return pixmap;
}

// QRect's right() and bottom() are the last pixels inside, so the frame stays within r. For a 23
// by 22 button the first colour covers (0,20) to (0,0) and on to (21,0); the second takes column
// 22 and row 21, including the top right and bottom left corners.
void edgeLines(QPainter& painter, const QRect& r, QColor topLeft, QColor bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(r.left(), r.bottom() - 1, r.left(), r.top());
    painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    painter.setPen(bottomRight);
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

}  // namespace

void DrawRaisedInner(QPainter& painter, const QRect& rect) {
    edgeLines(painter, rect, sys(DisplayElement::ButtonHighlight), sys(DisplayElement::ButtonShadow));
}

// Uses the same lines as DrawRaisedInner with the two colours swapped, which makes the edge look
// pressed in.
void DrawSunkenOuter(QPainter& painter, const QRect& rect) {
    edgeLines(painter, rect, sys(DisplayElement::ButtonShadow), sys(DisplayElement::ButtonHighlight));
}

TDockToolbarButton* TDockToolbarButton::HotButton() {
    return HotTracker::get().hot;
}

namespace {
// Holds the replacement for Qt's own activation state. An empty function means that Qt is asked;
// keeping it as a local static makes it ready at first use, whatever the order of static
// initialisation.
std::function<bool()>& activeQuery() {
    static std::function<bool()> query;
    return query;
}
}  // namespace

bool ApplicationIsActive() {
    if (activeQuery())
        return activeQuery()();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void SetApplicationActiveQuery(std::function<bool()> query) {
    activeQuery() = std::move(query);
}

TDockToolbarButton::TDockToolbarButton(QWidget* parent) : QWidget(parent) {
    HotTracker::get().add();
    resize(23, 22);
    // Without mouse tracking Qt sends moves only while a button is held, and UpdateTracking would
    // not learn that the mouse has come in.
    setMouseTracking(true);
    // Opaque buttons draw every pixel: a redraw does not repaint the toolbar beneath.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque_);
    setAttribute(Qt::WA_Hover, false);
}

TDockToolbarButton::~TDockToolbarButton() {
    HotTracker::get().remove(this);
}

QColor TDockToolbarButton::Color() const {
    return sys(DisplayElement::ButtonFace);
}

void TDockToolbarButton::Redraw() {
    update();
}

void TDockToolbarButton::SetAllowAllUp(bool value) {
    if (allowAllUp_ == value)
        return;
    allowAllUp_ = value;
    // The setting belongs to the group as a whole: the siblings copy it from this button in
    // ButtonPressed.
    Notify();
}

void TDockToolbarButton::SetGroupIndex(int value) {
    if (groupIndex_ == value)
        return;
    groupIndex_ = value;
    // On joining a group this button takes precedence: if it is down, a sibling there that is also
    // down goes up, and the siblings take over its AllowAllUp. With index 0 Notify does nothing.
    Notify();
}

void TDockToolbarButton::SetDown(bool value) {
    // A button outside a group cannot be held down.
    if (groupIndex_ == 0)
        value = false;
    // Unless the group allows all buttons up, a button that is down refuses to be released here.
    // It goes up when a sibling goes down, through ButtonPressed.
    if (value == down_ || (down_ && !allowAllUp_))
        return;
    down_ = value;
    if (state_ != TButtonState::Disabled)
        state_ = value ? TButtonState::Exclusive : TButtonState::Up;
    Redraw();
    // Only going down affects the siblings; a button that goes up leaves them as they are.
    if (value)
        Notify();
}

void TDockToolbarButton::Notify() {
    if (groupIndex_ == 0 || !parentWidget())
        return;
    // A group spans the direct children of one parent, so equal indexes on two toolbars do not
    // interfere.
    for (QObject* child : parentWidget()->children())
        if (auto* button = qobject_cast<TDockToolbarButton*>(child); button && button != this)
            button->ButtonPressed(groupIndex_, this);
}

void TDockToolbarButton::ButtonPressed(int group, TDockToolbarButton* sender) {
    if (group != groupIndex_)
        return;
    // Writes down_ directly because SetDown would refuse the release when AllowAllUp is off.
    // Example: A is down and B gets SetDown(true); B notifies A, both are down at that moment, and
    // A goes up. If the sender is up, just the setting below is copied.
    if (sender->down_ && down_) {
        down_ = false;
        if (state_ != TButtonState::Disabled)
            state_ = TButtonState::Up;
        Redraw();
    }
    allowAllUp_ = sender->allowAllUp_;
}

void TDockToolbarButton::SetDisplayMode(TButtonDisplayMode value) {
    displayMode_ = value;
    Redraw();
}

void TDockToolbarButton::SetDropdownArrow(bool value) {
    dropdownArrow_ = value;
    Redraw();
}

void TDockToolbarButton::SetDropdownMenu(QMenu* menu) {
    // The menu is held by a guarded pointer and not owned: when it is deleted elsewhere, menu_
    // becomes null and the button acts as a plain one again.
    menu_ = menu;
    if (dropdownArrow_)
        Redraw();
}

void TDockToolbarButton::SetCaption(const QString& caption) {
    caption_ = caption;
    UpdateShortcut();
    Redraw();
}

void TDockToolbarButton::UpdateShortcut() {
    // The old key is released first, or it would go on triggering this button after the caption
    // changed. A caption such as "&Open" gives Alt+O; one without a mnemonic gives an empty
    // sequence and leaves the id at 0, which stands for no shortcut.
    if (shortcutId_ != 0)
        releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QKeySequence key = QKeySequence::mnemonic(caption_);
    if (!key.isEmpty())
        shortcutId_ = grabShortcut(key, Qt::WindowShortcut);
}

void TDockToolbarButton::SetGlyph(const QImage& bitmap) {
    glyph_.SetGlyph(bitmap);
    Redraw();
}

void TDockToolbarButton::SetLayout(TButtonLayout value) {
    layout_ = value;
    Redraw();
}

void TDockToolbarButton::SetMargin(int value) {
    // Values below -1 are ignored and the previous margin stays.
    if (value < -1)
        return;
    margin_ = value;
    Redraw();
}

void TDockToolbarButton::SetNumGlyphs(int value) {
    glyph_.SetNumGlyphs(value);
    Redraw();
}

void TDockToolbarButton::SetOpaque(bool value) {
    opaque_ = value;
    // The attribute has to follow the flag: paintEvent fills the background only for an opaque
    // button, and a transparent one needs the toolbar painted beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, value);
    Redraw();
}

void TDockToolbarButton::SetSpacing(int value) {
    spacing_ = value;
    Redraw();
}

void TDockToolbarButton::SetWordWrap(bool value) {
    wordWrap_ = value;
    Redraw();
}

bool TDockToolbarButton::UnderCursor() const {
    return isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
}

void TDockToolbarButton::MouseEntered() {
    // The hot_ test makes repeated calls harmless, so OnMouseEnter does not run again while the
    // button stays hot.
    if (!isEnabled() || hot_)
        return;
    hot_ = true;
    Redraw();
    if (OnMouseEnter)
        RunGuarded(OnMouseEnter);
}

void TDockToolbarButton::MouseLeft() {
    // While a press is tracked the button stays hot even if the mouse is dragged outside;
    // mouseReleaseEvent clears tracking_ before it calls this again.
    if (!isEnabled() || !hot_ || tracking_)
        return;
    // During Click the pressed look is kept, so a button stays sunken while its menu is open.
    if (state_ == TButtonState::Pressed && !inClick_)
        state_ = TButtonState::Up;
    hot_ = false;
    Redraw();
    auto& tracker = HotTracker::get();
    // The shared state is cleared before OnMouseExit runs, so the handler already sees that this
    // button is no longer HotButton().
    if (tracker.hot == this) {
        tracker.timer->stop();
        tracker.hot = nullptr;
    }
    if (OnMouseExit)
        RunGuarded(OnMouseExit);
}

void TDockToolbarButton::UpdateTracking() {
    auto& tracker = HotTracker::get();
    if (tracker.hot == this)
        return;
    // The previous button is left before the new one is entered, so its exit handler runs before
    // this one's enter handler. While the application is inactive no new button becomes hot.
    if (tracker.hot)
        tracker.hot->MouseLeft();
    if (tracker.applicationActive()) {
        tracker.hot = this;
        tracker.timer->start();
        MouseEntered();
    }
}

void TDockToolbarButton::mouseMoveEvent(QMouseEvent* event) {
    if (tracking_) {
        const bool inside = rect().contains(event->position().toPoint());
        // While the left button is held, the look follows the mouse: dragging out shows Up,
        // dragging back in shows Pressed. A button that is down keeps its Exclusive look either
        // way.
        const TButtonState next = down_ ? TButtonState::Exclusive
                                        : (inside ? TButtonState::Pressed : TButtonState::Up);
        if (next != state_) {
            state_ = next;
            Redraw();
        }
        return;
    }
    UpdateTracking();
}

void TDockToolbarButton::leaveEvent(QEvent*) {
    MouseLeft();
}

void TDockToolbarButton::mousePressEvent(QMouseEvent* event) {
    // The press that closed this button's own drop-down menu does not open it again.
    if (inClick_)
        return;
    if (!isEnabled())
        return;
    // MouseLeft ignores a button that is not hot, so a press that came without a move before it
    // has to set this.
    hot_ = true;
    if (event->button() != Qt::LeftButton)
        return;
    if (!down_) {
        state_ = TButtonState::Pressed;
        Redraw();
    } else if (allowAllUp_) {
        Redraw();
    }
    // With a menu the click happens on the press. tracking_ stays false, so the release that
    // follows is ignored and does not click a second time.
    if (menu_)
        Click();
    else
        tracking_ = true;
}

void TDockToolbarButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        tracking_ = false;
        MouseLeft();
        return;
    }
    if (event->button() != Qt::LeftButton || !tracking_)
        return;
    // Cleared before Click, since MouseLeft inside it does nothing while a press is tracked.
    tracking_ = false;
    const bool inside = !menu_ && rect().contains(event->position().toPoint());
    // The toggle comes before Click so that OnClick sees the new Down value. A button that is down
    // in a group without AllowAllUp stays down, because SetDown refuses, but it is still clicked.
    if (groupIndex_ != 0) {
        if (inside)
            SetDown(!down_);
        else if (down_)
            state_ = TButtonState::Exclusive;
    }
    if (inside) {
        Click();
    } else {
        // Released outside: the press is dropped without a click, and the hot state ends if the
        // cursor has really gone.
        if (state_ == TButtonState::Pressed)
            state_ = TButtonState::Up;
        Redraw();
        if (!UnderCursor())
            MouseLeft();
    }
}

void TDockToolbarButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a quick pair as a double click. Unless a button that is down
    // has a handler for it, it is treated as an ordinary press, so fast clicking loses no clicks.
    if (event->button() == Qt::LeftButton && down_ && OnDblClick) {
        RunGuarded(OnDblClick);
        return;
    }
    mousePressEvent(event);
}

void TDockToolbarButton::Click() {
    // The handler or a menu action may delete this button. The guarded pointer then turns null and
    // no member is touched afterwards.
    QPointer<TDockToolbarButton> self(this);
    inClick_ = true;
    // A click by shortcut has had no press event, so the pressed look is set here.
    if (state_ == TButtonState::Up) {
        state_ = TButtonState::Pressed;
        Redraw();
    }
    // The hot state ends before the handler runs, as the handler may open a window over the
    // button; it is taken up again at the end if the cursor is still there.
    MouseLeft();
    if (!menu_) {
        if (OnClick)
            RunGuarded(OnClick);
    } else {
        ShowDropdown();
    }
    if (!self)
        return;
    inClick_ = false;
    // Only Pressed is undone; an Exclusive or Disabled state, perhaps set by the handler, stays.
    if (state_ == TButtonState::Pressed)
        state_ = TButtonState::Up;
    Redraw();
    if (UnderCursor())
        UpdateTracking();
}

void TDockToolbarButton::ShowDropdown() {
    // A widget that still grabs the mouse would keep its events from the menu.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // bottomLeft() is the last row inside, so one more pixel puts the menu right below: (0,22) for
    // a 22 pixel high button. On a left dock it opens to the right, on a right dock to the left,
    // away from the window edge.
    QPoint at = rect().bottomLeft() + QPoint(0, 1);
    bool alignRight = false;
    if (auto* bar = qobject_cast<TDockToolbar*>(parentWidget()); bar && bar->DockedTo()) {
        if (bar->DockedTo()->Position() == TDockPosition::dpLeft) {
            at = rect().topRight() + QPoint(1, 0);
        } else if (bar->DockedTo()->Position() == TDockPosition::dpRight) {
            at = rect().topLeft();
            alignRight = true;
        }
    }
    QPoint global = mapToGlobal(at);
    // The menu's right edge meets the button's left edge: with a 120 pixel wide menu, x moves 120
    // to the left.
    if (alignRight)
        global.rx() -= menu_->sizeHint().width();
    // Runs its own event loop until the menu closes. Events reach this button meanwhile, which is
    // why Click sets inClick_ first.
    menu_->exec(global);
}

bool TDockToolbarButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->shortcutId() == shortcutId_ && isEnabled() && isVisible())
            Click();
        return true;
    }
    return QWidget::event(event);
}

void TDockToolbarButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            state_ = TButtonState::Disabled;
            // Disabling in the middle of a press drops it, so the later release does not count as
            // a click.
            tracking_ = false;
        } else if (state_ == TButtonState::Disabled) {
            state_ = down_ && groupIndex_ != 0 ? TButtonState::Exclusive : TButtonState::Up;
        }
        glyph_.StateImage(state_);
        if (!UnderCursor())
            MouseLeft();
        Redraw();
    } else if (event->type() == QEvent::PaletteChange) {
        glyph_.Invalidate();
    }
    QWidget::changeEvent(event);
}

ButtonPlacement TDockToolbarButton::CurrentPlacement() {
    // One pixel on each side is kept for the frame: a 23 by 22 button leaves 21 by 20 for its
    // content, starting at (1,1).
    const QRect content = rect().adjusted(1, 1, -1, -1);
    const QSize s = content.size();
    const bool pressedLook =
        state_ == TButtonState::Pressed || state_ == TButtonState::Exclusive;
    const QSize g = displayMode_ == TButtonDisplayMode::dmTextOnly ? QSize(0, 0) : glyph_.GlyphSize();
    const bool arrow = dropdownArrow_ && menu_;
    QSize t(0, 0);
    if (!caption_.isEmpty() && displayMode_ != TButtonDisplayMode::dmGlyphOnly) {
        const int width = CaptionMeasureWidth(s, g, arrow, layout_, margin_, spacing_, wordWrap_);
        const QFontMetrics metrics(font());
        const int flags = Qt::TextShowMnemonic | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
        t = metrics.boundingRect(QRect(0, 0, std::max(width, 0), 0), flags, caption_).size();
    }
    ButtonPlacement p = PlaceButtonContent(s, g, t, arrow, layout_, margin_, spacing_);
    // Placement is computed relative to the content area, so its origin is added here, plus one
    // pixel right and down for the pressed look: (1,1) normally, (2,2) when pressed or down.
    const QPoint shift = content.topLeft() + (pressedLook ? QPoint(1, 1) : QPoint(0, 0));
    p.glyph += shift;
    p.caption.translate(shift);
    p.arrow += shift;
    return p;
}

void TDockToolbarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt from erasing the background, so the whole area has to be filled
    // first.
    if (opaque_)
        painter.fillRect(rect(), Color());
    const QRect r = rect();
    if (state_ == TButtonState::Pressed || state_ == TButtonState::Exclusive)
        DrawSunkenOuter(painter, r);
    else if (hot_ && state_ != TButtonState::Disabled)
        DrawRaisedInner(painter, r);
    const QRect content = r.adjusted(1, 1, -1, -1);
    // A button that is down shows the dither only while the mouse is elsewhere; when hot it has
    // the plain background. The fill leaves out the frame and comes before the glyph and caption,
    // which it would cover.
    if (state_ == TButtonState::Exclusive && !hot_)
        painter.fillRect(content, QBrush(ditherPixmap()));

    const ButtonPlacement p = CurrentPlacement();
    if (displayMode_ != TButtonDisplayMode::dmTextOnly) {
        const QImage image = glyph_.StateImage(state_);
        if (!image.isNull())
            painter.drawImage(p.glyph, image);
    }
    if (displayMode_ != TButtonDisplayMode::dmGlyphOnly && !caption_.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic |
                          (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
        painter.setFont(font());
        // The disabled caption is drawn twice: a light copy one pixel right and down, then the
        // dark one over it, which looks engraved.
        if (state_ == TButtonState::Disabled) {
            painter.setPen(sys(DisplayElement::ButtonHighlight));
            painter.drawText(p.caption.translated(1, 1), flags, caption_);
            painter.setPen(sys(DisplayElement::ButtonShadow));
        } else {
            painter.setPen(palette().color(QPalette::ButtonText));
        }
        painter.drawText(p.caption, flags, caption_);
    }
    if (dropdownArrow_ && menu_) {
        const QPoint a = p.arrow;
        // A small triangle pointing down: its top edge runs from x 4 to 8 and its tip is at x 6,
        // two pixels lower.
        const QPoint corners[3] = {a + QPoint(4, 0), a + QPoint(8, 0), a + QPoint(6, 2)};
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.setBrush(palette().color(QPalette::ButtonText));
        painter.drawPolygon(corners, 3);
    }
}

// The base starts without a parent, so a refused separator is never attached to the wrong widget.
// A null toolbar is refused too, since the cast yields null for it.
TDockToolbarSep::TDockToolbarSep(QWidget* toolbar) : QWidget(nullptr) {
    if (!qobject_cast<TDockToolbar*>(toolbar))
        throw EInvalidOperation("TDockToolbarSep can only be placed on a TDockToolbar");
    setParent(toolbar);
    resize(6, 22);
}

void TDockToolbarSep::SetBlank(bool value) {
    blank_ = value;
    update();
}

void TDockToolbarSep::paintEvent(QPaintEvent*) {
    if (blank_)
        return;
    QPainter painter(this);
    const auto* bar = qobject_cast<TDockToolbar*>(parentWidget());
    const bool vertical = bar && bar->Orientation() == 2;
    if (vertical) {
        const int y = height() / 2;
        painter.setPen(sys(DisplayElement::ButtonShadow));
        painter.drawLine(0, y - 1, width() - 1, y - 1);
        painter.setPen(sys(DisplayElement::ButtonHighlight));
        painter.drawLine(0, y, width() - 1, y);
    } else {
        // A dark line beside a light one looks like a groove. At the initial width of 6, x is 3,
        // so the dark line is in column 2 and the light one in column 3.
        const int x = width() / 2;
        painter.setPen(sys(DisplayElement::ButtonShadow));
        painter.drawLine(x - 1, 0, x - 1, height() - 1);
        painter.setPen(sys(DisplayElement::ButtonHighlight));
        painter.drawLine(x, 0, x, height() - 1);
    }
}

// A press on a separator goes on to the toolbar (Qt hands an ignored press to the parent
// in its coordinates), so a drag can start there.
void TDockToolbarSep::mousePressEvent(QMouseEvent* event) {
    event->ignore();
}

void TDockToolbarSep::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click arrives as its own event and has to be passed on as well.
    event->ignore();
}

}  // namespace widgets::docks
