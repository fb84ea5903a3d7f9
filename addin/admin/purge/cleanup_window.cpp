/*
 * Runs the purge from a modal window and hands the result back to the opener. ShowCleanup shows
 * the default instance, toolbar actions arrive as key strings in cToolbar1_ButtonClick, and
 * Execute builds a Purge from the shared state with the data set's documents folder. While the
 * purge runs it calls back into the form to repaint the boxes. CleanupExecuted carries the result
 * from Execute through the button handler to ShowCleanup, which copies it before unloading the
 * form.
 */
#include "addin/admin/purge/cleanup_window.h"

#include "addin/admin/purge/purge.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/window_routines.h"

#include <QAction>
#include <QCheckBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace addin {

frmCleanup::frmCleanup(QWidget* parent) : AddinForm(parent) {
    setProperty("Tag", "CLEANUP");
    setObjectName("frmCleanup");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    layout->addWidget(picToolbar);
    auto* boxes = new QVBoxLayout;
    boxes->setContentsMargins(12, 4, 12, 0);
    for (int index = 0; index < 10; ++index) {
        auto* box = new QCheckBox(this);
        box->setObjectName("Check1");
        // The ten boxes share one object name, so this property is what tells them apart.
        box->setProperty("Index", index);
        box->setTristate(true);
        // The boxes show progress; the user cannot tick them.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        boxes->addWidget(box);
        check_[index] = box;
    }
    layout->addLayout(boxes);
    setMinimumWidth(360);
}

void frmCleanup::Form_Load() {
    SetupForm(this);
    // The constructor creates only the empty picToolbar host, so the toolbar is looked up after
    // SetupForm; without one, nothing is connected.
    if (auto* toolbar = findChild<QToolBar*>(QStringLiteral("Toolbar1"))) {
        connect(toolbar, &QToolBar::actionTriggered, this,
                [this](QAction* action) { guarded([&] { cToolbar1_ButtonClick(action->data().toString()); }); });
    }
}

void frmCleanup::Form_Activate() {
    CleanupExecuted = false;
}

void frmCleanup::CancelKey() {
    leave();
}

void frmCleanup::cToolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("Execute")) {
        // A user who may not change the corporate data set gets the refusal and stays here.
        if (CheckAccessMode(2) == 2) return;
        Execute();
        // A purge that committed nothing leaves the window open, with its buttons enabled again by
        // Execute.
        if (!CleanupExecuted) return;
    }
    leave();
}

void frmCleanup::Execute() {
    if (auto* toolbar = findChild<QToolBar*>(QStringLiteral("Toolbar1"))) {
        const QList<QAction*> buttons = toolbar->actions();
        for (int i = 0; i < 2 && i < buttons.size(); ++i) buttons[i]->setEnabled(false);
    }
    Publieken& state = publieken();
    if (!state.AdoConnection) throw std::runtime_error("The add-in has no database connection");
    const qint32 user = state.CurrentUserId;
    const QString personal = modRegistry().UserDocumentsFolder;
    // User -1 is the corporate data set. For user 7 with personal folder /home/docs the result is
    // /home/docs/7. An empty personal folder must stay empty: joined with the id it would give /7,
    // an absolute path that Purge would accept.
    const QString documents = user == -1           ? modRegistry().CorporateDocumentsFolder
                              : personal.isEmpty() ? QString()
                                                   : personal + "/" + QString::number(user);
    duruduz::purge::Purge purge(*state.AdoConnection, user, documents);
    purge.setMailClient(state.OutlookNamespace);
    purge.setMarks([this](int box, duruduz::purge::Mark mark) {
        using duruduz::purge::Mark;
        check_[box]->setCheckState(mark == Mark::Grey     ? Qt::PartiallyChecked
                                   : mark == Mark::Ticked ? Qt::Checked
                                                          : Qt::Unchecked);
        // The purge runs inside this same call, so the event loop does not get to draw; repaint
        // shows each change at once.
        check_[box]->repaint();
    });
    const duruduz::purge::PurgeOutcome outcome = purge.Execute();
    CleanupExecuted = outcome.executed;
    // A failure text can also come with a committed purge, when only its log could not be written;
    // the "Nothing was deleted" prefix is then left out.
    if (!outcome.failure.isEmpty()) {
        TimedMsgBox(10000, messageTitle(),
                    (outcome.executed ? QString() : QStringLiteral("Nothing was deleted.\r\n")) + outcome.failure);
    }
    if (!outcome.executed) {
        if (auto* toolbar = findChild<QToolBar*>(QStringLiteral("Toolbar1")))
            for (QAction* action : toolbar->actions()) action->setEnabled(true);
    }
}

void frmCleanup::leave() {
    AnimateClose(this);
    Hide();
}

bool ShowCleanup(QWidget* parent) {
    frmCleanup& form = DefaultInstance<frmCleanup>::get();
    if (parent) form.setParent(parent, form.windowFlags());
    form.ShowModal();
    const bool executed = form.CleanupExecuted;
    DefaultInstance<frmCleanup>::unload();
    return executed;
}

}  // namespace addin
