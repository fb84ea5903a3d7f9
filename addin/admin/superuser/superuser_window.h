#pragma once
// frmSuperuser, the system manager's window: the corporate folder and corporate dialog
// title (the one row of table System), the diagnostic-messages switch for this run, and
// the system-manager right of the other users in User_Definition.
//
// Saving makes the corporate folder and its Documents, Templates and Backups folders
// (with any missing parents), then writes the System row (adding it when the table has
// none), and only then changes the add-in state; when a step fails, the folders it made
// go again, the table and state stay as they were, the user is told why and the window
// stays open.

#include "addin/windows/base/form.h"

#include <QList>
#include <QString>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace addin {

class PopupMenu;

class frmSuperuser : public AddinForm {
    Q_OBJECT
public:
    explicit frmSuperuser(QWidget* parent = nullptr);

    // The list entries keep the user's id as their item data and the stored right here,
    // so that toggling never depends on the entry's text.
    static constexpr int kSuperuserRole = 0x0101;

    QLabel* lbl_CorporateFolder = nullptr;
    QLabel* lbl_CorporateTitle = nullptr;
    QList<QPushButton*> Command1;  // by tag: "Corporate_Environment", "CoorporateDialogTitle"
    QPushButton* cmd_Update_Settings = nullptr;
    QPushButton* cmdCancel = nullptr;
    QCheckBox* Check1 = nullptr;  // diagnostic messages
    QGroupBox* frmContainerCoorporate = nullptr;
    QListWidget* lstUsers = nullptr;
    PopupMenu* mnuSuperuser = nullptr;
    QAction* mnuToggleSuperuser = nullptr;  // its caption comes from dressing the window

    // Handlers, public so that tests can press what a user presses.
    void Check1_Click();
    void Command1_Click(const QString& tag);
    void cmd_Update_Settings_Click();
    void cmdCancel_Click();
    // The right button on the list opens the popup when an entry is selected.
    void lstUsers_MouseDown(Qt::MouseButton button, const QPoint& at);
    void mnuToggleSuperuser_Click();

protected:
    void Form_Load() override;
    void Form_Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillUserList();
};

// The data window's "Superuser": shows the window modally, then unloads it.
void ShowSystemManager(QWidget* parent);

}  // namespace addin
