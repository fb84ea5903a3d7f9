#pragma once
// What the main window and the secondary windows share: the history of pages visited (a
// combo of book links "vexo://" + file + "|" + page, with Previous and Next stepping
// through it), their named commands, and hints shown in the status bar.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QEvent;
class QMenu;
class QStatusBar;
class QToolBar;
class QWidget;

namespace readerapp {

// A command named `name` owned by `owner`, added to `menu` when one is given.
QAction* NewNamedAction(QObject* owner, QMenu* menu, const QString& name, const QString& text);

// A hint event shows its text in the status bar (an empty one brings the panels back);
// true when `event` was a hint and there is a status bar.
bool ShowHintInStatusBar(QEvent* event, QStatusBar* statusBar);

// Belongs to its toolbar, so that it lasts as long as the window's widgets do.
class PageHistory final : public QObject {
public:
    // The combo goes into `bar`; `follow` shows the page of a history item.
    PageHistory(QToolBar* bar, std::function<void(const QString&)> follow);

    QComboBox* Combo() const { return combo_; }
    // The commands enabled when there is a page before or after the selected one.
    void AddStepCommands(QAction* previous, QAction* next);
    // True while the window itself changes the selection or a page.
    bool Locked() const { return locked_; }
    void SetLocked(bool locked) { locked_ = locked; }
    // A page was shown: recorded after the selected item unless the window moves through
    // its own history, the frame set shows its temporary view, or it is the selected item.
    void PageShown(const QString& book, int page, bool temporaryView);
    // Shows the page of item `index` and selects it.
    void GoTo(int index);
    void Previous() { GoTo(currentIndex() - 1); }
    void Next() { GoTo(currentIndex() + 1); }

private:
    int currentIndex() const;
    void updateCommands(int index);

    QComboBox* combo_;
    std::function<void(const QString&)> follow_;
    QList<QAction*> previous_;
    QList<QAction*> next_;
    bool recording_ = true;
    bool locked_ = false;
};

}  // namespace readerapp
