/*
 * Two ways to hold the main window's toolbars behind one interface. The plain one puts both bars
 * in a single row of the top area and ignores backgrounds and layout saving. The docked one passes
 * each call on to a docks object that it owns, and relays that object's rebuild notices to its own
 * callbacks.
 */
#include "reader/app/reader_toolbars.h"

#include "reader/widgets/docks/reader_docks.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QToolBar>

namespace readerapp {

void PlainToolbars::install(QWidget*, const ToolbarPlaces& places, QToolBar* fileBar, QToolBar* historyBar) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(fileBar);
    row->addWidget(historyBar, 1);
    places.top->addLayout(row);
}

void PlainToolbars::setBackground(const QPixmap&) {}

void PlainToolbars::saveLayout(QWidget*, const QString&) {}

struct DockedToolbars::Docks {
    widgets::docks::ReaderDocks docks;
};

DockedToolbars::DockedToolbars() : docks_(std::make_unique<Docks>()) {}

// Defaulted here because the unique_ptr can only delete `Docks` where that type is complete.
DockedToolbars::~DockedToolbars() = default;

void DockedToolbars::install(QWidget* window, const ToolbarPlaces& places, QToolBar* fileBar,
                             QToolBar* historyBar) {
    // The callback is looked up when the notice arrives, so it may be set or replaced after
    // install; the test matters because calling an empty std::function throws.
    docks_->docks.OnRecreating = [this] {
        if (OnRecreating) {
            OnRecreating();
        }
    };
    docks_->docks.OnRecreated = [this] {
        if (OnRecreated) {
            OnRecreated();
        }
    };
    docks_->docks.install(window, {places.top, places.pageRow, places.bottom}, fileBar, historyBar);
}

void DockedToolbars::setBackground(const QPixmap& picture) {
    docks_->docks.setBackground(picture);
}

void DockedToolbars::saveLayout(QWidget* window, const QString& registryKey) {
    docks_->docks.saveLayoutAtClose(window, registryKey);
}

}  // namespace readerapp
