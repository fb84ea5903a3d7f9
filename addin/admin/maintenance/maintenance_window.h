#pragma once
// frmDataMaintenance, the maintenance window of the data set in use: its backup sets
// (made, restored and deleted through BackupSession), the contacts synchronisation with
// the mail client (frmSynchronise), purging and undeleting rows (windows that other parts
// of the add-in register through setMaintenanceChildWindows) and the log (frmLogging).
// Ten progress marks follow a backup or restore: cleared, grey while a step runs, ticked
// when it is done. While a command runs the toolbar is disabled and the close box does
// nothing. After a command that wrote a log topic the user is asked whether to view it.

#include "addin/admin/backup/backup_session.h"
#include "addin/windows/base/form.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QToolBar;

namespace addin {

class PopupMenu;

// The purge and undelete windows, shown modally over the maintenance window; each
// answers true when it executed (rows purged, rows undeleted). Unset, the command says
// it is not available.
struct MaintenanceChildWindows {
    std::function<bool(QWidget* parent)> cleanup;
    std::function<bool(QWidget* parent)> undelete;
};
void setMaintenanceChildWindows(MaintenanceChildWindows windows);

// Where a backups root lies on a CD-ROM drive: the drive's name (its mount point), or
// nothing. The default asks QStorageInfo for the nearest existing folder of the path
// (iso9660 or udf); tests install their own, no test machine having an optical drive.
using DriveTypeQuery = std::function<std::optional<QString>(const QString& path)>;
// Installs a query; answers the previous one. Empty restores the default.
DriveTypeQuery setDriveTypeQuery(DriveTypeQuery query);

class frmDataMaintenance : public AddinForm, private duruduz::backup::BackupReporter {
    Q_OBJECT
public:
    explicit frmDataMaintenance(QWidget* parent = nullptr);
    ~frmDataMaintenance() override;

    bool bln_Data_Changed = false;   // a restore, cleanup or undelete changed the data set
    bool bln_Skip_Activate = false;  // the next activation only clears it
    QString str_Backups_Root;
    QString str_Backup_Name;
    QString str_Backup_Path;
    bool bln_Backups_On_CD = false;

    QGroupBox* frm_Location;
    QListWidget* lst_Backups;
    QLabel* lbl_Location;
    QLabel* pct_Ceedee;
    QGroupBox* frame_Status;
    std::array<QCheckBox*, 11> Check1{};  // marks 1 to 10
    QLabel* lbl_Status;                   // what the running step works on
    QWidget* picToolbar;
    PopupMenu* CompleteBackupMenu;

    // Fills lst_Backups with the sets below the folder, oldest first, and selects the
    // first; answers their number.
    int Fill_List_With_Backups(const QString& folder);
    // A toolbar button by its key: "Backup", "Logging", "Cancel".
    void Toolbar_Button_Click(const QString& key);
    // A popup item by its key: "BackupStart", "RestoreStart", "Delete", "Synchronise",
    // "Cleanup", "Undelete".
    void CompleteBackupMenu_Click(const QString& key);
    QToolBar* toolbar() const;
    bool busy() const { return busy_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void CancelKey() override;

private:
    // BackupReporter: what the backup session reports.
    void log(const QString& text, bool topic, int indent) override;
    void mark(int number, duruduz::backup::MarkState state) override;
    void status(const QString& text) override;
    void message(const QStringList& lines, int milliseconds) override;
    bool question(const QStringList& lines) override;
    bool confirm(const QStringList& lines) override;

    void Set_Busy(bool enable, bool clearMarks);
    void Mark_Table_Progress(int number, duruduz::backup::MarkState state);
    void lst_Backups_Click();
    void setListItemsEnabled(bool enabled);
    void offerLog();
    void updateLogButton();
    void showChild(const std::function<void()>& show);
    void writeLog(const QString& text, bool topic, int indent);
    void closeWindow();
    std::unique_ptr<duruduz::backup::BackupSession> session();
    void runBackup();
    void runRestore();
    void runDelete();
    void runSynchronise();
    void runChild(const std::function<bool(QWidget*)>& window, const QString& topic, bool cleanup);

    bool loading_ = false;
    bool busy_ = false;
    qint32 logTopicId_ = 0;
    std::vector<bool> savedButtonStates_;
    duruduz::backup::BackupFiles files_;
};

// Shows the maintenance window modally; true when data changed there (a restore, a
// cleanup or an undelete), after which the data window closes itself.
bool ShowDataMaintenance(QWidget* parent);

// Finishes or rolls back what a restore stopped half-way left in the folders of the
// user's personal data set and of the corporate one; a line per folder mended (start-up
// calls it, registered as a start-up service).
QStringList FinishInterruptedRestores();

}  // namespace addin
