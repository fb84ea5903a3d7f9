#pragma once
// The reader's main window toolbars in docks: four docks around the window, the file and
// history toolbars in the top dock, their buttons mirroring the actions the window made
// for a plain toolbar (glyph from the icon, "Show frames" down while checked, the history
// combo moved over as it is). The method names match the main window's toolbar seam, so
// an implementation of it forwards to this class.

#include "reader/widgets/docks/dock.h"
#include "reader/widgets/docks/toolbar_button.h"

#include <QHash>
#include <QPixmap>
#include <functional>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QToolBar;

namespace widgets::docks {

// Puts flat buttons for a tool bar's actions (separators as separators, embedded widgets
// moved over) on a dock toolbar and keeps them following their actions.
void MirrorToolbarActions(QToolBar* source, TDockToolbar* target,
                          QHash<QAction*, TDockToolbarButton*>* buttons = nullptr);

// The window's layouts that take the docks: the top dock at the end of `top`, the left
// and right docks at the start and end of `pageRow` (the row holding the page), the
// bottom dock at the end of `bottom`.
struct DockPlaces {
    QBoxLayout* top = nullptr;
    QHBoxLayout* pageRow = nullptr;
    QBoxLayout* bottom = nullptr;
};

class ReaderDocks {
public:
    // Makes "TopDock", "BottomDock", "LeftDock" and "RightDock" in their places (a dock
    // without a place is placed along the window's edge); the file and history toolbars
    // go into the top dock's first row.
    void install(QWidget* window, const DockPlaces& places, QToolBar* fileBar, QToolBar* historyBar);
    // Only "TopDock", at the end of `top`, with the two toolbars in its first row (a
    // window whose toolbars stay at its top edge).
    void installTopDock(QWidget* window, QBoxLayout* top, QToolBar* fileBar, QToolBar* historyBar);
    // The picture tiled behind the docks.
    void setBackground(const QPixmap& picture);
    // Writes the toolbar layout; raises when a dock has no name.
    void saveLayout(QWidget* window, const QString& registryKey);
    // The same while the window closes or is destroyed: a failure is reported through
    // the application's exception handler and never leaves the caller.
    bool saveLayoutAtClose(QWidget* window, const QString& registryKey);
    // Around every move of the history toolbar to another window (docking, floating).
    std::function<void()> OnRecreating;
    std::function<void()> OnRecreated;

    TDockArea* Dock(TDockPosition position) const;
    TZdDockToolbar* FileToolbar() const { return file_; }
    TZdDockToolbar* HistoryToolbar() const { return history_; }
    TDockToolbarButton* ButtonFor(QAction* action) const { return buttons_.value(action); }

private:
    void makeToolbars(QWidget* window, QToolBar* fileBar, QToolBar* historyBar);

    TDockArea* docks_[4] = {};
    TZdDockToolbar* file_ = nullptr;
    TZdDockToolbar* history_ = nullptr;
    QHash<QAction*, TDockToolbarButton*> buttons_;
};

}  // namespace widgets::docks
