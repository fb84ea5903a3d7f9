/*
 * Runs the window that backs up, restores, deletes, synchronises and cleans up one data set, and
 * at the end finishes restores that were cut short. A toolbar click opens the menu, whose choice
 * goes through CompleteBackupMenu_Click to one of the run methods. Backup, restore and delete work
 * through a BackupSession, which calls back into the window for marks, log lines and questions.
 * Three flags keep these paths apart: busy_ while a command runs, loading_ while the list is
 * filled, bln_Skip_Activate while a child window is open. Form_Load must come before the first
 * activation, which uses the backups root it sets.
 */
#include "addin/admin/maintenance/maintenance_window.h"

#include "addin/admin/logging/log_viewer.h"
#include "addin/core/log/log_writer.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/current_records.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "platform/wordproc/application.h"
#include "addin/windows/synchronise/synchronise.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStorageInfo>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace addin {
namespace {

using duruduz::backup::MarkState;

// For the texts of AskQuestion and ShowTimedMessage; the error box in message joins its lines with
// a plain newline instead.
const QString kLineBreak = QStringLiteral("\r\n");

// Held in a function so that it exists from its first use, whatever the order in which other
// static objects are built. Its members stay empty until setMaintenanceChildWindows fills them,
// which runChild checks.
MaintenanceChildWindows& childWindows() {
    static MaintenanceChildWindows windows;
    return windows;
}

std::optional<QString> cdromDrive(const QString& path) {
    // A missing folder (a drive without its disc) is judged by the nearest folder above it.
    QDir dir(path);
    while (!dir.exists() && !dir.isRoot() && dir.cdUp()) {
    }
    const QStorageInfo storage(dir.absolutePath());
    const QByteArray type = storage.fileSystemType().toLower();
    // These two file systems are the ones used on data CDs and DVDs; the name is put in lower case
    // first, so "UDF" counts as well. The result is the root of the volume, which Form_Activate
    // shows as the drive in its question.
    if (storage.isValid() && (type == "iso9660" || type == "udf")) return storage.rootPath();
    return std::nullopt;
}

// Empty by default, in which case backupsDrive asks the file system itself through cdromDrive.
DriveTypeQuery& driveTypeQuery() {
    static DriveTypeQuery query;
    return query;
}

// An empty result means "not on a CD-ROM", also when the query threw a standard exception, so the
// callers need not handle errors.
std::optional<QString> backupsDrive(const QString& path) {
    try {
        return driveTypeQuery() ? driveTypeQuery()(path) : cdromDrive(path);
    } catch (const std::exception&) {
        return std::nullopt;  // a drive that cannot be asked is no CD-ROM drive
    }
}

// The user id -1 stands for the corporate data set. It changes the folders in use, keeps the mail
// client out of the session and switches "Synchronise" off.
bool corporate() {
    return publieken().CurrentUserId == -1;
}

// The picture of a compact disc shown beside a backups folder on a CD-ROM drive.
QPixmap compactDisc() {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 110), 1));
    QRadialGradient shine(16, 16, 15, 10, 10);
    shine.setColorAt(0, QColor(235, 240, 255));
    shine.setColorAt(0.6, QColor(170, 190, 230));
    shine.setColorAt(1, QColor(200, 170, 220));
    painter.setBrush(shine);
    painter.drawEllipse(QPointF(16, 16), 15, 15);
    painter.setBrush(QColor(245, 245, 245));
    painter.drawEllipse(QPointF(16, 16), 5, 5);
    // Clear mode erases instead of painting, so the hole of radius 2 in the hub of radius 5 lets
    // the window behind show through. It has to come last, as a later drawing would fill the hole
    // again.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QPointF(16, 16), 2, 2);
    return picture;
}

}  // namespace

// Replaces the whole set at once: a function left empty makes its command answer that it is not
// available here.
void setMaintenanceChildWindows(MaintenanceChildWindows windows) {
    childWindows() = std::move(windows);
}

// Hands back the query that was in force, so the caller can restore it; an empty query brings back
// the built-in check.
DriveTypeQuery setDriveTypeQuery(DriveTypeQuery query) {
    DriveTypeQuery previous = std::move(driveTypeQuery());
    driveTypeQuery() = std::move(query);
    return previous;
}

// Only builds the widgets and connects them. The settings, the backups folder and the database are
// not read until Form_Load and Form_Activate.
frmDataMaintenance::frmDataMaintenance(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmDataMaintenance");
    setProperty("Tag", "DATAMAINTENANCE");
    auto* layout = new QVBoxLayout(this);
    picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    layout->addWidget(picToolbar);
    auto* location = new QHBoxLayout;
    lbl_Location = new QLabel(this);
    lbl_Location->setObjectName("lbl_Location");
    pct_Ceedee = new QLabel(this);
    pct_Ceedee->setObjectName("pct_Ceedee");
    pct_Ceedee->setPixmap(compactDisc());
    pct_Ceedee->hide();
    location->addWidget(lbl_Location);
    location->addWidget(pct_Ceedee);
    location->addStretch();
    layout->addLayout(location);
    auto* panes = new QHBoxLayout;
    frm_Location = new QGroupBox(this);
    frm_Location->setObjectName("frm_Location");
    auto* listLayout = new QVBoxLayout(frm_Location);
    lst_Backups = new QListWidget(frm_Location);
    lst_Backups->setObjectName("lst_Backups");
    listLayout->addWidget(lst_Backups);
    frame_Status = new QGroupBox("[ Status ]", this);
    frame_Status->setObjectName("frame_Status");
    auto* marks = new QVBoxLayout(frame_Status);
    // The boxes are numbered from 1 to 10 as in Mark_Table_Progress, so slot 0 of Check1 is left
    // alone here and in the loop of Set_Busy.
    for (int index = 1; index <= 10; ++index) {
        auto* mark = new QCheckBox(frame_Status);
        mark->setObjectName("Check1");
        mark->setProperty("Index", index);
        // The third state is needed for MarkState::Grey, which is shown as partially checked.
        mark->setTristate(true);
        // The marks show progress; the user does not set them.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->setFocusPolicy(Qt::NoFocus);
        marks->addWidget(mark);
        Check1[std::size_t(index)] = mark;
    }
    lbl_Status = new QLabel(frame_Status);
    lbl_Status->setObjectName("lbl_Status");
    marks->addWidget(lbl_Status);
    panes->addWidget(frm_Location, 1);
    panes->addWidget(frame_Status, 1);
    layout->addLayout(panes);
    CompleteBackupMenu = new PopupMenu(this);
    CompleteBackupMenu->setOwner(this);
    connect(CompleteBackupMenu, &PopupMenu::clicked, this,
            [this](const QString& key) { guarded([this, key] { CompleteBackupMenu_Click(key); }); });
    onListClick(lst_Backups, [this] { lst_Backups_Click(); });
    resize(620, 400);
}

frmDataMaintenance::~frmDataMaintenance() = default;

// Looked up by name on each call, and null when there is no such child, which is why the callers
// test the result.
QToolBar* frmDataMaintenance::toolbar() const {
    return findChild<QToolBar*>("Toolbar1");
}

void frmDataMaintenance::Form_Load() {
    // Stays raised until Form_Activate has filled the list, so that selecting rows meanwhile does
    // not run lst_Backups_Click.
    loading_ = true;
    bln_Data_Changed = false;
    bln_Skip_Activate = false;
    // Emptied before SetupForm, so that loading the window again starts from an empty menu.
    CompleteBackupMenu->clear();
    SetupForm(this, {CompleteBackupMenu});
    if (!messageTitle().isEmpty()) setWindowTitle(messageTitle() + " " + LoadResString(408));
    if (QToolBar* bar = toolbar()) {
        for (QAction* action : bar->actions()) {
            const QString key = action->data().toString();
            if (action->isSeparator() || key.isEmpty()) continue;
            const auto click = [this, key] { guarded([this, key] { Toolbar_Button_Click(key); }); };
            connect(action, &QAction::triggered, this, click);
            // The button's drop-down arrow acts as the button itself.
            if (QMenu* menu = action->menu()) {
                // The signal comes before the menu is on screen, when hiding it would have no
                // effect. The timer of 0 ms waits for the event loop, then hides the menu and runs
                // the command. With the menu as its context, the call is dropped if the menu is
                // destroyed first.
                connect(menu, &QMenu::aboutToShow, this, [menu, click] {
                    QTimer::singleShot(0, menu, [menu, click] {
                        menu->hide();
                        click();
                    });
                });
            }
        }
        // One entry for each action, separators included, because Set_Busy finds a state by the
        // action's position in the bar.
        savedButtonStates_.assign(std::size_t(bar->actions().size()), true);
    }
    // Personal sets share one root and get a folder per user: "/backups" and user 4 give
    // "/backups/4". The corporate folder is used as it stands.
    str_Backups_Root = corporate()
                           ? modRegistry().CorporateBackupsFolder
                           : modRegistry().PersonalBackupsFolder + "/" + QString::number(publieken().CurrentUserId);
    // Decided once per load; activations use the stored answer to choose between asking for the
    // disc and giving up.
    bln_Backups_On_CD = backupsDrive(str_Backups_Root).has_value();
    lbl_Location->setText("Backup location: " + str_Backups_Root);
}

// Runs on each activation, not just the first: it checks that the folder is there, then refreshes
// the log button and the list. An activation caused by a child window closing is swallowed by the
// flag, once.
void frmDataMaintenance::Form_Activate() {
    if (bln_Skip_Activate) {
        bln_Skip_Activate = false;
        return;
    }
    pct_Ceedee->setVisible(bln_Backups_On_CD);
    bool present = FolderExists(str_Backups_Root);
    // Only a folder on a CD-ROM drive is worth a question, as the disc may just be out. After a
    // "yes" the folder is looked for once more; if it is still missing, the window closes as for
    // any other missing folder.
    if (!present && bln_Backups_On_CD) {
        qint32 style = kStyleDefaultButton2;
        const QString drive = backupsDrive(str_Backups_Root).value_or(str_Backups_Root);
        if (AskQuestion(style, 0, 0, 0, 0, "Insert CD-rom with backups inserted in" + kLineBreak + "Drive " + drive,
                        true)) {
            present = FolderExists(str_Backups_Root);
        }
    }
    if (!present) {
        // This path leaves early, so the flag is lowered here as well as at the end.
        loading_ = false;
        ShowTimedMessage(1000, 0, 0, 0, 0,
                         "Backup folder as specified in your settings" + kLineBreak + "is no longer present" +
                             kLineBreak + "Check your settings ");
        // After the show has begun: a window hidden while it is being shown would leave its
        // modal show waiting.
        QTimer::singleShot(0, this, [this] { closeWindow(); });
        return;
    }
    updateLogButton();
    if (corporate()) CompleteBackupMenu->setEnabled(CompleteBackupMenu->find("Synchronise"), false);
    // The list's frame is hidden when there are no sets and shown again when there are, as an
    // earlier activation may have hidden it.
    if (Fill_List_With_Backups(str_Backups_Root) == 0) {
        ShowTimedMessage(1000, 0, 0, 0, 0, "No backups present");
        frm_Location->hide();
    } else {
        frm_Location->show();
    }
    setListItemsEnabled(lst_Backups->count() > 0);
    loading_ = false;
}

// False refuses the unload. The marks and status texts process events in the middle of a command,
// so a request to close can arrive while a session is still at work.
bool frmDataMaintenance::Form_QueryUnload(UnloadMode) {
    return !busy_;
}

void frmDataMaintenance::CancelKey() {
    // While a command runs the close box does nothing.
    if (!busy_) closeWindow();
}

// Hides the window without unloading it: the modal show ends, and ShowDataMaintenance can still
// read bln_Data_Changed before it unloads.
void frmDataMaintenance::closeWindow() {
    AnimateClose(this);
    Hide();
}

// The button is enabled when the data set has at least one topic, so only the presence of a first
// row matters. Has to run again whenever the viewer was open, since the log can be deleted there.
void frmDataMaintenance::updateLogButton() {
    platform::ado::Recordset rows = publieken().AdoConnection->execute("Select Id from Logging where User_Id = " +
                                                                       QString::number(publieken().CurrentUserId));
    const bool any = !rows.eof();
    rows.close();
    if (QToolBar* bar = toolbar()) {
        for (QAction* action : bar->actions())
            if (action->data().toString() == "Logging") action->setEnabled(any);
    }
}

// Builds a new session for each command from the settings and data set of that moment. User 4 with
// the templates folder "/templates" works in "/templates/4"; the corporate folders get no such
// suffix. The session reports to this window and works with its files_, so it must not outlive it.
std::unique_ptr<duruduz::backup::BackupSession> frmDataMaintenance::session() {
    const ModRegistry& reg = modRegistry();
    const QString own = "/" + QString::number(publieken().CurrentUserId);
    duruduz::backup::DataSetFolders folders =
        corporate() ? duruduz::backup::DataSetFolders{reg.CorporateTemplatesFolder, reg.CorporateDocumentsFolder,
                                                      str_Backups_Root}
                    : duruduz::backup::DataSetFolders{reg.PersonalTemplatesFolder + own, reg.UserDocumentsFolder + own,
                                                      str_Backups_Root};
    duruduz::backup::BackupReporter& reporter = *this;
    auto backups = std::make_unique<duruduz::backup::BackupSession>(
        *publieken().AdoConnection, publieken().CurrentUserId, folders, reporter, files_);
    // The mail client is handed over for a personal set only, and only if there is one.
    if (!corporate() && publieken().OutlookNamespace) backups->setMailClient(publieken().OutlookNamespace);
    // An access mode of 2 means refused, as in runChild. It is passed as a function, so the check
    // is made when the session asks and not when it is built.
    backups->setAuthorisation([] { return CheckAccessMode(2) != 2; });
    // A backup closes the open documents first, asking about changed ones (Cancel: no set).
    if (publieken().WordApp) backups->setWordProcessor(publieken().WordApp);
    return backups;
}

// Lists the sets in the folder, selects the first and returns how many there are. The session
// takes its folder from str_Backups_Root, so that member is swapped for the call and put back
// after it.
int frmDataMaintenance::Fill_List_With_Backups(const QString& folder) {
    const QString root = str_Backups_Root;
    str_Backups_Root = folder;
    const QStringList sets = session()->ListBackups();
    str_Backups_Root = root;
    // The old value is kept and restored instead of simply lowering the flag: called from
    // Form_Activate, it is already raised and must stay so.
    const bool wasLoading = std::exchange(loading_, true);
    lst_Backups->clear();
    lst_Backups->addItems(sets);
    if (!sets.isEmpty()) lst_Backups->setCurrentRow(0);
    loading_ = wasLoading;
    return int(sets.size());
}

// Puts the selected set's name into the two menu entries that act on it, so the user sees what
// would be restored or deleted.
void frmDataMaintenance::lst_Backups_Click() {
    if (loading_ || !lst_Backups->currentItem()) return;
    const QString name = lst_Backups->currentItem()->text();
    CompleteBackupMenu->setCaption(CompleteBackupMenu->find("RestoreStart"), "Start restore   " + name);
    CompleteBackupMenu->setCaption(CompleteBackupMenu->find("Delete"), "Delete backup   " + name);
}

// Restore and delete need a set to work on, so the callers pass whether the list has any.
void frmDataMaintenance::setListItemsEnabled(bool enabled) {
    for (const char* key : {"RestoreStart", "Delete"})
        CompleteBackupMenu->setEnabled(CompleteBackupMenu->find(key), enabled);
}

// Mind the sense of the first argument: false starts the busy state, true ends it. False stores
// each button's state and disables it, true puts the stored states back, so a "Logging" button
// that was off stays off. The calls must alternate: a second false in a row would store the
// disabled states, and the buttons would then stay disabled.
void frmDataMaintenance::Set_Busy(bool enable, bool clearMarks) {
    if (QToolBar* bar = toolbar()) {
        const QList<QAction*> buttons = bar->actions();
        // Keeps one slot for each action if the bar has changed since the load; a new slot counts
        // as enabled.
        savedButtonStates_.resize(std::size_t(buttons.size()), true);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (!enable) {
                savedButtonStates_[std::size_t(i)] = buttons[i]->isEnabled();
                buttons[i]->setEnabled(false);
            } else {
                buttons[i]->setEnabled(savedButtonStates_[std::size_t(i)]);
            }
        }
    }
    // The menu entries are not stored but worked out again from the list, which may have changed
    // meanwhile.
    if (enable) setListItemsEnabled(lst_Backups->count() > 0);
    if (clearMarks) {
        for (int m = 1; m <= 10; ++m) Check1[std::size_t(m)]->setCheckState(Qt::Unchecked);
    }
}

// Shows one step of the session's progress; a number outside 1 to 10 has no box and is ignored.
void frmDataMaintenance::Mark_Table_Progress(int number, MarkState state) {
    if (number < 1 || number > 10) return;
    Check1[std::size_t(number)]->setCheckState(state == MarkState::Ticked ? Qt::Checked
                                               : state == MarkState::Grey ? Qt::PartiallyChecked
                                                                          : Qt::Unchecked);
    // The command keeps the event loop waiting, so without this the mark would not be painted
    // until the end. It also lets clicks through, which busy_ has to stop.
    QCoreApplication::processEvents();
}

// Only a new topic changes logTopicId_; the id of an ordinary line is dropped. runRestore depends
// on this to tell whether a restore wrote a topic.
void frmDataMaintenance::writeLog(const QString& text, bool topic, int indent) {
    const qint32 id =
        duruduz::WriteLog(*publieken().AdoConnection, publieken().CurrentUserId, text, topic, qint16(indent));
    if (topic) logTopicId_ = id;
}

// With mark, status, message, question and confirm this is what the session calls on its reporter;
// each passes the call on to the window's own means.
void frmDataMaintenance::log(const QString& text, bool topic, int indent) {
    writeLog(text, topic, indent);
}

void frmDataMaintenance::mark(int number, MarkState state) {
    Mark_Table_Progress(number, state);
}

void frmDataMaintenance::status(const QString& text) {
    lbl_Status->setText(text);
    QCoreApplication::processEvents();
}

// A positive time gives a message that goes away by itself; 0 or less gives an error box the user
// has to close.
void frmDataMaintenance::message(const QStringList& lines, int milliseconds) {
    if (milliseconds > 0) {
        ShowTimedMessage(milliseconds, 0, 0, 0, 0, lines.join(kLineBreak));
    } else {
        platform::dialogs::error(messageTitle(), lines.join(u'\n'));
    }
}

bool frmDataMaintenance::question(const QStringList& lines) {
    qint32 style = 0;
    return AskQuestion(style, 0, 0, 0, 0, lines.join(kLineBreak), true);
}

// Differs from question only in the last argument to AskQuestion, so the two cannot be exchanged.
bool frmDataMaintenance::confirm(const QStringList& lines) {
    qint32 style = 0;
    return AskQuestion(style, 0, 0, 0, 0, lines.join(kLineBreak), false);
}

void frmDataMaintenance::showChild(const std::function<void()>& show) {
    // The child's return activates this window again; that activation must not refill it.
    bln_Skip_Activate = true;
    show();
    // Lowered here too, because the child's return need not have caused an activation; a flag left
    // up would swallow the next real one.
    bln_Skip_Activate = false;
}

void frmDataMaintenance::offerLog() {
    qint32 style = 0;
    if (!AskQuestion(style, 0, 0, 0, 0, "View logfile ?", true)) return;
    // The topic written last: a window the command opened may have begun its own.
    const qint32 topic = duruduz::CurrentLogTopic();
    showChild([this, topic] { ShowLogViewer(this, topic); });
    updateLogButton();  // the viewer may have deleted the log
}

// Buttons are told apart by key, and a key without a branch does nothing. "Backup" only opens the
// menu; the work starts from there.
void frmDataMaintenance::Toolbar_Button_Click(const QString& key) {
    if (key == "Backup") {
        QPoint at(0, 0);
        if (QToolBar* bar = toolbar()) {
            for (QAction* action : bar->actions()) {
                QWidget* button = action->data().toString() == key ? bar->widgetForAction(action) : nullptr;
                // The lower left corner of the button in the window's coordinates, so that the
                // menu drops down from it. If the button has no widget, the menu opens at the
                // window's corner.
                if (button) at = button->mapTo(this, QPoint(0, button->height()));
            }
        }
        CompleteBackupMenu->showAt(at.x(), at.y(), CompleteBackupMenu->find("BackupStart"));
    } else if (key == "Logging") {
        showChild([this] { ShowLogViewer(this, 0); });
        updateLogButton();
    } else if (key == "Cancel") {
        closeWindow();
    }
}

// The single entry to all menu commands. A second choice made while one is running, which
// processEvents makes possible, is dropped.
void frmDataMaintenance::CompleteBackupMenu_Click(const QString& key) {
    if (busy_) return;
    busy_ = true;
    // Lowers busy_ in its destructor, so also when a command throws; otherwise the window could
    // not be closed any more.
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{busy_};
    if (key == "BackupStart") {
        runBackup();
    } else if (key == "RestoreStart") {
        runRestore();
    } else if (key == "Delete") {
        runDelete();
    } else if (key == "Synchronise") {
        runSynchronise();
    } else if (key == "Cleanup") {
        runChild(childWindows().cleanup, "Cleanup executed", true);
    } else if (key == "Undelete") {
        runChild(childWindows().undelete, "Undelete executed", false);
    }
}

void frmDataMaintenance::runBackup() {
    Set_Busy(false, false);
    std::optional<QString> name;
    {
        // The session ends with this block, before the toolbar comes back and the list is filled
        // through a session of its own.
        const auto backups = session();
        name = backups->Backup(QDateTime::currentDateTime());
    }
    Set_Busy(true, false);
    // No name means no set was made, so the list stays as it is and no log is offered. The toolbar
    // has been released before this, for both outcomes.
    if (!name) return;
    str_Backup_Name = *name;
    str_Backup_Path = str_Backups_Root + "/" + *name;
    // Reads the folder again instead of adding the name, so the list has the order ListBackups
    // gives. The frame is shown after it, as it is hidden while there are no backups.
    Fill_List_With_Backups(str_Backups_Root);
    frm_Location->show();
    setListItemsEnabled(true);
    offerLog();
}

void frmDataMaintenance::runRestore() {
    // Without a selected row the name is empty, and it is passed to the session like that.
    const QString name = lst_Backups->currentItem() ? lst_Backups->currentItem()->text() : QString();
    // The session asks "Start restore" first and only then closes the open letters (the
    // word processor's question for a changed one; Cancel stops before anything changes), so
    // declining the restore keeps every letter and its changes.
    const qint32 topicBefore = logTopicId_;
    Set_Busy(false, false);
    // The temporary session lives to the end of this statement, so it is gone when the toolbar is
    // released.
    const duruduz::backup::RestoreOutcome outcome = session()->Restore(name);
    Set_Busy(true, false);
    if (outcome.restored) {
        bln_Data_Changed = true;
        str_Backup_Path = str_Backups_Root + "/" + name;
        // The current contact and company follow their rows to their new ids.
        const auto ids = [&](const char* table) {
            // Each map leads from an old row id to its new one. A table without a map gives an
            // empty one, so nothing is renumbered for it.
            const auto it = outcome.idMaps.find(QString::fromLatin1(table));
            return it == outcome.idMaps.end() ? std::map<qint32, qint32>() : it->second;
        };
        addin::records::FollowRenumbering(ids("Contacts"), ids("Companies"));
    }
    // A restore that began has its topic, which tells how it ended.
    if (logTopicId_ != topicBefore) offerLog();
}

void frmDataMaintenance::runDelete() {
    const QString name = lst_Backups->currentItem() ? lst_Backups->currentItem()->text() : QString();
    // False covers each case in which nothing was deleted; the list then keeps its row.
    if (!session()->DeleteBackup(name)) return;
    // Deleting the item makes the list choose another current row by itself. The flag keeps that
    // passing choice from changing the menu captions.
    const bool wasLoading = std::exchange(loading_, true);
    delete lst_Backups->currentItem();
    loading_ = wasLoading;
    if (lst_Backups->count() == 0) {
        ShowTimedMessage(1000, 0, 0, 0, 0, "No more backups to delete");
        setListItemsEnabled(false);
        frm_Location->hide();
    } else {
        // Selects the last of the remaining sets, now with loading_ as it was: of three sets one
        // is deleted, two are left, and row 1 is chosen.
        lst_Backups->setCurrentRow(lst_Backups->count() - 1);
        setListItemsEnabled(true);
    }
}

// The topic is written only after the user has confirmed, so a declined synchronisation leaves no
// trace in the log.
void frmDataMaintenance::runSynchronise() {
    qint32 style = 0;
    if (!AskQuestion(style, 0, 0, 0, 0, "Please confirm" + kLineBreak + "Synchronise ?", true)) return;
    writeLog("Synchronise executed", true, 0);
    showChild([this] {
        MaintenanceHooks hooks;
        // While the window works it can raise and lower the flag through this hook, so that its
        // own messages do not make this window fill itself again.
        hooks.setBusy = [this](bool value) { bln_Skip_Activate = value; };
        setMaintenanceHooks(std::move(hooks));
        // The window does its work while it is being shown and unloads itself; a modal
        // show's event loop would wait for a window that is already gone.
        frmSynchronise window(this);
        // The mode is set before LoadForm, so that it is known by the time the window loads and
        // starts its work.
        window.SynchroniseMode = "Import Contacts";
        window.setWindowModality(Qt::ApplicationModal);
        window.LoadForm();
        window.show();
        // The hooks hold a pointer to this window, so they are taken away before it can be
        // destroyed.
        setMaintenanceHooks({});
    });
    offerLog();
}

// The right is checked first, then whether the window is there, and only then is the topic
// written, so a refused or unavailable command is not logged as executed. The function returns
// whether the child did its work, and that decides bln_Data_Changed.
void frmDataMaintenance::runChild(const std::function<bool(QWidget*)>& window, const QString& topic, bool cleanup) {
    if (CheckAccessMode(2) == 2) return;
    if (!window) {
        ShowTimedMessage(2000, 0, 0, 0, 0, (cleanup ? "Cleanup" : "Undelete") + QString(" is not available here."));
        return;
    }
    writeLog(topic, true, 0);
    bool executed = false;
    showChild([&] { executed = window(this); });
    if (executed) {
        bln_Data_Changed = true;
    } else if (cleanup) {
        // A cancelled cleanup gets a topic of its own after "Cleanup executed", while an undelete
        // without result adds a line, indented by one, without starting a new topic.
        writeLog("Cleanup cancelled", true, 0);
    } else {
        writeLog("Nothing undeleted !", false, 1);
    }
    offerLog();
}

// Tries the user's own set and the corporate one, whichever data set is in use, hence OwnUserId
// and not CurrentUserId. Returns the lines that tell what was done, and shows nothing itself.
QStringList FinishInterruptedRestores() {
    const ModRegistry& reg = modRegistry();
    const QString own = "/" + QString::number(publieken().OwnUserId);
    std::vector<duruduz::backup::DataSetFolders> sets;
    // A set counts only if both of its folders are configured. With an empty setting and user 4
    // the path would become "/4", a folder at the root of the disk. The backups folder is left
    // empty in both sets.
    if (!reg.PersonalTemplatesFolder.isEmpty() && !reg.UserDocumentsFolder.isEmpty())
        sets.push_back({reg.PersonalTemplatesFolder + own, reg.UserDocumentsFolder + own, {}});
    if (!reg.CorporateTemplatesFolder.isEmpty() && !reg.CorporateDocumentsFolder.isEmpty())
        sets.push_back({reg.CorporateTemplatesFolder, reg.CorporateDocumentsFolder, {}});
    QStringList lines;
    for (const duruduz::backup::DataSetFolders& folders : sets) {
        // The attempt is made per set, so a file error in the first is noted as a line and the
        // second still gets its turn. Other exceptions go on to the caller.
        try {
            duruduz::backup::BackupFiles files;
            lines << duruduz::backup::BackupSession::FinishInterruptedRestore(folders, files);
        } catch (const duruduz::backup::FileError& error) {
            lines << "(*) Interrupted restore not mended: " + error.message();
        }
    }
    return lines;
}

// Returns whether a restore, cleanup or undelete changed the data, so that the caller can refresh
// what it shows.
bool ShowDataMaintenance(QWidget* parent) {
    frmDataMaintenance window(parent);
    window.LoadForm();
    window.ShowModal();
    // Read before the unload, while the window's state is still that of the session just ended.
    // The unload is skipped if the window was already unloaded while it was shown.
    const bool changed = window.bln_Data_Changed;
    if (window.loaded()) window.Unload();
    return changed;
}

}  // namespace addin
