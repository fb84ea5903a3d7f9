/*
 * Shows and edits the corporate settings and the users' superuser right, reading both from the
 * database in Form_Load. The two labels hold the pending folder and title: the choose buttons
 * change only the label text, and saving reads it back from there. The check box and the popup's
 * toggle take effect at once, so Cancel does not undo them. Signals reach their handlers through
 * guarded, and a handler that finds no database connection ends in an exception.
 */
#include "addin/admin/superuser/superuser_window.h"

#include "addin/admin/settings/admin_controls.h"
#include "addin/core/db/database.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <vector>

namespace addin {
namespace {

// Throws instead of handing out a null connection. In cmd_Update_Settings_Click the call stands
// inside the try block, so a missing connection also takes back the new folders.
platform::ado::Connection& connection() {
    if (!publieken().AdoConnection) throw std::runtime_error("There is no connection to the database.");
    return *publieken().AdoConnection;
}

// Folders made by one save, so that a failure later on can take them away again.
class MadeFolders {
public:
    // Makes the folder and every missing parent. The reason when that fails.
    std::optional<QString> make(const QString& path) {
        // Collected with the highest folder first, because mkdir makes one level at a time. With
        // only "/srv" present, "/srv/a/b" gives "/srv/a" and then "/srv/a/b".
        QStringList missing;
        // cleanPath drops a trailing slash. With it, the first step up would give the same folder
        // again, and the second mkdir would fail because the folder exists by then.
        for (QString at = QDir::cleanPath(path); !QFileInfo(at).isDir(); at = QFileInfo(at).path()) {
            // Something that exists but is no folder blocks the path. This is found while walking
            // up, before this call has made anything.
            if (QFileInfo::exists(at)) {
                return QStringLiteral("The folder \"%1\" cannot be made: \"%2\" is a file.").arg(path, at);
            }
            missing.prepend(at);
            // The path of a root is the root itself, so without this break a missing drive would
            // keep the loop running forever.
            if (QFileInfo(at).path() == at) break;
        }
        for (const QString& folder : missing) {
            if (!QDir().mkdir(folder)) {
                return QStringLiteral("The folder \"%1\" cannot be made.").arg(folder);
            }
            // Noted directly after each success, so that a chain that breaks halfway can still be
            // undone as far as it came.
            made_.push_back(folder);
        }
        return std::nullopt;
    }
    // Removes what was made, deepest first; only folders that are still empty.
    void undo() {
        // Parents were noted before their children, so the reverse order empties a folder before
        // its own turn comes. rmdir refuses a folder with content, which keeps files that were put
        // there in the meantime.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) QDir().rmdir(*it);
        // A second undo then finds nothing to remove.
        made_.clear();
    }

private:
    // In order of making; folders that existed beforehand are not in it.
    std::vector<QString> made_;
};

}  // namespace

// Builds and connects the widgets only; the stored values and the users come in with Form_Load.
frmSuperuser::frmSuperuser(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmSuperuser");
    setProperty("Tag", "SUPERUSER");
    setWindowTitle(QStringLiteral("Corporate settings"));

    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    // The first text is the tag that Command1_Click compares, so its spelling must stay the same
    // in both places. The order counts too: index 0 is the folder and index 1 the title.
    const std::pair<const char*, const char*> rows[2] = {{"Corporate_Environment", "Corporate work-environment"},
                                                         {"CoorporateDialogTitle", "Title dialogs"}};
    // A setting takes two grid rows: for r = 1 the caption goes to grid row 2, and the label with
    // its button to grid row 3.
    for (int r = 0; r < 2; ++r) {
        auto* caption = new QLabel(QString::fromLatin1(rows[r].second), this);
        if (r == 1) caption->setProperty("Tag", "LBL_312");
        QLabel* shown = valuePanel(this, r == 0 ? "lbl_CorporateFolder" : "lbl_CorporateTitle", 260);
        QPushButton* button = chooseButton(this, QString::fromLatin1(rows[r].first), r);
        Command1.append(button);
        const QString tag = QString::fromLatin1(rows[r].first);
        connect(button, &QPushButton::clicked, this, [this, tag] { guarded([&] { Command1_Click(tag); }); });
        grid->addWidget(caption, r * 2, 0, 1, 2);
        grid->addWidget(shown, r * 2 + 1, 0);
        grid->addWidget(button, r * 2 + 1, 1);
        (r == 0 ? lbl_CorporateFolder : lbl_CorporateTitle) = shown;
    }

    Check1 = new QCheckBox(QStringLiteral("Diagnostic messages"), this);
    Check1->setObjectName("Check1");
    outer->addWidget(Check1);
    // Form_Load's setChecked fires this as well when it changes the box; the handler then writes
    // back the value that was just read.
    connect(Check1, &QCheckBox::toggled, this, [this] { guarded([&] { Check1_Click(); }); });

    frmContainerCoorporate = new QGroupBox(QStringLiteral("Users (right button: system manager yes / no)"), this);
    frmContainerCoorporate->setObjectName("frmContainerCoorporate");
    auto* box = new QVBoxLayout(frmContainerCoorporate);
    lstUsers = new QListWidget(frmContainerCoorporate);
    lstUsers->setObjectName("lstUsers");
    box->addWidget(lstUsers);
    outer->addWidget(frmContainerCoorporate, 1);
    // Mouse presses on a list widget arrive at its viewport, so a filter on the list itself would
    // miss them.
    lstUsers->viewport()->installEventFilter(this);

    mnuToggleSuperuser = new QAction(QStringLiteral("Toggle superuser yes / no"), this);
    mnuToggleSuperuser->setObjectName("mnuToggleSuperuser");
    mnuSuperuser = new PopupMenu(this);
    mnuSuperuser->setObjectName("mnuSuperuser");
    mnuSuperuser->setOwner(this);
    connect(mnuSuperuser, &PopupMenu::clicked, this, [this](const QString& key) {
        if (key == QLatin1String("mnuToggleSuperuser")) guarded([&] { mnuToggleSuperuser_Click(); });
    });

    const SaveCancelButtons buttons = addSaveCancelRow(outer, this);
    cmd_Update_Settings = buttons.save;
    cmdCancel = buttons.cancel;
    connect(cmd_Update_Settings, &QPushButton::clicked, this,
            [this] { guarded([&] { cmd_Update_Settings_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { guarded([&] { cmdCancel_Click(); }); });
    resize(440, 400);
}

void frmSuperuser::Form_Load() {
    SetupForm(this);
    // Emptied first, so that loading again does not add the entry twice.
    mnuSuperuser->clear();
    // The caption is read from the action here, so this must come after SetupForm. The last
    // argument is the key that the clicked handler compares.
    mnuSuperuser->add(mnuToggleSuperuser->text(), 0, -1, QStringLiteral("mnuToggleSuperuser"));
    Check1->setChecked(publieken().DiagnosticMessages);
    platform::ado::Recordset system = connection().execute("Select * from system");
    // With no row in the table the labels keep the text they have.
    if (!system.eof()) {
        lbl_CorporateFolder->setText(system.field("CORPORATE_ENVIRONMENT").toString());
        lbl_CorporateTitle->setText(system.field("DIALOG_TITLE").toString());
    }
    FillUserList();
}

// Rebuilds the whole list, which destroys the old items: pointers to them are invalid afterwards.
void frmSuperuser::FillUserList() {
    lstUsers->clear();
    // The user's own row is left out, so nobody can change their own right here. The order by id
    // keeps a user at the same place when the list is refilled after a toggle.
    platform::ado::Recordset users = connection().execute("Select * from User_Definition where user_id <> " +
                                                          QString::number(publieken().OwnUserId) + " order by User_Id");
    for (; !users.eof(); users.moveNext()) {
        const bool superuser = users.field("SUPERUSER").toBool();
        auto* item = new QListWidgetItem(users.field("UserName").toString() + " on " +
                                         users.field("MACHINE_NAME").toString() + (superuser ? " (*)" : ""));
        item->setData(duruduz::kItemDataRole, users.field("USER_ID").toInt());
        item->setData(kSuperuserRole, superuser);
        lstUsers->addItem(item);
    }
}

void frmSuperuser::Check1_Click() {
    publieken().DiagnosticMessages = Check1->isChecked();
}

void frmSuperuser::Command1_Click(const QString& tag) {
    if (tag == QLatin1String("Corporate_Environment")) {
        const QString folder = BrowseForFolder(false, QString(), LoadResString(344), this);
        // An empty result leaves the earlier choice standing.
        if (!folder.isEmpty()) lbl_CorporateFolder->setText(folder);
    } else if (tag == QLatin1String("CoorporateDialogTitle")) {
        const QString current = modRegistry().CorporateTitle;
        const std::optional<QString> answer = platform::dialogs::promptText(current, LoadResString(221), current);
        // Trimming serves the test only: an answer of blanks is ignored, while blanks around a
        // real title are kept.
        if (answer && !answer->trimmed().isEmpty()) lbl_CorporateTitle->setText(*answer);
    }
}

void frmSuperuser::cmd_Update_Settings_Click() {
    const QString folder = lbl_CorporateFolder->text();
    const QString title = lbl_CorporateTitle->text();
    // "Not set" and other relative names would be made below whatever folder the word
    // processor runs in.
    if (folder.trimmed().isEmpty() || QDir::isRelativePath(folder)) {
        platform::dialogs::error(messageTitle(), LoadResString(344) + "\r\n\"" + folder + "\" is not a folder.");
        return;
    }
    // One object spans the four paths, so a failure at the third also removes what the first two
    // made.
    MadeFolders made;
    // The corporate folder comes first, so its sub-folders find their parent. Folders that are
    // already there pass without being noted and survive an undo.
    for (const QString& path : {folder, folder + "/Documents", folder + "/Templates", folder + "/Backups"}) {
        if (const std::optional<QString> failure = made.make(path)) {
            made.undo();
            platform::dialogs::error(messageTitle(), *failure + "\r\nThe corporate settings were not changed.");
            return;
        }
    }
    try {
        platform::ado::Connection& db = connection();
        // The values bring their own enclosing quotes, so the statements below add none.
        const QString values[2] = {"'" + duruduz::SqlQuote(folder) + "'", "'" + duruduz::SqlQuote(title) + "'"};
        // Without its one row the update would change nothing: the row is added instead.
        if (db.execute("Select * from System").eof()) {
            db.execute("Insert into System (CORPORATE_ENVIRONMENT, DIALOG_TITLE) Values(" + values[0] + ", " +
                       values[1] + ")");
        } else {
            // There is no where clause: the statement counts on the table holding a single row.
            db.execute("Update System set CORPORATE_ENVIRONMENT = " + values[0] + ",DIALOG_TITLE = " + values[1]);
        }
    } catch (const std::exception& error) {
        made.undo();
        platform::dialogs::error(messageTitle(), "The corporate settings could not be stored in table System:\r\n" +
                                                     QString::fromUtf8(error.what()) +
                                                     "\r\nThe corporate settings were not changed.");
        return;
    }
    ModRegistry& reg = modRegistry();
    reg.CorporateFolder = folder;
    // These three names must match the sub-folders made above.
    reg.CorporateDocumentsFolder = folder + "/Documents";
    reg.CorporateTemplatesFolder = folder + "/Templates";
    reg.CorporateBackupsFolder = folder + "/Backups";
    reg.CorporateTitle = title;
    Unload();
}

void frmSuperuser::cmdCancel_Click() {
    Unload();
}

void frmSuperuser::lstUsers_MouseDown(Qt::MouseButton button, const QPoint& at) {
    // A list can have a current entry that is not selected, so both are tested.
    if (button != Qt::RightButton || !lstUsers->currentItem() || !lstUsers->currentItem()->isSelected()) return;
    // The press is measured from the viewport, but the menu is placed relative to this window.
    const QPoint inWindow = lstUsers->viewport()->mapTo(this, at);
    mnuSuperuser->showAt(inWindow.x(), inWindow.y());
}

void frmSuperuser::mnuToggleSuperuser_Click() {
    QListWidgetItem* item = lstUsers->currentItem();
    if (!item || !item->isSelected()) return;
    // The id and the flag are copied now, because FillUserList deletes the item they come from.
    const qint32 userId = item->data(duruduz::kItemDataRole).toInt();
    const bool superuser = item->data(kSuperuserRole).toBool();
    // Writes the opposite of the flag loaded with the entry: a stored True becomes False. The
    // refill then loads the new flag for the next toggle.
    connection().execute(QString("Update User_Definition set Superuser = ") + (superuser ? "False" : "True") +
                         " where User_id = " + QString::number(userId));
    FillUserList();
    // The refill lost the selection, so the user is looked up again by id. That lets the same
    // entry be toggled twice in a row.
    for (int row = 0; row < lstUsers->count(); ++row) {
        if (duruduz::ListItemData(lstUsers, row) == userId) lstUsers->setCurrentRow(row);
    }
}

void frmSuperuser::Form_Unload() {
    AnimateClose(this);
}

bool frmSuperuser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstUsers->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            guarded([&] { lstUsers_MouseDown(mouse->button(), mouse->position().toPoint()); });
            return true;  // the right button does not move the selection
        }
    }
    return AddinForm::eventFilter(watched, event);
}

void ShowSystemManager(QWidget* parent) {
    frmSuperuser window(parent);
    window.ShowModal();
    // Save and Cancel have already unloaded the window by now, so Unload has to bear a second
    // call.
    window.Unload();
}

}  // namespace addin
