#pragma once
// `TFseparato`, a second viewer window that a book's action links open beside the main
// window: a plain new window, a named one that later actions reuse or close, or a
// borderless pop-up placed beside the text box that was clicked. It shows pages through
// its own frame set `Preview`, on the main window's document set or, for another book, on
// its own set `AEHset1`. `SecondaryWindows` keeps the open ones for the main window, which
// frees a window when its closing notice (a queued call carrying the window's id) comes.

#include "reader/app/link_dispatch.h"

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QMenuBar;
class QStatusBar;
class QToolBar;

namespace engine {
class TAEHoggetto;
class TAEHset;
}  // namespace engine
namespace render::frames {
class TInsiemeCornici;
}
namespace widgets::docks {
class ReaderDocks;
}

namespace readerapp {

class FrameSetBookView;
class PageHistory;

// The stored window layout of an action link: 22 bytes, little-endian.
class WindowLayoutRecord {
public:
    static constexpr int kSize = 22;
    static constexpr qint16 kKeep = -20000;  // left or width: keep the current one
    // All zero.
    WindowLayoutRecord() : bytes_(kSize, '\0') {}
    // None when the stream is shorter than the record.
    static std::optional<WindowLayoutRecord> FromStream(const QByteArray& stream);

    qint16 Left() const { return int16At(0); }
    qint16 Top() const { return int16At(2); }
    qint16 Width() const { return int16At(4); }
    qint16 Height() const { return int16At(6); }
    bool Maximised() const { return bytes_[15] != 0; }
    bool HistoryToolbar() const { return bytes_[16] != 0; }
    bool Menu() const { return bytes_[17] != 0; }
    bool Resizable() const { return bytes_[18] != 0; }
    bool StatusBar() const { return bytes_[20] != 0; }
    bool MainToolbar() const { return bytes_[21] != 0; }

private:
    qint16 int16At(int at) const {
        return static_cast<qint16>(static_cast<quint8>(bytes_[at]) | (static_cast<quint8>(bytes_[at + 1]) << 8));
    }
    QByteArray bytes_;
};

// Where a pop-up of `window` size goes beside a box whose top left corner is at
// `boxTopLeft` on a screen of `screen` size: a little left of the box and at its top,
// moved left to fit the screen's width, above the box when it would pass the bottom, and
// no taller than the screen.
QRect PlaceBesideBox(QPoint boxTopLeft, QSize window, QSize screen);

// What a secondary window needs of the main window.
class SecondaryHost {
public:
    virtual ~SecondaryHost() = default;
    virtual engine::TAEHset& MainSet() = 0;
    virtual QSize MainSize() const = 0;
    virtual Shell& LinkShell() = 0;
    // The main window's own link dispatch (a pop-up's links, program links, embedded files).
    virtual void MainDoLink(const LinkEvent& event) = 0;
    // A link raised in a secondary window that opens or closes secondary windows, or shows
    // in a named frame; `boxOnScreen` is the clicked box.
    virtual void WindowAction(const LinkAction& action, const LinkEvent& event, const QRect& boxOnScreen) = 0;
    virtual void KeywordSearch() = 0;
    virtual void PrinterSettings() = 0;
    virtual void MarginSettings() = 0;
    virtual void ShowAbout() = 0;
    // The closing notice; runs from the event loop, after the window's own close.
    virtual void WindowClosed(quint64 windowId) = 0;
};

class TFseparato final : public QWidget {
    Q_OBJECT
public:
    enum Mode { FullWindow = 0, NamedWindow = 1, Popup = 2, InFrame = 3 };

    TFseparato(SecondaryHost& host, quint64 id, QWidget* parent = nullptr);
    ~TFseparato() override;

    quint64 Id() const { return id_; }
    QString WindowName() const { return windowName_; }
    int ShowMode() const { return showMode_; }
    bool Closing() const { return closing_; }
    render::frames::TInsiemeCornici& Preview();
    engine::TAEHset& AEHset1() { return *ownSet_; }
    // The book the frame set shows, empty for none.
    QString ShownBook() const;
    int MainPage() const;

    // Sets the name and applies the layout; a stream shorter than the record counts as none.
    void SetWindowLayout(const std::optional<QByteArray>& stream, const QString& name);
    // This window (a named or pop-up one whose name is `name`) or the frame so named in its
    // frame set; none.
    QWidget* FindFrame(const QString& name);
    // Shows `target` (a page, or a link target text) as `mode` asks: with no frame (or this
    // window as the frame) in the whole window, else in that frame of the frame set.
    // `frameDisplay` 0 turns the frames of pages off, 1 on, others leave them.
    bool ShowTarget(QWidget* frame, engine::TAEHoggetto* target, int anchor, int mode, int frameDisplay);
    // Positions a pop-up beside a box at that place on the screen.
    void PlaceBeside(const QRect& boxOnScreen);
    // Called before and after the main document set loads another book.
    void RememberBook();
    void RestoreBook();
    // Hides the toolbar panel (a named window opened by name).
    void HideToolbarPanel();

    // For tests and the main window.
    // The dockable toolbars in the panel's dock.
    QWidget* MainToolbar() const { return fileBar_; }
    QWidget* HistoryToolbar() const { return historyBar_; }
    QWidget* ToolbarPanel() const { return panel_; }
    QStatusBar* StatusBar() const { return statusBar_; }
    QMenuBar* Menu() const { return menuBar_; }
    QComboBox* HistoryCombo() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    QAction* NewAction(QMenu* menu, const QString& name, const QString& text);
    bool ShowBook(const QString& path);
    void FollowBookLink(const QString& link);
    void PreviewDoLink(const LinkEvent& event);
    void CarryOut(const LinkAction& action, const LinkEvent& event);
    void PageChanged();
    void BringToFront();
    void SetFlags(Qt::WindowFlags flags);
    // Resizable with a maximise button, or fixed at `size` without one.
    void ApplyResizable(QSize size);
    void CloseLater();
    QRect BoxOnScreen(quint64 boxId) const;

    SecondaryHost& host_;
    quint64 id_;
    // Declared before the view so that the view leaves it before it goes.
    std::unique_ptr<engine::TAEHset> ownSet_;
    std::unique_ptr<FrameSetBookView> view_;
    QString windowName_;
    WindowLayoutRecord layout_;
    int showMode_ = FullWindow;
    bool resizable_ = true;
    bool closing_ = false;
    bool closeQueued_ = false;
    QString rememberedBook_;
    int rememberedPage_ = -1;

    QMenuBar* menuBar_ = nullptr;
    QWidget* panel_ = nullptr;
    std::unique_ptr<widgets::docks::ReaderDocks> docks_;
    QWidget* fileBar_ = nullptr;  // the dock's toolbars
    QWidget* historyBar_ = nullptr;
    PageHistory* history_ = nullptr;  // belongs to the history toolbar
    QStatusBar* statusBar_ = nullptr;
    QAction* previousAction_ = nullptr;
    QAction* nextAction_ = nullptr;
};

// The open secondary windows of the main window.
class SecondaryWindows {
public:
    explicit SecondaryWindows(SecondaryHost& host, QWidget* owner) : host_(host), owner_(owner) {}
    // Frees every window at once.
    ~SecondaryWindows();

    TFseparato* Create();
    // The first open window whose name equals `name` ignoring case; "<<<new" and "<<<pop"
    // name none.
    TFseparato* FindByName(const QString& name) const;
    // A window of this name or holding a frame so named, with that frame (or the window).
    std::pair<TFseparato*, QWidget*> FindFrame(const QString& name) const;
    // Carries out an action that opens or closes secondary windows.
    void CarryOut(const LinkAction& action, const LinkEvent& event, const QRect& boxOnScreen);
    // The closing notice of the window with this id: it is freed.
    void Closed(quint64 windowId);
    void RememberBooks();
    void RestoreBooks();
    // The open windows, oldest first.
    std::vector<TFseparato*> Windows() const;

private:
    SecondaryHost& host_;
    QWidget* owner_;
    quint64 nextId_ = 1;
    std::map<quint64, QPointer<TFseparato>> windows_;
};

}  // namespace readerapp
