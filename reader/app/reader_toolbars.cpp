#include "reader/app/reader_toolbars.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QToolBar>

namespace readerapp {

void PlainToolbars::install(QWidget* window, QBoxLayout* topArea, QToolBar* fileBar, QToolBar* historyBar) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(fileBar);
    row->addWidget(historyBar, 1);
    topArea->addLayout(row);
}

void PlainToolbars::setBackground(const QPixmap&) {}

void PlainToolbars::saveLayout(QWidget*, const QString&) {}

}  // namespace readerapp
