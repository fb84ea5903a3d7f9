#pragma once
// frmSynchronise: a small window that shows what runs while it runs, then unloads
// itself. Its opener sets SynchroniseMode before showing it:
//   "Import Contacts"        synchronise by link, then tell the maintenance window it is done
//   "Import Contacts_Start"  a new user's first import: every card becomes a new row
//   "CopySomeFiles"          the maintenance window's backups of templates, documents and
//                            (outside the corporate set) the mail client's contacts
// Any other mode does nothing. A failure is shown in a message box and the window still goes.

#include "addin/windows/base/form.h"

#include <functional>

class QLabel;

namespace addin {

// The maintenance window's routines this window calls; empty ones are skipped.
struct MaintenanceHooks {
    std::function<void()> backupTemplates;
    std::function<void()> backupDocuments;
    std::function<void()> backupOutlookContacts;
    std::function<void(bool)> setBusy;  // the maintenance window's public flag
};
void setMaintenanceHooks(MaintenanceHooks hooks);

class frmSynchronise : public AddinForm {
    Q_OBJECT
public:
    explicit frmSynchronise(QWidget* parent = nullptr);

    QString SynchroniseMode;
    QLabel* myAni;
    QLabel* lbl_status;

protected:
    void Form_Activate() override;

private:
    void run();
};

}  // namespace addin
