/*
 * Builds dock toolbars out of plain tool bars. Both install functions fill docks_ first and then
 * call makeToolbars, which takes the top dock from that array, mirrors each source bar's actions
 * into a new toolbar and docks it. From then on clicks go from button to action, and the action's
 * changed signal brings its state back to the button through follow. The buttons of both toolbars
 * share the map buttons_, which ButtonFor reads.
 */
#include "reader/widgets/docks/reader_docks.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QToolBar>
#include <QWidgetAction>

namespace widgets::docks {

namespace {

// An action's icon as a glyph: 16 x 16 with its own alpha.
QImage glyphFromIcon(const QIcon& icon) {
    // The null image tells the caller to make a caption button instead.
    if (icon.isNull())
        return {};
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Copies the action's state to its button, once at creation and again at each change.
// SetAllowAllUp comes before SetDown because a button that is down refuses to go up without it.
void follow(QAction* action, TDockToolbarButton* button) {
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
    button->setToolTip(action->toolTip());
    if (action->isCheckable()) {
        button->SetAllowAllUp(true);
        button->SetDown(action->isChecked());
    }
}

}  // namespace

void MirrorToolbarActions(QToolBar* source, TDockToolbar* target,
                          QHash<QAction*, TDockToolbarButton*>* buttons) {
    int group = 1;
    for (QAction* action : source->actions()) {
        if (action->isSeparator()) {
            new TDockToolbarSep(target);
            continue;
        }
        if (qobject_cast<QWidgetAction*>(action)) {
            // A widget of its own (the history combo) moves over as it is.
            if (QWidget* widget = source->widgetForAction(action)) {
                // It takes the size it asks for (within its limits), not the one a
                // hidden tool bar gave it.
                widget->resize(widget->sizeHint());
                // Qt hides a widget when its parent changes, so it has to be shown again.
                widget->setParent(target);
                widget->show();
            }
            continue;
        }
        auto* button = new TDockToolbarButton(target);
        button->setObjectName(action->objectName());
        const QImage glyph = glyphFromIcon(action->icon());
        if (!glyph.isNull()) {
            button->SetGlyph(glyph);
            button->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
        } else {
            button->SetCaption(action->text());
            button->resize(button->fontMetrics().horizontalAdvance(action->text()) + 12, 22);
        }
        // Each checkable button gets a group number of its own, so pressing one never raises
        // another. This must precede follow, since a button in group 0 cannot go down.
        if (action->isCheckable())
            button->SetGroupIndex(group++);
        follow(action, button);
        button->OnClick = [action] { action->trigger(); };
        // The button is the connection's context object, so the connection ends when the button is
        // destroyed.
        QObject::connect(action, &QAction::changed, button, [action, button] { follow(action, button); });
        if (buttons)
            buttons->insert(action, button);
    }
    source->hide();
}

void ReaderDocks::install(QWidget* window, const DockPlaces& places, QToolBar* fileBar, QToolBar* historyBar) {
    const std::pair<TDockPosition, const char*> docks[] = {{TDockPosition::dpTop, "TopDock"},
                                                           {TDockPosition::dpBottom, "BottomDock"},
                                                           {TDockPosition::dpLeft, "LeftDock"},
                                                           {TDockPosition::dpRight, "RightDock"}};
    for (const auto& [position, name] : docks) {
        auto* dock = new TDockArea(window, position);
        dock->setObjectName(name);
        docks_[static_cast<int>(position)] = dock;
    }
    // Index 0 is taken as the top dock, so dpTop must keep the value 0.
    TDockArea* top = docks_[0];
    top->SetBoundLines(blTop);
    const auto place = [](TDockArea* dock, auto add) {
        dock->SetPlacedByLayout(true);
        add(dock);
    };
    if (places.top)
        place(top, [&](TDockArea* dock) { places.top->addWidget(dock); });
    if (places.bottom)
        place(Dock(TDockPosition::dpBottom), [&](TDockArea* dock) { places.bottom->addWidget(dock); });
    // The left dock goes in at index 0 and the right one at the end, so they enclose whatever the
    // row already holds.
    if (places.pageRow) {
        place(Dock(TDockPosition::dpLeft), [&](TDockArea* dock) { places.pageRow->insertWidget(0, dock); });
        place(Dock(TDockPosition::dpRight), [&](TDockArea* dock) { places.pageRow->addWidget(dock); });
    }
    makeToolbars(window, fileBar, historyBar);
}

// The other three entries of docks_ stay null, so Dock returns null for those positions.
void ReaderDocks::installTopDock(QWidget* window, QBoxLayout* top, QToolBar* fileBar, QToolBar* historyBar) {
    auto* dock = new TDockArea(window, TDockPosition::dpTop);
    dock->setObjectName(QStringLiteral("TopDock"));
    docks_[static_cast<int>(TDockPosition::dpTop)] = dock;
    dock->SetBoundLines(blTop);
    dock->SetPlacedByLayout(true);
    top->addWidget(dock);
    makeToolbars(window, fileBar, historyBar);
}

void ReaderDocks::makeToolbars(QWidget* window, QToolBar* fileBar, QToolBar* historyBar) {
    TDockArea* top = docks_[static_cast<int>(TDockPosition::dpTop)];
    auto makeBar = [&](QToolBar* source, int pos) {
        auto* bar = new TZdDockToolbar(window);
        bar->setObjectName(source->objectName());
        bar->SetCaption(source->windowTitle());
        bar->SetDefaultDock(top);
        MirrorToolbarActions(source, bar, &buttons_);
        // The buttons are already in place and the position is set before docking, so the dock
        // lays out a finished toolbar.
        bar->SetDockPos(pos);
        bar->SetDockedTo(top);
        bar->show();
        return bar;
    };
    file_ = makeBar(fileBar, 0);
    // The history toolbar starts where the file toolbar ends: a file toolbar 151 pixels wide puts
    // it at 151. The file toolbar must therefore be made first.
    history_ = makeBar(historyBar, file_->width());
    // The outer callback is looked up when the event happens, so it may be assigned after the
    // install. The captured this means the object must stay at its address while the toolbar can
    // call back.
    history_->OnRecreating = [this] {
        if (OnRecreating)
            OnRecreating();
    };
    history_->OnRecreated = [this] {
        if (OnRecreated)
            OnRecreated();
    };
}

void ReaderDocks::setBackground(const QPixmap& picture) {
    // Entries are null for docks that were not made, as after installTopDock.
    for (TDockArea* dock : docks_)
        if (dock)
            dock->SetBackground(picture.toImage());
}

void ReaderDocks::saveLayout(QWidget* window, const QString& registryKey) {
    SaveToolbarLayout(window, registryKey);
}

bool ReaderDocks::saveLayoutAtClose(QWidget* window, const QString& registryKey) {
    return SaveToolbarLayoutAtClose(window, registryKey);
}

TDockArea* ReaderDocks::Dock(TDockPosition position) const {
    return docks_[static_cast<int>(position)];
}

}  // namespace widgets::docks
