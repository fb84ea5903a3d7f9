#pragma once
// Dockable toolbars: TDockArea is a dock along one edge of a form holding toolbars in
// rows; TDockToolbar lays its buttons out in one line while docked and in wrapped lines
// while floating in a small window of its own; TFloatParent is the hidden window that owns
// a form's floating toolbars; TZdDockToolbar shows or hides itself by a mode and a flag.
// Misuse by code raises EInvalidOperation and changes nothing.

#include "reader/widgets/docks/errors.h"

#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

namespace widgets::docks {

class TDockToolbar;

// Sizes the desktop gives window frames; tests fix them.
struct SystemMetrics {
    int frameWidth = 3;           // sizing frame of a floating toolbar, on every side
    int smallCaptionHeight = 15;  // its caption
    // Floating captions are drawn by the widget style when it draws title bars; off, they
    // are filled with the active-caption colour and the text is shortened with "...".
    bool styleCaption = true;
    static SystemMetrics& Current();
};

enum class TDockPosition { dpTop, dpBottom, dpLeft, dpRight };

enum TBoundLine { blTop = 1, blBottom = 2, blLeft = 4, blRight = 8 };
using TBoundLines = int;

// 0 = floating, 1 = top or bottom dock, 2 = left or right dock.
int DockOrientation(TDockPosition position);

class TDockArea : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool AllowDrag READ AllowDrag WRITE SetAllowDrag)
    Q_PROPERTY(bool BackgroundTransparent READ BackgroundTransparent WRITE SetBackgroundTransparent)
    Q_PROPERTY(int BoundLines READ BoundLines WRITE SetBoundLines)
    Q_PROPERTY(bool FixAlign READ FixAlign WRITE SetFixAlign)
    Q_PROPERTY(bool LimitToOneRow READ LimitToOneRow WRITE SetLimitToOneRow)

public:
    // Raises "TDockArea must be owned by a form" when form is not a window.
    TDockArea(QWidget* form, TDockPosition position = TDockPosition::dpTop);
    ~TDockArea() override;

    bool AllowDrag() const { return allowDrag_; }
    void SetAllowDrag(bool value);
    QImage Background() const { return background_; }
    void SetBackground(const QImage& bitmap);
    bool BackgroundTransparent() const { return backgroundTransparent_; }
    void SetBackgroundTransparent(bool value);
    TBoundLines BoundLines() const { return boundLines_; }
    void SetBoundLines(TBoundLines lines);
    QColor Color() const;
    bool FixAlign() const { return fixAlign_; }
    void SetFixAlign(bool value);
    bool LimitToOneRow() const { return limitToOneRow_; }
    void SetLimitToOneRow(bool value);
    TDockPosition Position() const { return position_; }
    // Raises "Cannot change Position of a TDockArea if it already contains controls".
    void SetPosition(TDockPosition position);
    QString Name() const { return objectName(); }
    // A dock inside a layout gets its thickness as a fixed size and leaves its place to
    // the layout; other docks are placed along their form's edges.
    void SetPlacedByLayout(bool value);
    bool PlacedByLayout() const { return placedByLayout_; }
    // Opened by a right click on the dock, and on its toolbars that have none of their own.
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    // Fired after a toolbar joined (true) or left (false) the dock.
    std::function<void(TDockArea* sender, bool inserting, TDockToolbar* bar)> OnInsertRemoveBar;
    std::function<void()> OnResize;

    int Orientation() const { return DockOrientation(position_); }
    // Moves the dock into another control; refuses a toolbar or a dock
    // ("A TDockArea control cannot be placed inside a TDockToolbar or another TDockArea").
    void SetParentControl(QWidget* parent);
    // Refuses to hide ("Cannot hide a TDockArea").
    void setVisible(bool visible) override;

    // Lays out the rows: sorts the toolbars, closes up empty rows, packs each row and
    // sizes the dock to its rows.
    void ArrangeDock();
    // The row a coordinate across the dock (client coordinates) asks for; insertRow is
    // set when a new row must be made before the answer.
    int RowAtPosition(int across, bool& insertRow) const;
    // Moves every toolbar of row and the rows after it one row further out.
    void InsertRowBefore(int row);
    // The visible toolbars docked here, in arrangement order.
    QList<TDockToolbar*> Toolbars() const;
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Largest child height and width of a row (each at least 8).
    QSize RowChildSize(int row) const;
    // The area inside the bound lines.
    QRect ClientRect() const { return contentsRect(); }
    // The dock's background as painted at a point of the form: tiles start at the form's
    // client origin.
    const QImage& PaintedBackground();

    void LockArrangement() { ++arrangeLock_; }
    void UnlockArrangement() { --arrangeLock_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TDockToolbar;
    void AddBar(TDockToolbar* bar);
    void RemoveBar(TDockToolbar* bar);
    void UpdateMargins();

    struct RowSize {
        int height = 8, width = 8;
    };

    bool allowDrag_ = true;
    QImage background_;
    QImage transparentBackground_;
    bool backgroundTransparent_ = false;
    TBoundLines boundLines_ = 0;
    bool fixAlign_ = false;
    bool limitToOneRow_ = false;
    TDockPosition position_ = TDockPosition::dpTop;
    QList<QPointer<TDockToolbar>> bars_;
    std::vector<RowSize> rows_;
    int arrangeLock_ = 0;
    bool placedByLayout_ = false;
    bool moving_ = false;
    QPointer<QMenu> popupMenu_;
};

// A form's docks and toolbars, in the order they were made.
QList<TDockArea*> DocksOf(QWidget* form);
QList<TDockToolbar*> ToolbarsOf(QWidget* form);

// Places a form's docks along its edges the way aligned controls are placed (top docks,
// bottom docks, left docks, right docks) and answers the rectangle left in the middle.
QRect AlignDocks(QWidget* form);

// The hidden window that owns the floating toolbars of one form.
class TFloatParent : public QWidget {
    Q_OBJECT
public:
    explicit TFloatParent(QWidget* form);
};

class TDockToolbar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool CanDockLeftRight READ CanDockLeftRight WRITE SetCanDockLeftRight)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool CloseButton READ CloseButton WRITE SetCloseButton)
    Q_PROPERTY(int DockRow READ DockRow WRITE SetDockRow)
    Q_PROPERTY(int DockPos READ DockPos WRITE SetDockPos)

public:
    // Raises "TDockToolbar must be owned by a form" when form is not a window. A new
    // toolbar floats (hidden) until it is docked.
    explicit TDockToolbar(QWidget* form);
    ~TDockToolbar() override;

    bool CanDockLeftRight() const { return canDockLeftRight_; }
    void SetCanDockLeftRight(bool value) { canDockLeftRight_ = value; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QColor Color() const;
    bool CloseButton() const { return closeButton_; }
    void SetCloseButton(bool value);
    TDockArea* DefaultDock() const { return defaultDock_; }
    void SetDefaultDock(TDockArea* dock) { defaultDock_ = dock; }
    TDockArea* DockedTo() const { return dockedTo_; }
    void SetDockedTo(TDockArea* dock);
    int DockRow() const { return dockRow_; }
    void SetDockRow(int row);
    int DockPos() const { return dockPos_; }
    void SetDockPos(int pos);
    QString Name() const { return objectName(); }
    // Opened by a right click on the toolbar or its buttons; none: the dock's.
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    QWidget* Form() const { return form_; }
    TFloatParent* FloatParent() const { return floatParent_; }

    std::function<void()> OnClose;
    std::function<void()> OnRecreating;
    std::function<void()> OnRecreated;
    std::function<void()> OnDockChanging;
    std::function<void()> OnDockChanged;

    // Moves the toolbar into another control: a dock docks it, its form (or its float
    // parent) floats it; anything else raises
    // "TDockToolbar can only be placed on a TDockArea or directly on the form".
    void SetParentControl(QWidget* parent);
    // Whether the toolbar is meant to be shown (also while its floating window is kept
    // hidden because the program is in the background).
    bool Visible() const { return !isHidden() || hiddenForState_; }
    void setVisible(bool visible) override;

    // 0 floating, 1 top/bottom, 2 left/right.
    int Orientation() const { return dockedTo_ ? dockedTo_->Orientation() : 0; }
    // Lays the children out for a dock (none = floating) and answers the client size.
    // apply moves the children; resize sets the toolbar's own size. wrapWidth limits a
    // floating toolbar's lines (0 = one line).
    QSize LayoutToolbar(bool apply, bool resize, int wrapWidth, TDockArea* target);
    // Lays the toolbar out where it is.
    void Relayout();
    // Children shown only in left/right docks (first) or only elsewhere (second).
    void AddSlavePair(QWidget* leftRightOnly, QWidget* otherwiseOnly);

    QRect FloatRect() const { return floatRect_; }
    void SetFloatRect(const QRect& rect) { floatRect_ = rect; }
    int FloatRightX() const { return floatRightX_; }
    void SetFloatRightX(int width) { floatRightX_ = width; }
    // The client area's offset inside the widget (the frame and caption while floating).
    QPoint ClientOrigin() const;
    // The floating window's size for a client size.
    static QSize FloatingFrameSize(QSize client);
    bool HasGrip() const;
    // Largest visible child height and width (each at least 8) of the last layout.
    QSize CachedChildSize() const { return {cachedW_, cachedH_}; }

    // Parts of the floating window under a point (widget coordinates).
    enum class HitArea { Client, Close, Top, Bottom, Left, Right };
    HitArea HitTest(QPoint point) const;
    QRect CaptionRect() const;
    QRect CloseButtonRect() const;
    // Moves a floating toolbar that lies off the desktop back onto it.
    void KeepOnScreen();
    // Tops of floating lines that follow a separator, and whether that separator was blank.
    struct LineSeparator {
        qint16 top;
        bool blank;
    };
    const std::vector<LineSeparator>& LineSeparators() const { return lineSeparators_; }

    // Shows or hides the floating toolbars of a form as the program's activity and the
    // form's state ask: shown only while the program is active and the form is visible and
    // not minimised.
    static void UpdateFloatingVisibility(QWidget* form);
    // Whether the program counts as active; replaceable so tests can play activation.
    static void SetApplicationActiveQuery(std::function<bool()> query);

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TDockArea;
    friend class ToolbarDrag;
    friend class ToolbarSizing;
    void PaintFloatingFrame(QPainter& painter);
    void PaintGrip(QPainter& painter);
    bool ChildVisibleFor(QWidget* child, int orientation) const;
    void Reparent(TDockArea* dock);
    void ShowFloatingHidden(bool hide);
    void ScheduleRelayout();
    void ArrangeOwnDock();

    QWidget* form_ = nullptr;
    TFloatParent* floatParent_ = nullptr;
    bool canDockLeftRight_ = true;
    QString caption_;
    bool closeButton_ = true;
    QPointer<TDockArea> defaultDock_;
    QPointer<TDockArea> dockedTo_;
    int dockRow_ = 0;
    int dockPos_ = -1;
    QList<QPointer<QWidget>> order_;
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> slaves_;
    std::vector<LineSeparator> lineSeparators_;
    int cachedH_ = 8, cachedW_ = 8;
    QRect floatRect_;
    int floatRightX_ = 0;
    bool hiddenForState_ = false;
    bool closePressed_ = false;
    bool closeDown_ = false;
    int layoutLock_ = 0;
    int sizeLock_ = 0;
    bool destroying_ = false;
    bool relayoutPending_ = false;
    QPointer<QMenu> popupMenu_;
};

enum class TVisibleMode { vmEverInvisible, vmEverVisible, vmAuto };

class TZdDockToolbar : public TDockToolbar {
    Q_OBJECT
public:
    explicit TZdDockToolbar(QWidget* form);
    TVisibleMode VisibleMode() const { return visibleMode_; }
    void SetVisibleMode(TVisibleMode mode);
    bool Disabled() const { return disabled_; }
    void SetDisabled(bool value);

private:
    void Apply();
    TVisibleMode visibleMode_ = TVisibleMode::vmAuto;
    bool disabled_ = false;
};

// Writes the layout of every toolbar of the form under a current-user registry INI key,
// one section per toolbar, in the order the toolbars were made. A docked toolbar whose
// dock has no name stops the save with "DockTo's Name property not set"; sections written
// before it stay written.
void SaveToolbarLayout(QWidget* form, const QString& key);
// The same for a window that is closing: a failure goes to the application's exception
// handler instead of ending the program, and the window still closes. Answers whether
// every toolbar was written.
bool SaveToolbarLayoutAtClose(QWidget* form, const QString& key);
// The key the reader's main window saves its toolbars under.
inline const char* const kToolbarLayoutKey = "Software\\OW\\Vexo3.0rd\\toolbar";

// A caption shortened with "..." (one character fewer at a time) until it fits the width
// or is shorter than 5 characters.
QString ShortenCaption(const QString& caption, const QFontMetrics& metrics, int width);

}  // namespace widgets::docks
