#pragma once
// How the main window holds its toolbars. The window hands over its two toolbars and the
// history combo; an implementation places them (in docks, or plainly in the top area),
// reports when it rebuilds the history toolbar, and saves the layout at closing.

#include <QString>
#include <functional>
#include <memory>

class QBoxLayout;
class QHBoxLayout;
class QPixmap;
class QToolBar;
class QWidget;

namespace readerapp {

// Where the window keeps room for its toolbars: a top area above the page, the row that
// holds the page (room at its start and end) and a bottom area below it.
struct ToolbarPlaces {
    QBoxLayout* top = nullptr;
    QHBoxLayout* pageRow = nullptr;
    QBoxLayout* bottom = nullptr;
};

class ReaderToolbars {
public:
    virtual ~ReaderToolbars() = default;
    // Places the toolbars (and any docks) in the window's places.
    virtual void install(QWidget* window, const ToolbarPlaces& places, QToolBar* fileBar, QToolBar* historyBar) = 0;
    // The docks' background picture.
    virtual void setBackground(const QPixmap& picture) = 0;
    // Saves the layout of every toolbar of the window under the registry key; may throw.
    virtual void saveLayout(QWidget* window, const QString& registryKey) = 0;
    // Called around a rebuild of the history toolbar.
    std::function<void()> OnRecreating;
    std::function<void()> OnRecreated;
};

// Toolbars in a row at the top of the window; nothing to dock, no layout to save.
class PlainToolbars final : public ReaderToolbars {
public:
    void install(QWidget* window, const ToolbarPlaces& places, QToolBar* fileBar, QToolBar* historyBar) override;
    void setBackground(const QPixmap& picture) override;
    void saveLayout(QWidget* window, const QString& registryKey) override;
};

// Toolbars in docks on the window's edges: dragged between them, into new rows or out
// into floating windows; the layout is written at closing.
class DockedToolbars final : public ReaderToolbars {
public:
    DockedToolbars();
    ~DockedToolbars() override;
    void install(QWidget* window, const ToolbarPlaces& places, QToolBar* fileBar, QToolBar* historyBar) override;
    void setBackground(const QPixmap& picture) override;
    // Reports a failure through the application's handler instead of throwing, so the
    // rest of closing (the last file, recent files) still happens.
    void saveLayout(QWidget* window, const QString& registryKey) override;

private:
    struct Docks;
    std::unique_ptr<Docks> docks_;
};

}  // namespace readerapp
