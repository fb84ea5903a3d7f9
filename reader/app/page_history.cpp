/*
 * Keeps visited pages as text links in a combo box whose selected row is the current position. A
 * page reached by ordinary navigation is inserted after that row; choosing a row, pressing Enter
 * or stepping goes through GoTo, which hands the link to the follow callback. Two flags keep these
 * paths apart: recording_ stops a replayed page from being added again, and locked_ makes the
 * combo's handlers ignore input.
 */
#include "reader/app/page_history.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

namespace readerapp {

QAction* NewNamedAction(QObject* owner, QMenu* menu, const QString& name, const QString& text) {
    auto* action = new QAction(text, owner);
    action->setObjectName(name);
    if (menu) menu->addAction(action);
    return action;
}

bool ShowHintInStatusBar(QEvent* event, QStatusBar* statusBar) {
    if (event->type() != QEvent::StatusTip || !statusBar) return false;
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (tip.isEmpty())
        statusBar->clearMessage();
    else
        statusBar->showMessage(tip);
    return true;
}

PageHistory::PageHistory(QToolBar* bar, std::function<void(const QString&)> follow)
    : QObject(bar), combo_(new QComboBox(bar)), follow_(std::move(follow)) {
    combo_->setObjectName(QStringLiteral("HistoryCombo"));
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setToolTip(QObject::tr("URL"));
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(30);
    // As high as the toolbar's buttons less one, so the toolbar stays 26 pixels high.
    combo_->setFixedHeight(21);
    bar->addWidget(combo_);
    // Enter in the combo goes to the selected page and goes no further.
    QObject::connect(combo_->lineEdit(), &QLineEdit::returnPressed, combo_, [this] {
        if (!locked_) GoTo(combo_->currentIndex());
    });
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
        if (!locked_) GoTo(index);
    });
}

void PageHistory::AddStepCommands(QAction* previous, QAction* next) {
    previous_.append(previous);
    next_.append(next);
    previous->setEnabled(false);
    next->setEnabled(false);
}

int PageHistory::currentIndex() const {
    return combo_->currentIndex();
}

void PageHistory::PageShown(const QString& book, int page, bool temporaryView) {
    if (page < 0) return;
    const QString text = QStringLiteral("vexo://") + book + u'|' + QString::number(page);
    const int current = combo_->currentIndex();
    if (!recording_ || temporaryView || (current >= 0 && combo_->itemText(current) == text)) return;
    const bool wasLocked = locked_;
    locked_ = true;
    // Later rows are kept: with A, B, C and B selected, a new page D gives A, B, D, C, and Next
    // from D leads to C.
    combo_->insertItem(current + 1, text);
    combo_->setCurrentIndex(current + 1);
    locked_ = wasLocked;
    updateCommands(current + 1);
}

void PageHistory::GoTo(int index) {
    if (index < 0 || index >= combo_->count()) return;
    // If following the link reports its page through PageShown, this flag keeps that page from
    // becoming a new row. Recording resumes once the selection has moved.
    recording_ = false;
    follow_(combo_->itemText(index));
    locked_ = true;
    combo_->setCurrentIndex(index);
    locked_ = false;
    updateCommands(index);
    recording_ = true;
}

void PageHistory::updateCommands(int index) {
    for (QAction* previous : previous_) previous->setEnabled(index > 0);
    // With three rows, index 0 enables just Next, index 1 both and index 2 just Previous.
    for (QAction* next : next_) next->setEnabled(index < combo_->count() - 1);
}

}  // namespace readerapp
