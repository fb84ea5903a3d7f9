/*
 * Lays out toolbars either in rows inside docks along a form's edges or in floating windows of
 * their own, and moves them between the two. A change to a toolbar or one of its children leads to
 * LayoutToolbar, which measures and places the children; ArrangeDock then sorts a dock's bars into
 * rows and sets its thickness, and AlignDocks fits the docks around the form. These steps set one
 * another off through resize events, so lock counters turn a nested call into an early return. Two
 * program-wide lists of guarded pointers hold the docks and toolbars. A toolbar belongs to its
 * dock's rows just while it is shown there, so showing and hiding are what add and remove it.
 */
#include "reader/widgets/docks/dock.h"

#include "platform/registry/registry.h"
#include "platform/sysinfo/colors.h"
#include "reader/widgets/docks/activity.h"
#include "reader/widgets/docks/drag.h"
#include "reader/widgets/docks/toolbar_button.h"
#include "reader/widgets/form.h"

#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace widgets::docks {

using platform::sysinfo::DisplayElement;
using platform::sysinfo::systemColor;

namespace {

// Layout constants by orientation: floating, top/bottom, left/right.
constexpr int kTopMargin[3] = {2, 2, 2};
constexpr int kBottomMargin[3] = {1, 2, 2};
constexpr int kLeftMargin[3] = {4, 2, 2};
// The grip paints two bars three pixels wide from offsets 4 and 7, covering pixels 4 to 9, so
// children that start at 11 leave one pixel free. PaintGrip and this margin have to change
// together.
constexpr int kLeftMarginGrip[3] = {4, 11, 11};
constexpr int kRightMargin[3] = {4, 2, 2};
// Extent assumed for a row or toolbar that has no children to measure, so that it still has an
// area to show and to hit.
constexpr int kMinChild = 8;

// In order of creation. The pointers turn null when a widget dies, so loops test each entry before
// using it.
QList<QPointer<TDockToolbar>>& allToolbars() {
    static QList<QPointer<TDockToolbar>> list;
    return list;
}

// In order of creation, which matters to AlignDocks: of two docks on the same edge, the one
// created first lies further out.
QList<QPointer<TDockArea>>& allDocks() {
    static QList<QPointer<TDockArea>> list;
    return list;
}

bool isSeparator(const QWidget* w) {
    return qobject_cast<const TDockToolbarSep*>(w) != nullptr;
}

// A point between or beyond the screens falls back to the primary screen, and with no screen at
// all to a fixed 640 by 480 area. A screen that reports an empty work area gives its full geometry
// instead.
QRect workAreaAt(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, 640, 480);
    const QRect work = screen->availableGeometry();
    return work.isEmpty() ? screen->geometry() : work;
}

// Keeps a form's docks along its edges when the form is resized, and shows or hides its
// floating toolbars as the form and the program change state.
class FormWatcher : public QObject {
public:
    // The form is the watcher's parent, so the watcher dies with it and form_ needs no guard.
    // Naming this as the context of the connection ends that at the same moment.
    explicit FormWatcher(QWidget* form) : QObject(form), form_(form) {
        setObjectName(QStringLiteral("tarnDockFormWatcher"));
        form->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState) { TDockToolbar::UpdateFloatingVisibility(form_); });
    }
    // Each dock and toolbar calls this, yet a form gets one watcher. The class has no meta-object
    // of its own to search by, so it is found by its object name among the form's direct children.
    static void ensure(QWidget* form) {
        if (!form->findChild<QObject*>(QStringLiteral("tarnDockFormWatcher"), Qt::FindDirectChildrenOnly))
            new FormWatcher(form);
    }

protected:
    // Returns false throughout, so the form still handles its events as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::LayoutRequest:
                AlignDocks(form_);
                break;
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::WindowStateChange:
            case QEvent::Move:
                TDockToolbar::UpdateFloatingVisibility(form_);
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    QWidget* form_;
};

}  // namespace

// One instance shared by layout, hit testing and painting, handed out by reference. A changed
// value shows up at the next layout or paint, not at once.
SystemMetrics& SystemMetrics::Current() {
    static SystemMetrics metrics;
    return metrics;
}

// The result indexes the margin tables. Zero, the floating entry, never comes from here;
// LayoutToolbar uses it when it has no target dock.
int DockOrientation(TDockPosition position) {
    return position == TDockPosition::dpLeft || position == TDockPosition::dpRight ? 2 : 1;
}

// Compares the window, not the parent, so docks nested in panels of the form are found too.
// AlignDocks, in contrast, handles direct children alone.
QList<TDockArea*> DocksOf(QWidget* form) {
    QList<TDockArea*> out;
    for (const auto& dock : allDocks())
        if (dock && dock->window() == form)
            out.append(dock);
    return out;
}

QList<TDockToolbar*> ToolbarsOf(QWidget* form) {
    QList<TDockToolbar*> out;
    for (const auto& bar : allToolbars())
        if (bar && bar->Form() == form)
            out.append(bar);
    return out;
}

// ---- TDockArea ----

TDockArea::TDockArea(QWidget* form, TDockPosition position) : position_(position) {
    if (!form || !form->isWindow())
        throw EInvalidOperation("TDockArea must be owned by a form");
    // Parent and list entry come before the calls below, because AlignDocks finds docks through
    // the list and by their parent.
    setParent(form);
    allDocks().append(this);
    FormWatcher::ensure(form);
    setAutoFillBackground(false);
    resize(0, 0);
    ArrangeDock();
    AlignDocks(form);
}

// The base class deletes the child widgets after this body has run and bars_ is gone. A toolbar's
// destructor removes itself from its dock's bars_, so the link has to be cut here first.
TDockArea::~TDockArea() {
    allDocks().removeAll(this);
    // Toolbars still inside are destroyed with the dock's children; none may look back.
    for (const auto& bar : allToolbars()) {
        if (!bar)
            continue;
        if (bar->dockedTo_ == this)
            bar->dockedTo_ = nullptr;
        if (bar->defaultDock_ == this)
            bar->defaultDock_ = nullptr;
    }
}

QColor TDockArea::Color() const {
    return systemColor(DisplayElement::ButtonFace);
}

void TDockArea::SetAllowDrag(bool value) {
    if (allowDrag_ == value)
        return;
    allowDrag_ = value;
    // The grip changes the left margin from 2 to 11 or back, so each bar needs a new size before
    // the dock can place them. LayoutToolbar holds back the bars' own requests to arrange, leaving
    // the single call below.
    for (TDockToolbar* bar : Toolbars()) {
        bar->LayoutToolbar(true, true, 0, this);
        bar->update();
    }
    ArrangeDock();
}

void TDockArea::SetBackground(const QImage& bitmap) {
    // A deep copy, so later changes to the caller's image or its buffer do not reach the dock.
    background_ = bitmap.copy();
    transparentBackground_ = QImage();
    update();
    // Docked bars paint the dock's background over their own area, so repainting the dock alone
    // would leave them with the old picture.
    for (TDockToolbar* bar : Toolbars())
        bar->update();
}

void TDockArea::SetBackgroundTransparent(bool value) {
    backgroundTransparent_ = value;
    transparentBackground_ = QImage();
    update();
}

// In transparent mode the bottom left pixel names the colour to replace: in an image 16 pixels
// high that is (0, 15), and each pixel equal to it becomes the dock's face colour. The result is
// kept until the image, the mode or the palette changes, so the returned reference should not be
// held past such a change.
const QImage& TDockArea::PaintedBackground() {
    if (!backgroundTransparent_ || background_.isNull())
        return background_;
    if (transparentBackground_.isNull()) {
        // The 32-bit format lets the loop compare and write whole pixels as QRgb. It also makes
        // the alpha part opaque everywhere, so it cannot spoil the comparison.
        transparentBackground_ = background_.convertToFormat(QImage::Format_RGB32);
        const QRgb key = transparentBackground_.pixel(0, transparentBackground_.height() - 1);
        const QRgb color = Color().rgb();
        for (int y = 0; y < transparentBackground_.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(transparentBackground_.scanLine(y));
            for (int x = 0; x < transparentBackground_.width(); ++x)
                if (line[x] == key)
                    line[x] = color;
        }
    }
    return transparentBackground_;
}

void TDockArea::SetBoundLines(TBoundLines lines) {
    boundLines_ = lines;
    UpdateMargins();
    ArrangeDock();
}

// One pixel for each line drawn. ArrangeDock places bars inside contentsRect, which keeps them
// from covering the lines.
void TDockArea::UpdateMargins() {
    setContentsMargins((boundLines_ & blLeft) ? 1 : 0, (boundLines_ & blTop) ? 1 : 0,
                       (boundLines_ & blRight) ? 1 : 0, (boundLines_ & blBottom) ? 1 : 0);
}

// A dock placed by a Qt layout is skipped by AlignDocks. ArrangeDock then fixes only its thickness
// and leaves position and length to the layout.
void TDockArea::SetPlacedByLayout(bool value) {
    placedByLayout_ = value;
    if (value)
        setSizePolicy(Orientation() == 2 ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                      Orientation() == 2 ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    ArrangeDock();
}

// Decides what an empty dock measures: one pixel thick when set, nothing otherwise.
void TDockArea::SetFixAlign(bool value) {
    fixAlign_ = value;
    ArrangeDock();
}

// While this is set, ArrangeDock overwrites the row of every bar with 0. The earlier rows are not
// remembered, so clearing it does not bring them back.
void TDockArea::SetLimitToOneRow(bool value) {
    limitToOneRow_ = value;
    ArrangeDock();
}

void TDockArea::SetPosition(TDockPosition position) {
    if (position == position_)
        return;
    // Any child widget blocks the change, not just toolbars. The test comes before position_ is
    // touched, so a refused call leaves the dock as it was.
    for (QObject* child : children())
        if (child->isWidgetType())
            throw EInvalidOperation(
                "Cannot change Position of a TDockArea if it already contains controls");
    position_ = position;
    ArrangeDock();
    if (parentWidget())
        AlignDocks(parentWidget());
}

void TDockArea::SetParentControl(QWidget* parent) {
    // The walk starts at the new parent itself and goes up to the top, so deeper nesting is
    // refused as well, before anything has moved.
    for (QWidget* w = parent; w; w = w->parentWidget())
        if (qobject_cast<TDockToolbar*>(w) || qobject_cast<TDockArea*>(w))
            throw EInvalidOperation(
                "A TDockArea control cannot be placed inside a TDockToolbar or another TDockArea");
    QWidget* old = parentWidget();
    moving_ = true;  // Qt hides a widget while it changes parents
    setParent(parent);
    moving_ = false;
    show();
    // Both sides need a new alignment: the old parent to close the gap, the new one to make room.
    if (old)
        AlignDocks(old);
    if (parent)
        AlignDocks(parent);
}

// Docks cannot be hidden by callers; an empty one shrinks instead. The exceptions are a dock that
// is hidden already and the moment of a parent change.
void TDockArea::setVisible(bool visible) {
    if (!visible && !isHidden() && !moving_)
        throw EInvalidOperation("Cannot hide a TDockArea");
    QWidget::setVisible(visible);
}

// Builds a separate list without dead entries, so a caller can loop over it while layouts add,
// remove or reorder bars_.
QList<TDockToolbar*> TDockArea::Toolbars() const {
    QList<TDockToolbar*> out;
    for (const auto& bar : bars_)
        if (bar)
            out.append(bar);
    return out;
}

// The largest child extents of the row, without the four pixels of margin that ArrangeDock and
// RowAtPosition add. A row that does not exist gives the minimum size.
QSize TDockArea::RowChildSize(int row) const {
    if (row < 0 || row >= RowCount())
        return {kMinChild, kMinChild};
    return {rows_[static_cast<size_t>(row)].width, rows_[static_cast<size_t>(row)].height};
}

// Called when a toolbar is shown in this dock; a second call for the same bar does nothing. The
// callback runs when the bar is in the list but has not been placed yet.
void TDockArea::AddBar(TDockToolbar* bar) {
    if (bars_.contains(bar))
        return;
    bars_.append(bar);
    if (OnInsertRemoveBar)
        OnInsertRemoveBar(this, true, bar);
    ArrangeDock();
}

// The bar keeps its own row and position numbers, so when it is shown again it asks for the place
// it had.
void TDockArea::RemoveBar(TDockToolbar* bar) {
    if (!bars_.removeAll(bar))
        return;
    if (OnInsertRemoveBar)
        OnInsertRemoveBar(this, false, bar);
    ArrangeDock();
}

// Gives each bar a row and a position, then sets the thickness of the dock. It works in stages:
// sort, number the rows, measure them, resolve overlaps, place the bars, resize the dock.
void TDockArea::ArrangeDock() {
    // Setting geometry below can call back into this method through resize events. The nested call
    // has to return, or it would reorder the lists being walked.
    if (arrangeLock_ > 0)
        return;
    ++arrangeLock_;
    // Dead entries go first, because the comparison in the sort follows its pointers unchecked.
    bars_.removeAll(nullptr);
    // Stable, so bars with equal row and position keep the order they had.
    std::stable_sort(bars_.begin(), bars_.end(), [](const auto& a, const auto& b) {
        if (a->dockRow_ != b->dockRow_)
            return a->dockRow_ < b->dockRow_;
        return a->dockPos_ < b->dockPos_;
    });
    if (limitToOneRow_)
        for (auto& bar : bars_)
            bar->dockRow_ = 0;
    // Close up empty rows: the rows in use are numbered 0, 1, ... in order.
    std::vector<QList<TDockToolbar*>> rowBars;
    int lastRow = INT_MIN;
    for (auto& bar : bars_) {
        // lastRow holds the number before renumbering, since dockRow_ is overwritten just below.
        // Bars in rows 0, 3, 3 and 7 end up in rows 0, 1, 1 and 2.
        if (bar->dockRow_ != lastRow) {
            lastRow = bar->dockRow_;
            rowBars.emplace_back();
        }
        bar->dockRow_ = static_cast<int>(rowBars.size()) - 1;
        rowBars.back().append(bar);
    }
    // Has to be complete before any bar is laid out: LayoutToolbar asks for the size of its row to
    // centre the children in it.
    rows_.assign(rowBars.size(), RowSize{});
    for (size_t r = 0; r < rowBars.size(); ++r)
        for (TDockToolbar* bar : rowBars[r]) {
            rows_[r].height = std::max(rows_[r].height, bar->cachedH_);
            rows_[r].width = std::max(rows_[r].width, bar->cachedW_);
        }

    const bool vertical = Orientation() == 2;
    const QRect client = contentsRect();
    const int room = vertical ? client.height() : client.width();
    auto along = [vertical](TDockToolbar* bar) { return vertical ? bar->height() : bar->width(); };
    int across = 0;
    for (size_t r = 0; r < rowBars.size(); ++r) {
        auto& row = rowBars[r];
        // Overlaps are resolved in three passes. With 300 pixels of room and two bars of 100 at
        // 150 and 180, the first pass pushes the second bar to 250, so the row ends at 350. The
        // second pass shifts both back by the 50 too many, to 100 and 200. The third finds nothing
        // left to correct.
        int end = INT_MIN;
        for (TDockToolbar* bar : row) {
            if (end != INT_MIN && bar->dockPos_ < end)
                bar->dockPos_ = end;
            end = bar->dockPos_ + along(bar);
        }
        const int overflow = end - room;
        if (overflow > 0)
            for (TDockToolbar* bar : row)
                bar->dockPos_ -= overflow;
        // The shift may have pushed bars below zero. They are brought back to the start and push
        // their neighbours on, so in a row too long for the dock the last bars run over the far
        // edge.
        end = 0;
        // The four pixels are the top and bottom, or left and right, margins of a docked bar, two
        // each: children 22 high make a row of 26.
        const int thickness = vertical ? rows_[r].width + 4 : rows_[r].height + 4;
        for (TDockToolbar* bar : row) {
            bar->dockPos_ = std::max(bar->dockPos_, end);
            // Tells the bar's resizeEvent that this size comes from the dock and calls for no new
            // arrangement.
            ++bar->sizeLock_;
            if (vertical)
                bar->setGeometry(client.left() + across, client.top() + bar->dockPos_, thickness,
                                 bar->height());
            else
                bar->setGeometry(client.left() + bar->dockPos_, client.top() + across, bar->width(),
                                 thickness);
            --bar->sizeLock_;
            // Places the children anew within the final row thickness but leaves the bar's size
            // alone.
            bar->LayoutToolbar(true, false, 0, this);
            end = bar->dockPos_ + along(bar);
        }
        across += thickness;
    }

    int thickness = across;
    if (rowBars.empty())
        thickness = fixAlign_ ? 1 : 0;
    else
        thickness += vertical ? contentsMargins().left() + contentsMargins().right()
                              : contentsMargins().top() + contentsMargins().bottom();
    // Just the thickness is decided here; the length stays what AlignDocks or the layout made it.
    const QSize wanted = vertical ? QSize(thickness, height()) : QSize(width(), thickness);
    if (placedByLayout_) {
        if (vertical)
            setFixedWidth(thickness);
        else
            setFixedHeight(thickness);
    } else if (wanted != size()) {
        QRect g = geometry();
        // Bottom and right docks grow inwards, so their outer edge has to stay put. A bottom dock
        // ending at pixel 599 that becomes 56 thick gets its top at 599 + 1 - 56 = 544.
        if (position_ == TDockPosition::dpBottom)
            g.setTop(g.bottom() + 1 - thickness);
        else if (position_ == TDockPosition::dpRight)
            g.setLeft(g.right() + 1 - thickness);
        g.setSize(wanted);
        setGeometry(g);
        // The other docks on the form have to make room. When AlignDocks is itself the cause of
        // this call, it returns at once.
        if (parentWidget())
            AlignDocks(parentWidget());
    }
    --arrangeLock_;
}

// Tells which row a point across the dock means, and whether a new row should be opened before it.
// With two rows of 26, offset 3 opens a row before row 0, 15 means row 0, 23 opens one between the
// two, and 60 opens one after the last.
int TDockArea::RowAtPosition(int across, bool& insertRow) const {
    insertRow = false;
    int start = 0;
    const bool vertical = Orientation() == 2;
    for (int r = 0; r < RowCount(); ++r) {
        const int thickness =
            (vertical ? rows_[static_cast<size_t>(r)].width : rows_[static_cast<size_t>(r)].height) + 4;
        if (across <= start + 5) {
            insertRow = true;
            return r;
        }
        // The last five pixels of a row match neither test here; they fall to the next row's first
        // test and so mean the gap between the two.
        if (across <= start + thickness - 5)
            return r;
        start += thickness;
    }
    insertRow = true;
    return RowCount();
}

// Leaves a row number unused for the bar about to come. The next ArrangeDock closes such gaps, so
// the bar has to take the number before that runs.
void TDockArea::InsertRowBefore(int row) {
    for (auto& bar : bars_)
        if (bar && bar->dockRow_ >= row)
            ++bar->dockRow_;
}

void TDockArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage& background = PaintedBackground();
    if (background.isNull()) {
        painter.fillRect(rect(), Color());
    } else {
        // Tiles start at the form's client origin so neighbouring docks line up.
        painter.setBrushOrigin(-pos());
        painter.fillRect(rect(), QBrush(background));
    }
    const QRect r = rect();
    const QColor shadow = systemColor(DisplayElement::ButtonShadow);
    const QColor light = systemColor(DisplayElement::ButtonHighlight);
    // Shadow at the top and left with light at the bottom and right makes the dock look sunk into
    // the form.
    if (boundLines_ & blTop) {
        painter.setPen(shadow);
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
    }
    if (boundLines_ & blLeft) {
        painter.setPen(shadow);
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
    }
    if (boundLines_ & blBottom) {
        painter.setPen(light);
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    if (boundLines_ & blRight) {
        painter.setPen(light);
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
}

void TDockArea::resizeEvent(QResizeEvent*) {
    // A new length changes the room for each row, so bars may have to shift even though none of
    // them changed.
    ArrangeDock();
    if (OnResize)
        OnResize();
}

// The tiles are aligned to the form, not to the dock, so a move changes which part of the pattern
// falls where.
void TDockArea::moveEvent(QMoveEvent*) {
    if (!background_.isNull()) {
        update();
        for (TDockToolbar* bar : Toolbars())
            bar->update();
    }
}

void TDockArea::changeEvent(QEvent* event) {
    // The cached image has the old face colour painted into it.
    if (event->type() == QEvent::PaletteChange)
        transparentBackground_ = QImage();
    QWidget::changeEvent(event);
}

namespace {

// Opens a control's popup menu where the click was; without one the event goes on to
// the parent, as it does for any control.
void OpenPopup(QMenu* menu, QContextMenuEvent* event) {
    if (!menu) {
        event->ignore();
        return;
    }
    event->accept();
    menu->popup(event->globalPos());
}

}  // namespace

void TDockArea::contextMenuEvent(QContextMenuEvent* event) {
    OpenPopup(popupMenu_, event);
}

void TDockToolbar::contextMenuEvent(QContextMenuEvent* event) {
    OpenPopup(popupMenu_, event);
}

// Places the form's docks and returns the area left in the middle. Top and bottom go first and
// take the full width; left and right share the height between them. On a form of 800 by 600 with
// a top dock of 30, a bottom dock of 20 and a left dock of 40, the left one is 550 high and an
// area of 760 by 550 remains, starting at (40, 30).
QRect AlignDocks(QWidget* form) {
    QRect client = form->contentsRect();
    static thread_local int depth = 0;
    // Setting a dock's geometry can lead back here through ArrangeDock. The counter is shared by
    // all forms of the thread, and a nested call returns the whole client area with no docks taken
    // off.
    if (depth > 0)
        return client;
    ++depth;
    const TDockPosition order[] = {TDockPosition::dpTop, TDockPosition::dpBottom,
                                   TDockPosition::dpLeft, TDockPosition::dpRight};
    for (TDockPosition position : order) {
        for (const auto& dock : allDocks()) {
            if (!dock || dock->parentWidget() != form || dock->Position() != position ||
                dock->PlacedByLayout())
                continue;
            const bool vertical = DockOrientation(position) == 2;
            // Taken from the dock as it stands: ArrangeDock chose this thickness, and only
            // position and length are set here.
            const int thickness = vertical ? dock->width() : dock->height();
            switch (position) {
            case TDockPosition::dpTop:
                dock->setGeometry(client.left(), client.top(), client.width(), thickness);
                client.setTop(client.top() + thickness);
                break;
            case TDockPosition::dpBottom:
                dock->setGeometry(client.left(), client.bottom() + 1 - thickness, client.width(),
                                  thickness);
                client.setBottom(client.bottom() - thickness);
                break;
            case TDockPosition::dpLeft:
                dock->setGeometry(client.left(), client.top(), thickness, client.height());
                client.setLeft(client.left() + thickness);
                break;
            case TDockPosition::dpRight:
                dock->setGeometry(client.right() + 1 - thickness, client.top(), thickness,
                                  client.height());
                client.setRight(client.right() - thickness);
                break;
            }
        }
    }
    --depth;
    return client;
}

// ---- TFloatParent ----

TFloatParent::TFloatParent(QWidget* form) : QWidget(form) {
    setObjectName(QString());
    // Stays hidden for good. Floating toolbars are windows of their own and can show without their
    // parent, while being its children gets them destroyed with the form.
    QWidget::setVisible(false);
}

// ---- TDockToolbar ----

TDockToolbar::TDockToolbar(QWidget* form) {
    if (!form || !form->isWindow())
        throw EInvalidOperation("TDockToolbar must be owned by a form");
    form_ = form;
    // The first toolbar of a form creates the hidden parent, and the later ones share it.
    floatParent_ = form->findChild<TFloatParent*>(QString(), Qt::FindDirectChildrenOnly);
    if (!floatParent_)
        floatParent_ = new TFloatParent(form);
    FormWatcher::ensure(form);
    allToolbars().append(this);
    setMouseTracking(true);
    // Toolbars start out floating and hidden. There is no parent yet, so Reparent leaves out its
    // callbacks.
    Reparent(nullptr);
    // Calls the base class directly, so neither dock membership nor the state of the form comes
    // into play.
    QWidget::setVisible(false);
}

TDockToolbar::~TDockToolbar() {
    // From here on LayoutToolbar and ScheduleRelayout return without doing anything.
    destroying_ = true;
    ToolbarDrag::Cancel(this);
    allToolbars().removeAll(this);
    // Taken out of the list directly, not through RemoveBar, so no callback and no arrangement run
    // on a half-destroyed toolbar.
    if (dockedTo_)
        dockedTo_->bars_.removeAll(this);
}

QColor TDockToolbar::Color() const {
    return systemColor(DisplayElement::ButtonFace);
}

void TDockToolbar::SetCaption(const QString& caption) {
    caption_ = caption;
    // A docked toolbar shows no caption, so there is nothing to repaint.
    if (!dockedTo_)
        update(CaptionRect());
}

void TDockToolbar::SetCloseButton(bool value) {
    closeButton_ = value;
    if (!dockedTo_)
        update();
}

// The number is a wish. ArrangeDock closes gaps, so asking for row 5 where other bars fill rows 0
// and 1 gives row 2.
void TDockToolbar::SetDockRow(int row) {
    dockRow_ = row;
    ArrangeOwnDock();
}

// Also a wish: ArrangeDock moves the bar when it would overlap a neighbour or leave the dock, and
// stores the corrected value.
void TDockToolbar::SetDockPos(int pos) {
    dockPos_ = pos;
    ArrangeOwnDock();
}

bool TDockToolbar::HasGrip() const {
    return !dockedTo_ || dockedTo_->AllowDrag();
}

// Where the children's area begins within the widget. LayoutToolbar shifts children by the same
// amount, and paintEvent draws the separator lines from it, so the two must agree.
QPoint TDockToolbar::ClientOrigin() const {
    if (dockedTo_)
        return {0, 0};
    const SystemMetrics& m = SystemMetrics::Current();
    return {m.frameWidth, m.frameWidth + m.smallCaptionHeight};
}

// With a frame of 3 and a caption of 15, a client area of 100 by 30 needs a window of 106 by 51.
// Passing an empty size gives the overhead of the frame alone, which callers subtract to get back
// to the client size.
QSize TDockToolbar::FloatingFrameSize(QSize client) {
    const SystemMetrics& m = SystemMetrics::Current();
    return client + QSize(2 * m.frameWidth, 2 * m.frameWidth + m.smallCaptionHeight);
}

// Two widgets that stand in for each other: the first shows on left and right docks, the second on
// top and bottom docks and when floating.
void TDockToolbar::AddSlavePair(QWidget* leftRightOnly, QWidget* otherwiseOnly) {
    slaves_.emplace_back(leftRightOnly, otherwiseOnly);
    Relayout();
}

// For a paired widget the orientation alone decides, whatever its present state. Other children go
// by isHidden, because isVisible would be false for all of them while the toolbar itself is
// hidden.
bool TDockToolbar::ChildVisibleFor(QWidget* child, int orientation) const {
    for (const auto& [leftRight, other] : slaves_) {
        if (child == leftRight)
            return orientation == 2;
        if (child == other)
            return orientation != 2;
    }
    return !child->isHidden();
}

void TDockToolbar::childEvent(QChildEvent* event) {
    if (event->child()->isWidgetType()) {
        auto* w = static_cast<QWidget*>(event->child());
        // Qt announces a child while it is still being constructed, so its real type cannot be
        // told yet. That is one reason to note it here and lay it out later. The order of arrival
        // is the order of layout.
        if (event->type() == QEvent::ChildAdded && !order_.contains(w)) {
            order_.append(w);
            w->installEventFilter(this);
            ScheduleRelayout();
        } else if (event->type() == QEvent::ChildRemoved) {
            order_.removeAll(w);
            w->removeEventFilter(this);
            ScheduleRelayout();
        }
    }
    QWidget::childEvent(event);
}

bool TDockToolbar::eventFilter(QObject* watched, QEvent* event) {
    // A child shown, hidden or resized by code changes the toolbar's layout.
    if (watched->parent() == this && layoutLock_ == 0 &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent ||
         event->type() == QEvent::Resize))
        ScheduleRelayout();
    return false;
}

// Gathers any number of changes into one layout on the next turn of the event loop.
void TDockToolbar::ScheduleRelayout() {
    if (relayoutPending_ || destroying_)
        return;
    relayoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Relayout may have run in the meantime, from setVisible for instance, and then nothing is
        // left to do.
        if (relayoutPending_)
            Relayout();
    });
}

// Places the children and returns the client size they need, without the floating frame. A null
// target means floating, and wrapWidth counts only then, with 0 for no wrapping. With apply off
// this measures: children, line separators and cached extents are left as they were. With resize
// on, the toolbar takes the resulting size.
QSize TDockToolbar::LayoutToolbar(bool apply, bool resize, int wrapWidth, TDockArea* target) {
    // A nested call gets the present client size; for a floating toolbar that is the window less
    // its frame.
    if (layoutLock_ > 0 || destroying_)
        return dockedTo_ ? size() : size() - FloatingFrameSize(QSize(0, 0));
    ++layoutLock_;
    const int h = target ? target->Orientation() : 0;
    // Stands for no limit. A quarter of the maximum leaves room for the sums below, which would
    // overflow if they started from INT_MAX itself.
    const int wrap = h == 0 && wrapWidth != 0 ? wrapWidth : INT_MAX / 4;
    const bool hasGrip = !target || target->AllowDrag();
    const int left = hasGrip ? kLeftMarginGrip[h] : kLeftMargin[h];
    const int right = kRightMargin[h];

    order_.removeAll(nullptr);
    QList<QWidget*> kids;
    for (const auto& child : order_) {
        if (child->parentWidget() != this)
            continue;
        const bool visible = ChildVisibleFor(child, h);
        // Equal values mean that the wanted and the actual state differ, since one says shown and
        // the other hidden.
        if (apply && visible == child->isHidden())
            child->setVisible(visible);
        if (visible)
            kids.append(child);
    }

    int H = kMinChild, W = kMinChild;
    // Separators are left out because they stretch to the row and would otherwise feed their old
    // size back into it.
    for (QWidget* child : kids)
        if (!isSeparator(child)) {
            H = std::max(H, child->height());
            W = std::max(W, child->width());
        }
    const int savedH = cachedH_, savedW = cachedW_;
    // ArrangeDock computes its row sizes from these two. They are put back at the end when this
    // was only a measurement.
    cachedH_ = H;
    cachedW_ = W;
    int rowThickness = -1;
    // A bar already in a row of this dock takes over the size of that row, so children line up
    // with those of taller neighbours. If the row is 30 high, children of 22 are centred with 4
    // pixels above. A bar headed for another dock goes by its own children.
    if (target && target == dockedTo_ && dockRow_ < target->RowCount()) {
        const QSize row = target->RowChildSize(dockRow_);
        rowThickness = (h == 2 ? row.width() : row.height()) + 4;
        if (apply) {
            H = row.height();
            W = row.width();
        }
    }
    const int T = h == 2 ? W : H;
    const SystemMetrics& metrics = SystemMetrics::Current();
    const QPoint origin = target ? QPoint(0, 0)
                                 : QPoint(metrics.frameWidth,
                                          metrics.frameWidth + metrics.smallCaptionHeight);
    // Separators are stretched across the row, other children keep their size and are centred in
    // it. The origin moves everything inside the frame of a floating toolbar.
    auto place = [&](QWidget* child, int c, int y, int alongSize) {
        if (!apply)
            return;
        QRect bounds;
        if (isSeparator(child))
            bounds = h == 2 ? QRect(y, c, W, alongSize) : QRect(c, y, alongSize, H);
        else if (h == 2)
            bounds = QRect(QPoint(y + (W - child->width()) / 2, c), child->size());
        else
            bounds = QRect(QPoint(c, y + (H - child->height()) / 2), child->size());
        child->setGeometry(bounds.translated(origin));
    };
    auto alongOf = [h](QWidget* child) {
        if (isSeparator(child))
            return h == 2 ? 4 : 6;
        return h == 2 ? child->height() : child->width();
    };

    if (apply)
        lineSeparators_.clear();
    int C = left, Y = kTopMargin[h], maxC = left;
    int maxBeforeSeparator = maxC;
    QWidget* lastPlaced = nullptr;
    bool previousWrappedInside = false;
    bool previousHadControls = false;
    const bool docked = target != nullptr;
    int index = 0;
    // Children are handled in groups that end with a separator, so that a floating toolbar breaks
    // at separators where it can and inside a group only where it must.
    while (index < kids.size()) {
        int end = index;
        while (end < kids.size() && !isSeparator(kids[end]))
            ++end;
        if (end < kids.size())
            ++end;  // the group ends after its separator
        int groupSize = 0;
        bool hasControls = false;
        for (int i = index; i < end; ++i)
            if (!isSeparator(kids[i])) {
                groupSize += alongOf(kids[i]);
                hasControls = true;
            }
        // A group starts a new row when it does not fit, or when the group before it had to break
        // inside. The separator closing the group is not counted in its size. Nothing breaks
        // before the first child.
        if (!((docked || !previousWrappedInside) && C + groupSize + right <= wrap) && lastPlaced) {
            // The separator that ended the old row turns into a line between the rows. It is
            // shrunk to nothing, and its width no longer counts towards the widest row.
            if (isSeparator(lastPlaced)) {
                maxC = maxBeforeSeparator;
                if (apply) {
                    place(lastPlaced, C - alongOf(lastPlaced), Y, 0);
                }
            }
            C = left;
            // Six extra pixels make space for that line. With children 22 high, the first row
            // covers 2 to 23 and the next starts at 2 + 22 + 6 = 30. A group holding just a
            // separator adds no height.
            if (previousHadControls)
                Y += T + 6;
            if (apply && isSeparator(lastPlaced))
                lineSeparators_.push_back(
                    {static_cast<qint16>(Y), static_cast<TDockToolbarSep*>(lastPlaced)->Blank()});
        }
        bool wrappedInside = false;
        for (int i = index; i < end; ++i) {
            QWidget* child = kids[i];
            const int size = alongOf(child);
            if (isSeparator(child)) {
                maxBeforeSeparator = maxC;
            } else if (C + size + right > wrap && C > left) {
                C = left;
                Y += H;
                wrappedInside = true;
            }
            place(child, C, Y, size);
            C += size;
            maxC = std::max(maxC, C);
            lastPlaced = child;
        }
        previousWrappedInside = wrappedInside;
        previousHadControls = hasControls;
        index = end;
    }

    // Suppose the limit is 100, with three buttons of 23, a separator and two more buttons. The
    // first group ends at 73 and the separator at 79; the second would need 79 + 46 + 4 = 129 and
    // wraps. The widest row falls back to 73, which makes the toolbar 77 wide.
    int alongExtent = maxC + right;
    int acrossExtent = Y + T + kBottomMargin[h];
    // An empty toolbar gets the minimum child size plus margins: 16 by 11 when floating.
    if (kids.isEmpty()) {
        alongExtent = left + kMinChild + right;
        acrossExtent = docked ? (rowThickness > 0 ? rowThickness : kMinChild + 4) : 2 + kMinChild + 1;
    }
    // Within a dock, a bar is as thick as its row even when its own children are smaller.
    if (docked && rowThickness > 0)
        acrossExtent = std::max(acrossExtent, rowThickness);
    const QSize client = h == 2 ? QSize(acrossExtent, alongExtent) : QSize(alongExtent, acrossExtent);
    if (!apply) {
        cachedH_ = savedH;
        cachedW_ = savedW;
    }
    // The counter is raised by ArrangeDock too, which has set the size already. Raising it around
    // the resize keeps resizeEvent from arranging the dock in the middle of a layout; callers do
    // that afterwards.
    if (resize && sizeLock_ == 0) {
        const QSize wanted = target ? client : FloatingFrameSize(client);
        if (wanted != size()) {
            ++sizeLock_;
            QWidget::resize(wanted);
            --sizeLock_;
        }
    }
    --layoutLock_;
    return client;
}

void TDockToolbar::Relayout() {
    // Cleared first, so a timer still under way finds nothing to do.
    relayoutPending_ = false;
    LayoutToolbar(true, true, dockedTo_ ? 0 : floatRightX_, dockedTo_);
    ArrangeOwnDock();
}

void TDockToolbar::ArrangeOwnDock() {
    // Only a toolbar that has joined its dock's rows re-arranges them; one on its way in
    // would close up a row made for it.
    if (dockedTo_ && dockedTo_->bars_.contains(this))
        dockedTo_->ArrangeDock();
}

void TDockToolbar::Reparent(TDockArea* dock) {
    // False for the call in the constructor, when there is no parent yet, and during destruction.
    const bool notify = !destroying_ && parentWidget() != nullptr;
    if (notify && OnRecreating)
        OnRecreating();
    if (dock) {
        setParent(dock, Qt::Widget);
    } else {
        // The flags and attributes keep a floating toolbar from taking the focus, so the keyboard
        // stays with the form while its buttons are used. Docking replaces the window flags with
        // those of a plain child.
        setParent(floatParent_, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
    }
    if (notify && OnRecreated)
        OnRecreated();
}

void TDockToolbar::SetParentControl(QWidget* parent) {
    if (auto* dock = qobject_cast<TDockArea*>(parent)) {
        SetDockedTo(dock);
        return;
    }
    if (parent == form_ || parent == floatParent_) {
        SetDockedTo(nullptr);
        return;
    }
    throw EInvalidOperation("TDockToolbar can only be placed on a TDockArea or directly on the form");
}

// Moves the toolbar to another dock, or makes it float when dock is null. The order counts: leave
// the old rows, change link and parent, join the new rows, then lay out again.
void TDockToolbar::SetDockedTo(TDockArea* dock) {
    if (dock == dockedTo_)
        return;
    if (OnDockChanging)
        OnDockChanging();
    // Guarded, because the code that runs before its last use includes callbacks that may destroy
    // the old dock.
    QPointer<TDockArea> old = dockedTo_.data();
    const bool wasVisible = Visible();
    if (old)
        old->LockArrangement();
    if (dock)
        dock->LockArrangement();
    // Has to happen while dockedTo_ still names the old dock, because hiding is what takes the bar
    // out of that dock's rows.
    if (wasVisible)
        setVisible(false);
    if (dock) {
        dockedTo_ = dock;
        LayoutToolbar(true, true, 0, dock);
        Reparent(dock);
    } else {
        const QSize client = size() - (old ? QSize(0, 0) : FloatingFrameSize(QSize(0, 0)));
        // Without a remembered place the toolbar floats at the corner of the desktop, in a window
        // that fits its present contents.
        if (floatRect_.isEmpty())
            floatRect_ = QRect(QPoint(0, 0), FloatingFrameSize(client));
        dockedTo_ = nullptr;
        LayoutToolbar(true, true, floatRightX_, nullptr);
        Reparent(nullptr);
        // Only the position is taken from the remembered rectangle; the size comes from the layout
        // just made.
        setGeometry(QRect(floatRect_.topLeft(), size()));
    }
    if (old)
        old->UnlockArrangement();
    if (dock)
        dock->UnlockArrangement();
    // Joins the rows of the new dock, with both locks released by now.
    if (wasVisible)
        setVisible(true);
    // The first layout could not know the row, which exists only now that the bar has joined.
    LayoutToolbar(true, true, dockedTo_ ? 0 : floatRightX_, dockedTo_);
    if (old)
        old->ArrangeDock();
    if (dockedTo_)
        dockedTo_->ArrangeDock();
    if (OnDockChanged)
        OnDockChanged();
}

void TDockToolbar::setVisible(bool visible) {
    if (!dockedTo_ && visible && form_) {
        // A floating toolbar asked to show while the program or its form is in the background
        // stays hidden. hiddenForState_ marks it as hidden for that reason and not by request.
        const bool inBackground = !ApplicationIsActive() || !form_->isVisible() || form_->isMinimized();
        hiddenForState_ = inBackground;
        if (inBackground) {
            QWidget::setVisible(false);
            return;
        }
    } else {
        hiddenForState_ = false;
    }
    // Catches up on a waiting layout, so that the toolbar does not appear in its old size first.
    if (visible && relayoutPending_)
        Relayout();
    const bool was = !isHidden();
    QWidget::setVisible(visible);
    // The only place where a bar enters or leaves the rows of its dock. Comparing with the earlier
    // state keeps repeated calls from doing so twice.
    if (dockedTo_ && was != visible) {
        if (visible)
            dockedTo_->AddBar(this);
        else
            dockedTo_->RemoveBar(this);
    }
}

void TDockToolbar::UpdateFloatingVisibility(QWidget* form) {
    const bool inBackground = !ApplicationIsActive() || !form->isVisible() || form->isMinimized();
    for (const auto& bar : allToolbars()) {
        // Docked toolbars show and hide with their dock, and those not meant to be visible must
        // not be brought up by the form.
        if (!bar || bar->dockedTo_ || !bar->Visible())
            continue;
        QWidget* owner = bar->form_;
        bool ours = owner == form;
        for (QWidget* w = owner ? owner->parentWidget() : nullptr; w && !ours; w = w->parentWidget())
            ours = w->window() == form;  // toolbars of the form's child windows follow it too
        if (!ours)
            continue;
        bar->ShowFloatingHidden(inBackground);
    }
}

// Goes to the base class, since the toolbar's own setVisible(false) would clear the mark set here.
void TDockToolbar::ShowFloatingHidden(bool hide) {
    hiddenForState_ = hide;
    // Hidden rather than moved off-screen: a window left of the desktop can still show
    // on a screen further left, and some desktops refuse the move.
    QWidget::setVisible(!hide);
}

QRect TDockToolbar::CaptionRect() const {
    const SystemMetrics& m = SystemMetrics::Current();
    return QRect(m.frameWidth, m.frameWidth, width() - 2 * m.frameWidth, m.smallCaptionHeight);
}

// A square as high as the caption, at its right end. In a window 120 wide with a frame of 3 and a
// caption of 15, it covers x from 102 to 116. Without a close button the rectangle is empty and
// contains no point.
QRect TDockToolbar::CloseButtonRect() const {
    if (!closeButton_)
        return {};
    const QRect caption = CaptionRect();
    const int side = caption.height();
    return QRect(caption.right() + 1 - side, caption.top(), side, side);
}

// The caption counts as client area, so pressing it starts a drag. Top and bottom are tested
// before left and right, so a corner resizes in height.
TDockToolbar::HitArea TDockToolbar::HitTest(QPoint point) const {
    if (CaptionRect().contains(point))
        return CloseButtonRect().contains(point) ? HitArea::Close : HitArea::Client;
    const int fw = SystemMetrics::Current().frameWidth;
    if (point.y() < fw)
        return HitArea::Top;
    if (point.y() >= height() - fw)
        return HitArea::Bottom;
    if (point.x() < fw)
        return HitArea::Left;
    if (point.x() >= width() - fw)
        return HitArea::Right;
    return HitArea::Client;
}

void TDockToolbar::KeepOnScreen() {
    if (dockedTo_)
        return;
    QRect r = geometry();
    const QRect work = workAreaAt(r.center());
    // A toolbar that shows even partly is left where the user put it.
    if (r.intersects(work))
        return;
    // Right and bottom come first, left and top last, so that a toolbar larger than the work area
    // ends with its caption in view.
    if (r.right() > work.right())
        r.moveRight(work.right());
    if (r.bottom() > work.bottom())
        r.moveBottom(work.bottom());
    if (r.left() < work.left())
        r.moveLeft(work.left());
    if (r.top() < work.top())
        r.moveTop(work.top());
    move(r.topLeft());
    // Updated by hand, because moveEvent records the place only while the toolbar is visible.
    floatRect_.moveTopLeft(r.topLeft());
}

// Takes characters off the end and adds dots until the text fits. It stops at one character and
// the dots, such as "N...", even if that is still too wide.
QString ShortenCaption(const QString& caption, const QFontMetrics& metrics, int width) {
    QString text = caption;
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString body = caption;
    while (body.size() > 0) {
        body.chop(1);
        text = body + QStringLiteral("...");
        if (metrics.horizontalAdvance(text) <= width || text.size() < 5)
            break;
    }
    return text;
}

void TDockToolbar::PaintFloatingFrame(QPainter& painter) {
    const QRect r = rect();
    const QColor face = systemColor(DisplayElement::ButtonFace);
    painter.fillRect(r, face);
    // Raised edge: outer light / dark shadow, inner highlight / shadow.
    auto edge = [&](const QRect& e, QColor tl, QColor br) {
        // The light lines stop one pixel short, leaving the two shared corners to the darker
        // colour.
        painter.setPen(tl);
        painter.drawLine(e.left(), e.bottom() - 1, e.left(), e.top());
        painter.drawLine(e.left(), e.top(), e.right() - 1, e.top());
        painter.setPen(br);
        painter.drawLine(e.right(), e.top(), e.right(), e.bottom());
        painter.drawLine(e.left(), e.bottom(), e.right(), e.bottom());
    };
    edge(r, systemColor(DisplayElement::Light3D), systemColor(DisplayElement::DarkShadow3D));
    edge(r.adjusted(1, 1, -1, -1), systemColor(DisplayElement::ButtonHighlight),
         systemColor(DisplayElement::ButtonShadow));

    const QRect caption = CaptionRect();
    QStyleOptionTitleBar option;
    option.initFrom(this);
    option.rect = caption;
    option.text = caption_;
    option.titleBarFlags = Qt::Tool | Qt::WindowTitleHint | (closeButton_ ? Qt::WindowSystemMenuHint : Qt::Widget);
    option.subControls = QStyle::SC_TitleBarLabel | (closeButton_ ? QStyle::SC_TitleBarCloseButton : QStyle::SC_None);
    option.activeSubControls = closeDown_ ? QStyle::SC_TitleBarCloseButton : QStyle::SC_None;
    // Always drawn as active, since the toolbar never takes the focus and would otherwise look
    // inactive all the time.
    option.state |= QStyle::State_Active;
    if (closeDown_)
        option.state |= QStyle::State_Sunken;
    option.titleBarState = Qt::WindowActive;
    const QFont captionFont = [&] {
        QFont f = font();
        f.setPixelSize(11);
        return f;
    }();
    painter.save();
    painter.setFont(captionFont);
    // A style draws title bars when it has a place for the caption text in one.
    const bool styleDraws =
        SystemMetrics::Current().styleCaption &&
        !style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, this).isEmpty();
    if (styleDraws) {
        style()->drawComplexControl(QStyle::CC_TitleBar, &option, &painter, this);
    } else {
        // Without a style that draws title bars: the active-caption colour and the text
        // shortened to fit.
        painter.fillRect(caption, systemColor(DisplayElement::ActiveCaption));
        painter.setPen(systemColor(DisplayElement::CaptionText));
        // Leaves out the close button and a small gap; without a button its width is zero and the
        // text gets the space.
        const QRect textRect = caption.adjusted(2, 0, -(CloseButtonRect().width() + 2), 0);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         ShortenCaption(caption_, QFontMetrics(captionFont), textRect.width()));
        if (closeButton_) {
            // The close glyph: a cross on a small raised (pressed: sunken) button.
            const QRect box = CloseButtonRect().adjusted(1, 1, -1, -1);
            painter.fillRect(box, face);
            if (closeDown_)
                DrawSunkenOuter(painter, box);
            else
                DrawRaisedInner(painter, box);
            // The cross moves one pixel down and right while pressed, along with the sunken edge.
            const QRect cross = box.adjusted(3, 3, -3, -3).translated(closeDown_ ? QPoint(1, 1) : QPoint());
            painter.setPen(QPen(systemColor(DisplayElement::ButtonText), 1.5));
            painter.drawLine(cross.topLeft(), cross.bottomRight());
            painter.drawLine(cross.topRight(), cross.bottomLeft());
        }
    }
    painter.restore();
    painter.setPen(face);
    painter.drawLine(caption.left(), caption.bottom() + 1, caption.right(), caption.bottom() + 1);
}

void TDockToolbar::PaintGrip(QPainter& painter) {
    const QColor light = systemColor(DisplayElement::ButtonHighlight);
    const QColor shadow = systemColor(DisplayElement::ButtonShadow);
    const bool vertical = Orientation() == 2;
    for (int start : {4, 7}) {
        const QRect bar = vertical ? QRect(2, start, width() - 4, 3) : QRect(start, 2, 3, height() - 4);
        painter.setPen(light);
        painter.drawLine(bar.topLeft(), vertical ? bar.topRight() : bar.bottomLeft());
        painter.drawLine(bar.topLeft(), vertical ? bar.bottomLeft() : bar.topRight());
        painter.setPen(shadow);
        painter.drawLine(bar.bottomRight(), vertical ? bar.bottomLeft() : bar.topRight());
        painter.drawLine(bar.bottomRight(), vertical ? bar.topRight() : bar.bottomLeft());
        painter.setPen(light);
        // The shadow line just drawn ran over this corner, which belongs to the light edge.
        painter.drawPoint(vertical ? bar.topRight() : bar.bottomLeft());
    }
}

void TDockToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!dockedTo_) {
        PaintFloatingFrame(painter);
        const QPoint o = ClientOrigin();
        const int clientWidth = width() - 2 * o.x();
        for (const LineSeparator& line : lineSeparators_) {
            if (line.blank)
                continue;
            painter.setPen(systemColor(DisplayElement::ButtonShadow));
            // The two lines use pixels 2 and 3 of the six-pixel gap between rows: when the next
            // row starts at 30, they are drawn at 26 and 27.
            painter.drawLine(o.x() + 1, o.y() + line.top - 4, o.x() + clientWidth - 2, o.y() + line.top - 4);
            painter.setPen(systemColor(DisplayElement::ButtonHighlight));
            painter.drawLine(o.x() + 1, o.y() + line.top - 3, o.x() + clientWidth - 2, o.y() + line.top - 3);
        }
        return;
    }
    const QImage& background = dockedTo_->PaintedBackground();
    if (background.isNull()) {
        painter.fillRect(rect(), dockedTo_->Color());
    } else {
        // Adds the dock's position to the bar's own, so the tiles start at the same point of the
        // form as those the dock paints.
        painter.setBrushOrigin(-(pos() + dockedTo_->pos()));
        painter.fillRect(rect(), QBrush(background));
    }
    DrawRaisedInner(painter, rect());
    if (dockedTo_->AllowDrag())
        PaintGrip(painter);
}

void TDockToolbar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (!dockedTo_) {
        switch (HitTest(at)) {
        case HitArea::Close:
            // Pressing only arms the button; the toolbar closes on release.
            closePressed_ = closeDown_ = true;
            update(CaptionRect());
            return;
        case HitArea::Top:
        case HitArea::Bottom:
        case HitArea::Left:
        case HitArea::Right:
            ToolbarSizing::Begin(this, HitTest(at), event->globalPosition().toPoint());
            return;
        case HitArea::Client:
            break;
        }
    }
    if (dockedTo_ && !dockedTo_->AllowDrag())
        return;
    ToolbarDrag::Begin(this, at, event->globalPosition().toPoint());
}

void TDockToolbar::mouseMoveEvent(QMouseEvent* event) {
    if (closePressed_) {
        // The button springs up when the pointer leaves it and goes down again on return, as long
        // as the mouse button is held.
        const bool over = CloseButtonRect().contains(event->position().toPoint());
        if (over != closeDown_) {
            closeDown_ = over;
            update(CaptionRect());
        }
    }
}

void TDockToolbar::mouseReleaseEvent(QMouseEvent* event) {
    if (!closePressed_ || event->button() != Qt::LeftButton)
        return;
    // Reset before hiding and before the handler, which may do anything with the toolbar.
    closePressed_ = closeDown_ = false;
    update(CaptionRect());
    // Letting go elsewhere cancels the close.
    if (CloseButtonRect().contains(event->position().toPoint())) {
        setVisible(false);
        if (OnClose)
            RunGuarded(OnClose);
    }
}

void TDockToolbar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (!dockedTo_ && HitTest(event->position().toPoint()) != HitArea::Client)
        return;
    if (dockedTo_) {
        SetDockedTo(nullptr);
        KeepOnScreen();
    } else if (defaultDock_) {
        dockRow_ = 0;
        // The negative position sorts the bar ahead of others at the start of row 0. ArrangeDock
        // then raises it to 0 and pushes the neighbours along.
        dockPos_ = -8;
        SetDockedTo(defaultDock_);
    }
}

void TDockToolbar::resizeEvent(QResizeEvent*) {
    // Reacts to sizes set from outside; those set by a layout or by the dock hold sizeLock_.
    if (sizeLock_ == 0)
        ArrangeOwnDock();
}

void TDockToolbar::moveEvent(QMoveEvent*) {
    if (dockedTo_ && !dockedTo_->Background().isNull())
        update();
    // Moves made while hidden, as during a change of parent, must not overwrite the place the user
    // chose.
    if (!dockedTo_ && isVisible())
        floatRect_ = QRect(pos(), size());
}

bool TDockToolbar::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && layoutLock_ == 0)
        Relayout();
    return QWidget::event(event);
}

// ---- TZdDockToolbar ----

TZdDockToolbar::TZdDockToolbar(QWidget* form) : TDockToolbar(form) {}

// In automatic mode a disabled toolbar disappears instead of turning grey; in the other modes
// disabling leaves its visibility alone.
void TZdDockToolbar::Apply() {
    switch (visibleMode_) {
    case TVisibleMode::vmEverInvisible:
        setEnabled(!disabled_);
        setVisible(false);
        break;
    case TVisibleMode::vmEverVisible:
        setEnabled(!disabled_);
        setVisible(true);
        break;
    case TVisibleMode::vmAuto:
        setEnabled(true);
        setVisible(!disabled_);
        break;
    }
}

// Applies even an unchanged mode, so setting it again brings back a toolbar that the user has
// closed.
void TZdDockToolbar::SetVisibleMode(TVisibleMode mode) {
    visibleMode_ = mode;
    Apply();
}

void TZdDockToolbar::SetDisabled(bool value) {
    if (value == disabled_)
        return;
    disabled_ = value;
    Apply();
}

// ---- layout record ----

void SaveToolbarLayout(QWidget* form, const QString& key) {
    platform::registry::IniKey ini(platform::registry::Root::CurrentUser, key);
    const SystemMetrics& m = SystemMetrics::Current();
    // Stores a rectangle of the client area's size, with the left edge moved in by the frame but
    // the top left at that of the window. With a frame of 3 and a caption of 15, a window of 106
    // by 51 at (100, 50) is written as 103, 50, 203 and 80. An empty rectangle gives four zeros.
    auto writeFloat = [&](const QString& section, const QRect& window) {
        const bool empty = window.isEmpty();
        ini.writeInteger(section, "FloatLeft", empty ? 0 : window.left() + m.frameWidth);
        ini.writeInteger(section, "FloatTop", empty ? 0 : window.top());
        ini.writeInteger(section, "FloatRight", empty ? 0 : window.left() + window.width() - m.frameWidth);
        ini.writeInteger(section, "FloatBottom",
                         empty ? 0
                               : window.top() + window.height() -
                                     (2 * m.frameWidth + m.smallCaptionHeight));
    };
    const auto bars = allToolbars();
    for (const auto& bar : bars) {
        if (!bar || bar->Form() != form)
            continue;
        TDockArea* dock = bar->DockedTo();
        // The record refers to docks by name, so one without a name could not be found again.
        // Toolbars earlier in the list have been written by then.
        if (dock && dock->Name().isEmpty())
            throw EInvalidOperation("DockTo's Name property not set");
        const QString section = bar->Name();
        ini.writeBool(section, "Visible", bar->Visible());
        // Where dragging is off the user cannot move the bar, so its visibility is all that is
        // stored.
        if (dock && !dock->AllowDrag())
            continue;
        ini.writeString(section, "DockedTo", dock ? dock->Name() : QStringLiteral("nil"));
        ini.writeInteger(section, "DockRow", bar->DockRow());
        ini.writeInteger(section, "DockPos", bar->DockPos());
        // A docked bar stores the place where it last floated, a floating one its present place.
        writeFloat(section, dock ? bar->FloatRect() : bar->geometry());
        ini.writeInteger(section, "FloatRightX", bar->FloatRightX());
    }
}

bool SaveToolbarLayoutAtClose(QWidget* form, const QString& key) {
    return RunGuarded([&] { SaveToolbarLayout(form, key); });
}

}  // namespace widgets::docks
