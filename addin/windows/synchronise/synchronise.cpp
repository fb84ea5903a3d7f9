/*
 * Runs one job, picked by SynchroniseMode, when the window is activated, and unloads the window
 * once the job has ended or failed. Form_Activate starts the animation, lets pending events
 * through and calls run() inside guarded(). The backups and the busy flag are reached through one
 * process-wide set of hooks, so setMaintenanceHooks must come before the activation that needs
 * them.
 */
#include "addin/windows/synchronise/synchronise.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/office/mailsync/mail_sync.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMovie>

namespace addin {

namespace {

constexpr int kSynchronising = 106;
constexpr int kBackup = 359;
constexpr int kOutlookContacts = 406;

MaintenanceHooks& hooks() {
    static MaintenanceHooks h;
    return h;
}

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

void setBusy(bool busy) {
    if (hooks().setBusy) hooks().setBusy(busy);
}

}  // namespace

void setMaintenanceHooks(MaintenanceHooks h) {
    hooks() = std::move(h);
}

frmSynchronise::frmSynchronise(QWidget* parent)
    : AddinForm(parent), myAni(new QLabel(this)), lbl_status(new QLabel(this)) {
    setObjectName("frmSynchronise");
    myAni->setObjectName("myAni");
    lbl_status->setObjectName("lbl_status");
    myAni->setGeometry(8, 8, 272, 48);
    lbl_status->setGeometry(8, 64, 272, 20);
    setFixedSize(288, 92);
}

void frmSynchronise::run() {
    if (SynchroniseMode == QLatin1String("Import Contacts")) {
        lbl_status->setText(LoadResString(kSynchronising));
        // Lets the label paint now, because the synchronisation holds this thread until it
        // returns.
        QCoreApplication::processEvents();
        duruduz::SynchroniseOutlookContacts(false);
        // Reached only when the synchronisation returns normally; an exception leaves run() first
        // and the flag stays as it was.
        setBusy(false);
    } else if (SynchroniseMode == QLatin1String("Import Contacts_Start")) {
        lbl_status->setText(LoadResString(kSynchronising));
        QCoreApplication::processEvents();
        duruduz::SynchroniseOutlookContacts(true);
    } else if (SynchroniseMode == QLatin1String("CopySomeFiles")) {
        call(hooks().backupTemplates);
        call(hooks().backupDocuments);
        lbl_status->setText(LoadResString(kBackup) + ' ' + LoadResString(kOutlookContacts));
        QCoreApplication::processEvents();
        // User -1 skips only this backup; the flag is still cleared below.
        if (publieken().CurrentUserId != -1) call(hooks().backupOutlookContacts);
        setBusy(false);
    }
}

void frmSynchronise::Form_Activate() {
    // The animation: the letter flying into the mailbox that the splash window shows too.
    if (!myAni->movie()) {
        auto* animation = new QMovie(libraryFolder() + "/BriefNaarPostbus.gif", QByteArray(), myAni);
        if (animation->isValid()) {
            myAni->setMovie(animation);
            animation->start();
        } else {
            // A picture that cannot be read leaves the label empty, and the job still runs.
            delete animation;
        }
    }
    QCoreApplication::processEvents();
    guarded([this] { run(); });
    Unload();
}

}  // namespace addin
