/*
 * Runs the mouse interaction for moving a toolbar between docks or out into a floating window, and
 * for sizing a floating one by an edge. Begin records the new object as current and installs it on
 * qApp as an event filter, and classify turns what the filter sees into steps common to both
 * operations. Moves go to MoveTo, which works out a rectangle and shows it in the outline window.
 * Finish removes the filter, changes the toolbar only when told to apply, and schedules the
 * object's deletion. A new Begin first ends an earlier operation of its own kind.
 */
#include "reader/widgets/docks/drag.h"

#include "reader/widgets/docks/toolbar_button.h"
#include "reader/widgets/form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

namespace widgets::docks {

namespace {

// A QPointer resets itself when the drag object is deleted, so the slot cannot dangle even though
// the object deletes itself.
QPointer<ToolbarDrag>& currentDrag() {
    static QPointer<ToolbarDrag> drag;
    return drag;
}

QPointer<ToolbarSizing>& currentSizing() {
    static QPointer<ToolbarSizing> sizing;
    return sizing;
}

QRect workArea(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen a fixed rectangle stands in, because MoveTo clamps the cursor to the
    // result and std::clamp needs a low bound not above the high one.
    if (!screen)
        return QRect(0, 0, 640, 480);
    const QRect work = screen->availableGeometry();
    return work.isEmpty() ? screen->geometry() : work;
}

// An empty dock has no thickness to aim at, so it gets a band two pixels thick across its edge: a
// horizontal dock at y 50 with height 0 becomes rows 49 and 50. Orientation 2 is a vertical dock,
// which is widened in x instead.
QRect dockScreenRect(TDockArea* dock) {
    const QRect client = dock->ClientRect();
    QRect r(dock->mapToGlobal(client.topLeft()), client.size());
    if (dock->Orientation() == 2) {
        if (r.width() <= 0)
            r = QRect(r.left() - 1, r.top(), 2, r.height());
    } else if (r.height() <= 0) {
        r = QRect(r.left(), r.top() - 1, r.width(), 2);
    }
    return r;
}

// What ends or is swallowed while a drag or a sizing runs. Answers true when the event
// is taken; sets end / apply when it ends the operation.
enum class Step { Pass, Swallow, Move, Cancel, Apply, Ctrl };

// Sorts an application-wide event into a step without acting on it. Qt delivers input to the
// native window object as well as to the widget under it, so input counts only when the receiver
// is a widget; otherwise one mouse move would be handled twice.
Step classify(QObject* watched, QEvent* event, QObject* self) {
    switch (event->type()) {
    case QEvent::MouseMove:
        return watched->isWidgetType() ? Step::Move : Step::Pass;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!watched->isWidgetType())
            return Step::Pass;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // With the operation running on a held left button, a new left press means that its
        // release was not seen, so the operation is dropped instead of applied.
        return mouse->button() == Qt::LeftButton ? Step::Cancel : Step::Swallow;
    }
    case QEvent::MouseButtonRelease: {
        if (!watched->isWidgetType())
            return Step::Pass;
        auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton ? Step::Apply : Step::Swallow;
    }
    // Every key reaching a widget is taken here, Escape included; no key ends the operation, and
    // only the drag's filter looks further, for Ctrl.
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return watched->isWidgetType() ? Step::Ctrl : Step::Pass;
    case QEvent::ToolTip:
        return Step::Swallow;  // no hints while a toolbar is dragged or sized
    case QEvent::ApplicationDeactivate:
        return Step::Cancel;
    case QEvent::Show:
        // A popup taking the mouse ends the operation.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->windowType() == Qt::Popup)
            return Step::Cancel;
        return Step::Pass;
    default:
        (void)self;
        return Step::Pass;
    }
}

// A press that ends the operation is taken; a double-click goes on to the toolbar (the
// second click of a double-click starts a drag that the double-click itself replaces),
// and deactivation or a popup's show go on as usual.
bool swallowsCancel(const QEvent* event) {
    return event->type() == QEvent::MouseButtonPress;
}

}  // namespace

// Rounds by adding half the divisor to the magnitudes and puts the sign back afterwards, so both
// signs round alike: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4. The quotient is
// narrowed to int without a range check.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return 0;
    const long long product = static_cast<long long>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const long long n = std::llabs(product);
    const long long d = std::llabs(static_cast<long long>(denominator));
    const long long q = (n + d / 2) / d;
    return static_cast<int>(negative ? -q : q);
}

// Scales between last pixel offsets (size - 1), so a grab on the last pixel stays on the last
// pixel. A toolbar 201 wide grabbed at x 50 and outlined 101 wide gives 100 * 50 / 200 = 25, so
// the left edge lies 25 pixels left of the cursor.
QRect OutlineAt(QPoint cursor, QSize size, const DragGrab& grab) {
    const int left = cursor.x() - MulDiv(size.width() - 1, grab.point.x(), grab.size.width() - 1);
    const int top = cursor.y() - MulDiv(size.height() - 1, grab.point.y(), grab.size.height() - 1);
    return QRect(QPoint(left, top), size);
}

bool DockAccepts(const QRect& r, int orientation, QPoint cursor, const DragGrab& grab,
                 const QRect& outline) {
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    // The horizontal reach is 32 pixels, shared between the two sides by where the toolbar was
    // grabbed. Grabbed at its left end, ax is 0 and the cursor may be up to 32 pixels left of the
    // dock but not past its right edge; grabbed at the right end, ax is 32 and the slack lies on
    // the right.
    const int ax = MulDiv(32, grab.point.x(), grab.size.width() - 1);
    if (cursor.x() < r.left() + ax - 32 || cursor.x() > right + ax - 1)
        return false;
    // A vertical dock gets no slack along its length: the cursor has to be within its top and
    // bottom.
    if (orientation == 2 && (cursor.y() < r.top() || cursor.y() >= bottom))
        return false;
    const int ay = MulDiv(20, grab.point.y(), grab.size.height() - 1);
    if (cursor.y() < r.top() + ay - 20 || cursor.y() > bottom + ay - 1)
        return false;
    // The cursor being near is not enough; the outline the toolbar would have in this dock must
    // also overlap it.
    return outline.intersects(r);
}

// ---- DragOutline ----

DragOutline::DragOutline()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

// Turns the window into a hollow frame by masking out its inside. A 100 x 30 rectangle with
// thickness 4 loses an inner 92 x 22; when nothing valid is left inside, the mask stays solid. The
// mask is set before show, so the window first appears as a frame.
void DragOutline::SetOutline(const QRect& rect, int thickness) {
    if (rect == outline_ && thickness == thickness_ && isVisible())
        return;
    outline_ = rect;
    thickness_ = std::max(1, thickness);
    setGeometry(rect);
    const QRect local(QPoint(0, 0), rect.size());
    QRegion frame(local);
    const QRect inner = local.adjusted(thickness_, thickness_, -thickness_, -thickness_);
    if (inner.isValid())
        frame -= QRegion(inner);
    setMask(frame);
    if (!isVisible())
        show();
    update();
}

// Paints the whole rectangle, since the mask already limits what shows to the frame. Black dots
// over white keep the frame visible on both light and dark backgrounds.
void DragOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
}

// ---- ToolbarDrag ----

ToolbarDrag* ToolbarDrag::Current() {
    return currentDrag();
}

// Covers both operations, a drag and a sizing, and leaves one that belongs to another toolbar
// running.
void ToolbarDrag::Cancel(TDockToolbar* bar) {
    if (currentDrag() && currentDrag()->bar_ == bar)
        currentDrag()->Finish(false);
    if (currentSizing() && currentSizing()->Toolbar() == bar)
        currentSizing()->Finish(false);
}

// Works out the toolbar's size for floating and for each dock of the form once, at the press, so
// that mouse moves need only a lookup. The dock it sits in now uses its present size.
ToolbarDrag::ToolbarDrag(TDockToolbar* bar, QPoint grab) : bar_(bar) {
    grab_ = {grab, bar->size()};
    const QSize floating =
        TDockToolbar::FloatingFrameSize(bar->LayoutToolbar(false, false, bar->FloatRightX(), nullptr));
    sizes_.push_back({nullptr, floating});
    for (TDockArea* dock : DocksOf(bar->Form())) {
        const QSize size = dock == bar->DockedTo() ? bar->size()
                                                    : bar->LayoutToolbar(false, false, 0, dock);
        sizes_.push_back({dock, size});
    }
}

ToolbarDrag* ToolbarDrag::Begin(TDockToolbar* bar, QPoint grab, QPoint cursor) {
    if (currentDrag())
        currentDrag()->Finish(false);
    auto* drag = new ToolbarDrag(bar, grab);
    // The drag is registered and its Ctrl state read before the first MoveTo, which depends on
    // that state and shows the outline at once, without waiting for a mouse move.
    currentDrag() = drag;
    qApp->installEventFilter(drag);
    drag->ctrl_ = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    drag->MoveTo(cursor);
    return drag;
}

// The floating entry is first in the list and has a null dock. It is therefore found for nullptr
// even if a dock deleted during the drag has left another null entry, and it is also the fallback
// for an unknown dock.
QSize ToolbarDrag::SizeFor(TDockArea* dock) const {
    for (const Candidate& c : sizes_)
        if (c.dock == dock)
            return c.size;
    return sizes_.front().size;
}

void ToolbarDrag::SetCtrl(bool down) {
    if (down == ctrl_)
        return;
    ctrl_ = down;
    // Repeats the last position, so the outline switches between docked and floating while the
    // mouse stands still.
    MoveTo(cursor_);
}

// Chooses the dock under the cursor, or none for floating, and places the outline to match. The
// result stays in target_ and in the outline, where Apply picks it up. Holding Ctrl skips the
// search, so the toolbar floats even over a dock.
void ToolbarDrag::MoveTo(QPoint cursor) {
    if (!bar_)
        return;
    cursor_ = cursor;
    TDockArea* target = nullptr;
    if (!ctrl_) {
        const QList<TDockArea*> docks = DocksOf(bar_->Form());
        // Horizontal docks are tried before vertical ones and the first to accept wins, so where
        // both would take the toolbar, as near a corner, the horizontal one gets it.
        for (int orientation : {1, 2}) {
            if (orientation == 2 && !bar_->CanDockLeftRight())
                break;
            for (TDockArea* dock : docks) {
                if (!dock->AllowDrag() || dock->Orientation() != orientation)
                    continue;
                const QRect r = dockScreenRect(dock);
                // Each dock is tested with the outline the toolbar would have there, as its size
                // can differ from dock to dock.
                if (DockAccepts(r, orientation, cursor, grab_, OutlineAt(cursor, SizeFor(dock), grab_))) {
                    target = dock;
                    break;
                }
            }
            if (target)
                break;
        }
    }
    target_ = target;
    QRect outline;
    const int fw = SystemMetrics::Current().frameWidth;
    if (target) {
        outline = OutlineAt(cursor, SizeFor(target), grab_);
    } else {
        const QRect work = workArea(cursor);
        // Only the floating outline follows the clamped cursor; the dock search above uses the
        // real one.
        const QPoint clamped(std::clamp(cursor.x(), work.left(), work.right()),
                             std::clamp(cursor.y(), work.top(), work.bottom()));
        outline = OutlineAt(clamped, SizeFor(nullptr), grab_);
        // A floating outline wholly outside the work area (shrunk by the frame) comes
        // back just far enough to touch it.
        const QRect shrunk = work.adjusted(fw + 4, fw + 4, -(fw + 4), -(fw + 4));
        // With a work area from x 0 to 1919 and a frame width of 4, shrunk runs from 8 to 1911. An
        // outline whose right edge is at 5 moves until that edge is at 8, so one column overlaps.
        // Each axis is corrected separately, because missing on either is enough to fail the test.
        if (!outline.intersects(shrunk)) {
            if (outline.right() < shrunk.left())
                outline.moveRight(shrunk.left());
            else if (outline.left() > shrunk.right())
                outline.moveLeft(shrunk.right());
            if (outline.bottom() < shrunk.top())
                outline.moveBottom(shrunk.top());
            else if (outline.top() > shrunk.bottom())
                outline.moveTop(shrunk.bottom());
        }
    }
    // The thickness shows what a release will do: 1 pixel for docking, the window frame's width
    // for floating.
    outline_.SetOutline(outline, target ? 1 : fw);
}

bool ToolbarDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &outline_)
        return false;
    switch (classify(watched, event, this)) {
    case Step::Pass:
        // The toolbar or its form going out of view ends the drag without change, but the event
        // itself still goes on to its receiver.
        if ((event->type() == QEvent::Hide || event->type() == QEvent::Close) &&
            (watched == bar_ || (bar_ && watched == bar_->Form())))
            Finish(false);
        return false;
    case Step::Swallow:
        return true;
    case Step::Move: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Takes Ctrl from the event's own modifiers, which corrects the state if a key press or
        // release was missed.
        ctrl_ = mouse->modifiers() & Qt::ControlModifier;
        MoveTo(mouse->globalPosition().toPoint());
        return true;
    }
    case Step::Ctrl: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Control)
            SetCtrl(event->type() == QEvent::KeyPress);
        return true;
    }
    case Step::Cancel:
        Finish(false);
        return swallowsCancel(event);
    case Step::Apply:
        Finish(true);
        return true;
    }
    return false;
}

// The filter and the current pointer go before Apply, so events raised while the toolbar is being
// placed cannot re-enter this drag. Hiding the outline window keeps its stored rectangle, which
// Apply still reads. Deletion is deferred because the call usually comes from inside eventFilter,
// which goes on to return.
void ToolbarDrag::Finish(bool apply) {
    qApp->removeEventFilter(this);
    outline_.hide();
    if (currentDrag() == this)
        currentDrag() = nullptr;
    if (apply && bar_)
        RunGuarded([this] { Apply(); });
    deleteLater();
}

void ToolbarDrag::Apply() {
    TDockToolbar* bar = bar_;
    const QRect outline = outline_.Outline();
    if (TDockArea* dock = target_) {
        const bool vertical = dock->Orientation() == 2;
        const QPoint local = dock->mapFromGlobal(outline.topLeft()) - dock->ClientRect().topLeft();
        // The row is looked up by the middle of the outline across the dock. With the client area
        // at (100, 50) and an outline at (150, 60) sized 200 x 26, a horizontal dock gives local
        // (50, 10), centre 10 + 13 = 23 and position 50.
        const int centre = vertical ? local.x() + outline.width() / 2 : local.y() + outline.height() / 2;
        bool insert = false;
        const int row = dock->RowAtPosition(centre, insert);
        if (insert)
            dock->InsertRowBefore(row);
        // Row and position are stored before the dock is arranged or the toolbar handed over, so
        // they are in place when that happens.
        bar->dockRow_ = row;
        bar->dockPos_ = vertical ? local.y() : local.x();
        if (bar->DockedTo() == dock)
            dock->ArrangeDock();
        else
            bar->SetDockedTo(dock);
    } else {
        // The floating rectangle is recorded before the toolbar leaves its dock; one that already
        // floats only has to move.
        bar->SetFloatRect(outline);
        if (bar->DockedTo())
            bar->SetDockedTo(nullptr);
        else
            bar->move(outline.topLeft());
        bar->KeepOnScreen();
    }
}

// ---- sizing ----

std::vector<FloatingSize> AttainableSizes(TDockToolbar* bar) {
    std::vector<FloatingSize> sizes;
    const QSize single = bar->LayoutToolbar(false, false, 0, nullptr);
    sizes.push_back({TDockToolbar::FloatingFrameSize(single), single.width()});
    int widest = 8;
    // Separators and hidden children do not limit how narrow the toolbar can get.
    for (QObject* child : bar->children())
        if (child->isWidgetType() && !qobject_cast<TDockToolbarSep*>(child) &&
            !static_cast<QWidget*>(child)->isHidden())
            widest = std::max(widest, static_cast<QWidget*>(child)->width());
    // Every wrap width from one line's width - 1 down to the widest child + 8 is tried,
    // keeping a size whose width is the wrap width tried. A layout at wrap w of width s
    // comes out the same for every wrap from s to w, so the search jumps to s (where it is
    // kept) and on to s - 1.
    int lastHeight = single.height();
    int wrap = single.width() - 1;
    while (wrap >= widest + 8) {
        const QSize size = bar->LayoutToolbar(false, false, wrap, nullptr);
        // Taking the smaller value makes wrap fall by at least 1 each round, even if a layout
        // comes out wider than asked, so the loop ends. If wrap 199 gives width 150, the next try
        // is 149.
        const int next = std::min(size.width(), wrap);
        // A width with the same height as the last size kept is skipped, leaving the widest layout
        // for that run of equal heights.
        if (next >= widest + 8 && size.height() != lastHeight) {
            lastHeight = size.height();
            sizes.push_back({TDockToolbar::FloatingFrameSize(size), next});
        }
        wrap = next - 1;
    }
    return sizes;
}

ToolbarSizing* ToolbarSizing::Current() {
    return currentSizing();
}

// Sorts the sizes by their extent along the dragged direction, since MoveTo steps through
// neighbours. AttainableSizes returns the widest first, so the order turns round for a left or
// right edge.
ToolbarSizing::ToolbarSizing(TDockToolbar* bar, TDockToolbar::HitArea edge)
    : bar_(bar), edge_(edge), sizes_(AttainableSizes(bar)) {
    std::stable_sort(sizes_.begin(), sizes_.end(), [this](const FloatingSize& a, const FloatingSize& b) {
        return Extent(a) < Extent(b);
    });
    int gap = 13;
    for (size_t i = 1; i < sizes_.size(); ++i)
        gap = std::min(gap, Extent(sizes_[i]) - Extent(sizes_[i - 1]));
    // Keeps the snap distance below the smallest step and at most 12: extents 100, 108 and 150
    // have a smallest gap of 8 and give 7. Two equal extents give 0.
    snap_ = std::max(0, std::min(12, gap - 1));
    start_ = rect_ = bar->geometry();
    // Start at the size the toolbar has now, or the nearest one.
    int best = INT_MAX;
    for (size_t i = 0; i < sizes_.size(); ++i) {
        // On a tie the strict comparison keeps the earlier, smaller extent.
        const int d = std::abs(Extent(sizes_[i]) - Extent({start_.size(), 0}));
        if (d < best) {
            best = d;
            current_ = i;
        }
    }
}

int ToolbarSizing::Extent(const FloatingSize& size) const {
    const bool horizontal = edge_ == TDockToolbar::HitArea::Left || edge_ == TDockToolbar::HitArea::Right;
    return horizontal ? size.window.width() : size.window.height();
}

ToolbarSizing* ToolbarSizing::Begin(TDockToolbar* bar, TDockToolbar::HitArea edge, QPoint cursor) {
    if (currentSizing())
        currentSizing()->Finish(false);
    auto* sizing = new ToolbarSizing(bar, edge);
    currentSizing() = sizing;
    qApp->installEventFilter(sizing);
    sizing->MoveTo(cursor);
    return sizing;
}

// Turns the cursor into a wanted extent, measured from the opposite edge as it was at the press,
// and steps current_ towards it. The outline therefore jumps between attainable sizes instead of
// following each pixel.
void ToolbarSizing::MoveTo(QPoint cursor) {
    if (!bar_ || sizes_.empty())
        return;
    using H = TDockToolbar::HitArea;
    int wanted = 0;
    switch (edge_) {
    // The + 1 counts the pixel under the cursor: left edge 100 and cursor 299 make a width of 200.
    case H::Right: wanted = cursor.x() - start_.left() + 1; break;
    case H::Left: wanted = start_.right() - cursor.x() + 1; break;
    case H::Bottom: wanted = cursor.y() - start_.top() + 1; break;
    case H::Top: wanted = start_.bottom() - cursor.y() + 1; break;
    default: break;
    }
    const int now = Extent(sizes_[current_]);
    if (wanted > now) {
        // With extents 100 and 150 and a snap of 12, growing switches at 138 and shrinking
        // switches back at 112. The loop lets one fast move pass several sizes.
        while (current_ + 1 < sizes_.size() && wanted >= Extent(sizes_[current_ + 1]) - snap_)
            ++current_;
    } else if (wanted < now) {
        while (current_ > 0 && wanted <= Extent(sizes_[current_ - 1]) + snap_)
            --current_;
    }
    const QSize size = sizes_[current_].window;
    // The edge opposite the dragged one must stay still, so a left or top drag moves the new
    // rectangle back against its old right or bottom.
    rect_ = QRect(start_.topLeft(), size);
    if (edge_ == H::Left)
        rect_.moveRight(start_.right());
    if (edge_ == H::Top)
        rect_.moveBottom(start_.bottom());
    outline_.SetOutline(rect_, SystemMetrics::Current().frameWidth);
}

bool ToolbarSizing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &outline_)
        return false;
    switch (classify(watched, event, this)) {
    case Step::Pass:
        if ((event->type() == QEvent::Hide || event->type() == QEvent::Close) &&
            (watched == bar_ || (bar_ && watched == bar_->Form())))
            Finish(false);
        return false;
    // Ctrl has no meaning while sizing, so it is swallowed like the other keys.
    case Step::Swallow:
    case Step::Ctrl:
        return true;
    case Step::Move:
        MoveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    case Step::Cancel:
        Finish(false);
        return swallowsCancel(event);
    case Step::Apply:
        Finish(true);
        return true;
    }
    return false;
}

void ToolbarSizing::Finish(bool apply) {
    qApp->removeEventFilter(this);
    outline_.hide();
    if (currentSizing() == this)
        currentSizing() = nullptr;
    // A toolbar that was docked in the meantime is left alone, as the sizes describe only a
    // floating window.
    if (apply && bar_ && !bar_->DockedTo() && !sizes_.empty()) {
        TDockToolbar* bar = bar_;
        // The wrap width is stored first because the layout call below reads it back; the geometry
        // then combines the outline's corner with the size the toolbar has after that layout.
        bar->SetFloatRightX(sizes_[current_].wrapWidth);
        bar->SetFloatRect(rect_);
        bar->LayoutToolbar(true, true, bar->FloatRightX(), nullptr);
        bar->setGeometry(QRect(rect_.topLeft(), bar->size()));
        bar->update();
        bar->KeepOnScreen();
    }
    deleteLater();
}

}  // namespace widgets::docks
