/*
 * Drives three lists of softly deleted rows through one shared path, with an UndeleteList record
 * supplying the table, columns, log topic and refusal text that differ. Loading fills the lists; a
 * double click or the toolbar's Undelete key leads to restoreSelected, which finds the record
 * belonging to the widget and calls undelete. That checks the row and its name, clears the flag,
 * writes the log and refills the list. UndeleteDone keeps the outcome, and ShowUndelete reads it
 * before the window is unloaded.
 */
#include "addin/admin/undelete/undelete_window.h"

#include "addin/core/db/database.h"
#include "addin/core/log/log_writer.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/window_routines.h"
#include "addin/office/mailsync/mail_sync.h"
#include "platform/mailclient/mailclient.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace addin {

// One of the three lists: where its rows come from and how a restoration is told.
struct UndeleteList {
    // A pointer to member rather than a widget, so one shared record serves whichever window
    // instance applies it with this->*list.
    QListWidget* frmUndelete::*list;
    // Table and column names are joined into the SQL unquoted, so they must stay constants of this
    // source.
    const char* table;
    const char* nameColumn;
    const char* idColumn;
    const char* topic;
    qint16 nameTaken;  // string id of the refusal
};

namespace {

platform::ado::Connection& connection() {
    auto& state = publieken();
    if (!state.AdoConnection) throw std::runtime_error("The add-in has no database connection");
    return *state.AdoConnection;
}

QString userId() {
    return QString::number(publieken().CurrentUserId);
}

const UndeleteList& contacts() {
    // Built once, on first use, and handed out by reference; undelete recognises contacts by this
    // object's address, so a copy would not match.
    static const UndeleteList kind{&frmUndelete::lst_Contacts, "Contacts", "Fullname", "Contact_Id",
                                   "Undelete contact",         215};
    return kind;
}
const UndeleteList& companies() {
    static const UndeleteList kind{&frmUndelete::lst_Companies, "Companies", "Bedrijfsnaam", "Company_Id",
                                   "Undelete company",          144};
    return kind;
}
const UndeleteList& templates() {
    static const UndeleteList kind{
        &frmUndelete::lst_Templates, "Template_Definition", "Template_Name", "Template_Id", "Undelete template", 155};
    return kind;
}
}  // namespace

frmUndelete::frmUndelete(QWidget* parent)
    : AddinForm(parent),
      lst_Contacts(new QListWidget(this)),
      lst_Companies(new QListWidget(this)),
      lst_Templates(new QListWidget(this)) {
    setProperty("Tag", "UNDELETE");
    setObjectName("frmUndelete");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    layout->addWidget(picToolbar);
    auto* lists = new QGridLayout;
    lists->setContentsMargins(8, 4, 8, 0);
    const std::pair<QListWidget*, const char*> columns[] = {
        {lst_Contacts, "LBL374"}, {lst_Companies, "LBL373"}, {lst_Templates, "LBL370"}};
    int column = 0;
    for (const auto& [list, tag] : columns) {
        auto* label = new QLabel(this);
        label->setProperty("Tag", tag);
        list->setObjectName(list == lst_Contacts    ? "lst_Contacts"
                            : list == lst_Companies ? "lst_Companies"
                                                    : "lst_Templates");
        list->setMinimumSize(180, 220);
        lists->addWidget(label, 0, column);
        lists->addWidget(list, 1, column);
        ++column;
        // The init capture is there because C++17 does not let a lambda capture a structured
        // binding directly. The clicked item is ignored: restoreSelected works from the list's
        // current row.
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, list = list](QListWidgetItem*) { guarded([&] { ListDoubleClick(list); }); });
    }
    layout->addLayout(lists);
}

void frmUndelete::Form_Load() {
    SetupForm(this);
    if (auto* toolbar = findChild<QToolBar*>(QStringLiteral("Toolbar1"))) {
        connect(toolbar, &QToolBar::actionTriggered, this,
                [this](QAction* action) { guarded([&] { cToolbar1_ButtonClick(action->data().toString()); }); });
    }
    for (const UndeleteList* kind : {&contacts(), &companies(), &templates()}) fill(*kind);
}

void frmUndelete::Form_Activate() {
    UndeleteDone = false;
}

void frmUndelete::CancelKey() {
    leave();
}

bool frmUndelete::eventFilter(QObject* watched, QEvent* event) {
    // A click on another control can take the focus from a list, so the last one is remembered.
    // Until then the pointer is null, which restoreSelected accepts.
    if (event->type() == QEvent::FocusIn)
        for (QListWidget* list : {lst_Contacts, lst_Companies, lst_Templates})
            if (watched == list) lastFocused_ = list;
    return AddinForm::eventFilter(watched, event);
}

// ListQuery and ListCount are shared by the three lists, so after loading they describe the
// templates. The 0 given as selectId leaves nothing selected unless a row has id 0.
void frmUndelete::fill(const UndeleteList& kind) {
    ListQuery = QStringLiteral("Select * from %1 where User_ID = %2 and Deleted = true")
                    .arg(QLatin1String(kind.table), userId());
    ListCount = duruduz::FillList(connection(), ListQuery, this->*kind.list, QLatin1String(kind.nameColumn),
                                  QLatin1String(kind.idColumn), 0);
}

bool frmUndelete::undelete(const UndeleteList& kind, qint32 id) {
    const QString table = QLatin1String(kind.table), nameColumn = QLatin1String(kind.nameColumn),
                  idColumn = QLatin1String(kind.idColumn), user = userId(), number = QString::number(id);
    QString name;
    {
        // Reading the row first proves that it belongs to the current user id and is still
        // deleted, and fetches the name for the checks and the log.
        auto rs = connection().execute("Select " + nameColumn + " from " + table + " where User_Id = " + user +
                                       " and " + idColumn + " = " + number + " and Deleted = true");
        if (rs.eof()) return false;  // not a deleted row of this data set
        name = rs.field(0).toString();
    }
    // Two active rows of one name are what the edit dialogs never allow.
    if (!connection()
             .execute("Select " + idColumn + " from " + table + " where User_Id = " + user + " and " + nameColumn +
                      " = '" + duruduz::SqlQuote(name) + "' and not Deleted")
             .eof()) {
        ShowTimedMessage(2000, kind.nameTaken, 0, 0, 0, name);
        return false;
    }
    connection().execute("Update " + table + " set Deleted = false where User_id = " + user + " and " + idColumn +
                         " = " + number);
    // The row is already restored at this point, so a mail client error is kept as text and logged
    // below instead of making the restoration fail.
    QString mailFailure;
    // The mirror item of a personal contact loses the deletion mark its soft delete wrote.
    if (&kind == &contacts() && publieken().CurrentUserId != -1 && publieken().OutlookNamespace) {
        try {
            if (auto item = duruduz::FindOutlookContactItem(id)) {
                item->set(platform::mailclient::ContactField::User2, QString());
                item->save();
            }
        } catch (const platform::mailclient::MailClientError& e) {
            mailFailure = QString::fromUtf8(e.what());
        }
    }
    duruduz::WriteLog(connection(), publieken().CurrentUserId, QLatin1String(kind.topic), true, 0);
    duruduz::WriteLog(connection(), publieken().CurrentUserId, name + " undeleted.", false, 1);
    if (!mailFailure.isEmpty())
        duruduz::WriteLog(connection(), publieken().CurrentUserId,
                          "(*) Deletion mark of the Outlook contact not cleared: " + mailFailure, false, 1);
    fill(kind);
    return true;
}

bool frmUndelete::UndeleteContact(qint32 id) {
    return undelete(contacts(), id);
}
bool frmUndelete::UndeleteCompany(qint32 id) {
    return undelete(companies(), id);
}
bool frmUndelete::UndeleteTemplate(qint32 id) {
    return undelete(templates(), id);
}

void frmUndelete::restoreSelected(QListWidget* list) {
    // The row test must come before currentItem, which is null when there is no current row. A
    // current item need not be selected, hence the last test.
    if (!list || list->currentRow() < 0 || !list->currentItem()->isSelected()) return;
    if (CheckAccessMode(2) == 2) return;
    // Read before undelete runs, because its refill deletes the list's items.
    const qint32 id = duruduz::ListItemData(list, list->currentRow());
    // The three widgets are distinct, so at most one kind matches. A refusal after an earlier
    // success leaves the flag true.
    for (const UndeleteList* kind : {&contacts(), &companies(), &templates()})
        if (this->*kind->list == list && undelete(*kind, id)) UndeleteDone = true;
}

void frmUndelete::ListDoubleClick(QListWidget* list) {
    restoreSelected(list);
}

void frmUndelete::cToolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("Undelete")) {
        restoreSelected(lastFocused_);
    } else if (key == QLatin1String("Cancel")) {
        leave();
    }
}

void frmUndelete::leave() {
    AnimateClose(this);
    Hide();
}

bool ShowUndelete(QWidget* parent) {
    frmUndelete& form = DefaultInstance<frmUndelete>::get();
    // setParent without flags would turn the window into an embedded child; handing back its own
    // flags keeps it a window.
    if (parent) form.setParent(parent, form.windowFlags());
    form.ShowModal();
    // Copied before unload, after which form must not be used.
    const bool done = form.UndeleteDone;
    DefaultInstance<frmUndelete>::unload();
    return done;
}

}  // namespace addin
