/*
 * Lists the documents recorded for the current company and lets the user filter, rename, delete or
 * pick one. A selected row is read again in full into DocumentRecordset and its contact into
 * DocumentContact, and the commands work from those two. Opening and sending are not done here:
 * the choice is stored as an action number on CurrentCompany, the contact is copied to
 * CurrentContact, and the window unloads. Refilling the grid raises no selection signals, so code
 * that refills must select a row itself. The shared state needs a connection and a current company
 * before loading.
 */
#include "addin/windows/history/history_window.h"

#include "addin/core/db/database.h"
#include "addin/core/menus/menus.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTime>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace addin {

namespace {

constexpr qint16 kDeleteQuestion = 484;  // "Delete this document"
constexpr qint16 kHistoryFor = 471;      // "History for:"
constexpr qint16 kDescription = 229;
constexpr qint16 kDate = 473;
constexpr qint16 kTime = 474;

platform::ado::Connection& database() {
    // Dereferenced without a check, so a connection has to be set before any query here runs.
    return *publieken().AdoConnection;
}

bool corporate() {
    // A CurrentUserId of -1 marks the corporate data set; it decides the owner condition and the
    // title of the description prompt.
    return publieken().CurrentUserId == -1;
}

QString companyId() {
    return QString::number(publieken().CurrentCompany->lng_Company_Id());
}

// The documents of the company in the data set in use: the corporate set's company
// documents, or the user's own.
QString ownerCondition() {
    return corporate() ? QStringLiteral("((Documenthistory.Company_Doc) = True )")
                       : "((Documenthistory.User_Id) = " + QString::number(publieken().OwnUserId) + ")";
}

QString dateText(const QVariant& value) {
    // A real date is used as it is; otherwise the first ten characters are read as an ISO date, so
    // "2024-03-05 00:00:00" shows as 05-03-2024. Text that is no date is shown unchanged, and a
    // null gives an empty cell.
    QDate date = value.toDate();
    if (!date.isValid()) date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : value.toString();
}

QString timeText(const QVariant& value) {
    // Tries a real time, then the last eight characters, then the whole text as hours and minutes.
    // "1899-12-30 14:05:09" ends in 14:05:09 and shows as 14:05. Anything else is shown unchanged.
    QTime time = value.toTime();
    if (!time.isValid()) {
        const QString text = value.toString();
        time = QTime::fromString(text.right(8).trimmed(), QStringLiteral("HH:mm:ss"));
        if (!time.isValid()) time = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm"));
    }
    return time.isValid() ? time.toString(QStringLiteral("hh:mm")) : value.toString();
}

// The select list and joins of both queries. A template that was purged leaves its
// documents listed (a left join) with an empty template cell, so they can still be
// opened and deleted.
QString historySelect(bool perDocument) {
    // The text ends inside an open WHERE clause with a trailing space, so callers can append " and
    // ..." conditions and then the order. perDocument adds the ids that the selection needs. Two
    // contact ids are read: the joined one is null once the contact is gone, while
    // History_Contact_Id keeps the number stored with the document.
    return QStringLiteral(
               " SELECT Documenthistory.Doc_Id,  Documenthistory.Description ,  Documenthistory.DateCreated , "
               " Documenthistory.TimeCreated , ") +
           (perDocument ? QStringLiteral(" Documenthistory.Template_Id ,  Contacts.Contact_Id as Contact_Id, "
                                         " Documenthistory.Contact_Id as History_Contact_Id, ")
                        : QString()) +
           " Documenthistory.Location, Contacts.Fullname, Contacts.Fax,Contacts.Emailaddress, "
           " Template_Definition.Template_Name,  Documenthistory.Company_Id "
           " FROM (Documenthistory LEFT JOIN Contacts ON  Documenthistory.Contact_Id = Contacts.Contact_Id) "
           " LEFT JOIN Template_Definition ON  Documenthistory.Template_Id = Template_Definition.Template_Id "
           " Where (((Documenthistory.Company_Id) = " +
           companyId() + ") And " + ownerCondition() + ") ";
}

}  // namespace

frmHistoryTotal::frmHistoryTotal(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmHistoryTotal");
    setProperty("Tag", "HISTORYTOTAL");
    auto* layout = new QVBoxLayout(this);
    picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    layout->addWidget(picToolbar);
    FG = new QTableWidget(this);
    FG->setObjectName("FG");
    FG->setSelectionBehavior(QAbstractItemView::SelectRows);
    FG->setSelectionMode(QAbstractItemView::SingleSelection);
    FG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FG->verticalHeader()->hide();
    layout->addWidget(FG);
    HistoryMenu = new PopupMenu(this);
    HistoryMenu->setOwner(this);
    connect(HistoryMenu, &PopupMenu::clicked, this,
            [this](const QString& key) { guarded([this, key] { HistoryMenu_Click(key); }); });
    // Only the new row is taken from the signal. It is -1 when the grid loses its last row, and a
    // freshly inserted row has no items yet, so both are checked before the id is read.
    connect(FG, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && FG->item(row, ColDocId)) {
            const qint32 id = FG->item(row, ColDocId)->text().toInt();
            guarded([this, id] { SelectHistoryDocument(id); });
        }
    });
    // The double click has already made its row current, so EditDescription can work from
    // currentRow().
    connect(FG, &QTableWidget::cellDoubleClicked, this, [this] { guarded([this] { EditDescription(); }); });
    resize(900, 420);
}

frmHistoryTotal::~frmHistoryTotal() = default;

QToolBar* frmHistoryTotal::toolbar() const {
    return findChild<QToolBar*>("Toolbar1");
}

void frmHistoryTotal::Form_Load() {
    HistoryFilter.clear();
    NoDocuments = false;
    // The menu window must not repeat an earlier choice when this one ends by the close box.
    publieken().CurrentCompany->setIntActionToPerform(0);
    HistoryMenu->clear();
    SetupForm(this, {HistoryMenu});
    if (QToolBar* bar = toolbar()) {
        for (QAction* action : bar->actions()) {
            const QString key = action->data().toString();
            // Separators and actions without a key have no command to run. The key is captured by
            // value below because the connection outlives this loop.
            if (action->isSeparator() || key.isEmpty()) continue;
            connect(action, &QAction::triggered, this,
                    [this, key] { guarded([this, key] { RunHistoryCommand(key); }); });
        }
    }
    // Needed before any row is selected, as SelectHistoryDocument uses it without a null check.
    DocumentContact = std::make_unique<records::Duruduz>();
    if (modRegistry().FaxInstalled == "No") HistoryMenu->setEnabled(HistoryMenu->find("Fax"), false);
    setWindowTitle(LoadResString(kHistoryFor) + " " + publieken().CurrentCompany->strBedrijfsnaam());

    FG->clear();
    FG->setColumnCount(ColumnCount);
    const QStringList headers = {
        QString(), LoadResString(kDescription), LoadResString(kDate), LoadResString(kTime), "Duruduz", "Template"};
    // Headers and widths follow the column order. A new column needs an entry in both, since the
    // loop below reads widths up to ColumnCount.
    const int widths[] = {0, 240, 70, 70, 177, 176};
    FG->setHorizontalHeaderLabels(headers);
    FG->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int c = 0; c < ColumnCount; ++c) FG->setColumnWidth(c, widths[c]);
    FG->setColumnHidden(ColDocId, true);
    FillHistoryGrid();
    // "Show all" is found by position, as the seventh action, so the order of the toolbar matters;
    // the size test protects the index. It starts checked because the filter is empty at this
    // point.
    if (QToolBar* bar = toolbar(); bar && bar->actions().size() > 6) {
        QAction* showAll = bar->actions()[6];
        showAll->setCheckable(true);
        showAll->setChecked(true);
    }
}

void frmHistoryTotal::Form_Activate() {
    // The second action, also taken by position, is available to superusers only.
    if (QToolBar* bar = toolbar(); bar && bar->actions().size() > 1) {
        bar->actions()[1]->setEnabled(publieken().IsSuperuser);
    }
    HistoryFilter.clear();
    if (FG->rowCount() > 0) {
        FG->setCurrentCell(0, ColDescription);
        // Called directly because filling the grid already made the first row current with signals
        // blocked. Setting the same cell again raises no signal, and without this call no document
        // would be loaded.
        SelectHistoryDocument(FG->item(0, ColDocId)->text().toInt());
    }
}

void frmHistoryTotal::FillHistoryGrid() {
    const QString sql = historySelect(false) + HistoryFilter +
                        " order by Documenthistory.DateCreated desc , Documenthistory.TimeCreated desc ";
    platform::ado::Recordset rows = database().execute(sql);
    // Without the blocker, inserting rows and setting the current cell would run a selection query
    // in the middle of the fill. The price is that the caller has to select a row afterwards.
    const QSignalBlocker quiet(FG);
    FG->setRowCount(0);
    // Both ends at once means an empty result. NoDocuments records it, and a window already on
    // screen closes; during loading it is not visible yet, so only the flag is left.
    if (rows.bof() && rows.eof()) {
        ShowTimedMessage(1000, 437, 0, 0, 0, QString());
        NoDocuments = true;
        if (isVisible()) Unload();
        return;
    }
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        const int row = FG->rowCount();
        FG->insertRow(row);
        const auto cell = [&](int column, const QString& text, Qt::Alignment alignment) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(alignment | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes it when the rows are cleared at
            // the next fill.
            FG->setItem(row, column, item);
        };
        cell(ColDocId, rows["Doc_Id"].toString(), Qt::AlignLeft);
        cell(ColDescription, rows["Description"].toString(), Qt::AlignLeft);
        cell(ColDate, dateText(rows["DateCreated"].value()), Qt::AlignHCenter);
        cell(ColTime, timeText(rows["TimeCreated"].value()), Qt::AlignHCenter);
        cell(ColContact, rows["Fullname"].toString(), Qt::AlignLeft);
        cell(ColTemplate, rows["Template_Name"].toString(), Qt::AlignLeft);
    }
    // The date and time columns are at least wide enough for their text.
    for (int c : {ColDate, ColTime}) {
        // The old width is the minimum: at 70, contents of 58 leave it at 70 and contents of 84
        // widen it to 84. A later refill therefore does not narrow the column.
        const int width = FG->columnWidth(c);
        FG->resizeColumnToContents(c);
        FG->setColumnWidth(c, std::max(width, FG->columnWidth(c)));
    }
    FG->setCurrentCell(0, ColDescription);
}

void frmHistoryTotal::SelectHistoryDocument(qint32 documentId) {
    // The company and owner conditions apply here as well, so an id outside the current data set
    // finds no row.
    const QString sql = historySelect(true) + " and Doc_id = " + QString::number(documentId) +
                        " ORDER BY Documenthistory.DateCreated DESC, Documenthistory.TimeCreated DESC ";
    platform::ado::Recordset row = database().execute(sql);
    // Replaced before the test for an empty result, so that the values of the row selected earlier
    // cannot stay behind.
    DocumentRecordset = std::make_unique<Selected>();
    if (row.bof() && row.eof()) return;
    row.moveFirst();
    DocumentRecordset->docId = row["Doc_Id"].toInt();
    DocumentRecordset->location = row["Location"].toString();
    DocumentRecordset->description = row["Description"].toString();
    DocumentRecordset->contactId = row["Contact_Id"].toInt();  // 0 when the contact is gone
    DocumentRecordset->historyContactId = row["History_Contact_Id"].toInt();
    DocumentRecordset->templateId = row["Template_Id"].toInt();
    // The path is passed on through the company, where it remains after this window has gone.
    publieken().CurrentCompany->setStrDocumentForMerge(DocumentRecordset->location);
    DocumentContact->setContact_Id(DocumentRecordset->contactId > 0 ? DocumentRecordset->contactId : 0);
    DocumentContact->Read_From_Recordset();
    // Items the document's contact cannot take are greyed, never removed: a later row's
    // contact may take them.
    UpdateActionAvailability(*DocumentContact, *publieken().CurrentCompany, *HistoryMenu, true);
}

// Works in a fixed order: ask, close the document in the word processor, remove the file, delete
// the row, refill. Declining the question changes nothing.
void frmHistoryTotal::Delete_Document_From_History(qint32 documentId, const QString& location) {
    qint32 style = kStyleDefaultButton2;
    const QString description = DocumentRecordset ? DocumentRecordset->description : QString();
    if (!AskQuestion(style, kDeleteQuestion, 0, 0, 0, "\r\n" + description, true)) return;
    const QFileInfo file(location);
    // With an empty path or a file that no longer exists, only the row is deleted, so an entry
    // whose file is gone can still be cleared.
    if (!location.isEmpty() && file.exists()) {
        if (auto* word = publieken().WordApp.data()) {
            // Counts down because closing a document moves the later ones up. With three open,
            // closing number 2 turns number 3 into 2, and that one has been looked at already.
            for (int i = word->documentCount(); i >= 1; --i) {
                platform::wordproc::Document* open = word->document(i);
                // Full paths are compared in upper case, so a difference in letter case does not
                // hide the open document. It is closed unsaved, since its file is about to go.
                if (open && open->fullName().toUpper() == file.absoluteFilePath().toUpper()) {
                    word->closeDocument(open, platform::wordproc::Application::DoNotSaveChanges);
                }
            }
        }
        if (!QFile::remove(location)) {
            ShowTimedMessage(1000, 430, 0, 0, 0, "\r\n" + location);
            return;  // the row stays, so the document can still be found and deleted
        }
        ShowTimedMessage(1000, 429, 0, 0, 0, QString());
    }
    database().execute("Delete from documentHistory where Doc_Id = " + QString::number(documentId));
    refill();
}

void frmHistoryTotal::refill() {
    FillHistoryGrid();
    // Selects explicitly, as the fill kept its signals quiet. When nothing was found there is no
    // current row to read.
    if (!NoDocuments && FG->rowCount() > 0) SelectHistoryDocument(FG->item(FG->currentRow(), ColDocId)->text().toInt());
}

// Stores the action and the contact for the code that runs after this window. Both must be set
// before Unload(), because Form_QueryUnload replaces DocumentContact with an empty record and the
// chosen contact would be lost.
void frmHistoryTotal::chooseAndLeave(qint16 action) {
    publieken().CurrentCompany->setIntActionToPerform(action);
    publieken().CurrentContact->setContact_Id(DocumentContact->Contact_Id());
    publieken().CurrentContact->Read_From_Recordset();
    Unload();
}

void frmHistoryTotal::RunHistoryCommand(const QString& key) {
    if (!DocumentRecordset) return;
    if (key == "DocumentOpen") {
        chooseAndLeave(1);
    } else if (key == "DocumentDelete") {
        Delete_Document_From_History(DocumentRecordset->docId, DocumentRecordset->location);
    } else if (key == "Send") {
        // Below the "Send" button, in the window's own pixels.
        QPoint at(0, 0);
        // Looks up the button widget behind the action to place the menu at its lower left corner.
        // Without a toolbar or a widget the menu appears at the window's origin.
        if (QToolBar* bar = toolbar()) {
            for (QAction* action : bar->actions()) {
                if (action->data().toString() == key) {
                    if (QWidget* button = bar->widgetForAction(action))
                        at = button->mapTo(this, QPoint(0, button->height()));
                }
            }
        }
        HistoryMenu->showAt(at.x(), at.y());
    } else if (key == "Duruduz") {
        // By the contact the row names, also when that contact is gone: filtering on the
        // missing joined row would hide the document itself.
        HistoryFilter = " and documenthistory.Contact_Id = " + QString::number(DocumentRecordset->historyContactId);
        refill();
    } else if (key == "Template") {
        // Each filter replaces the previous one, so filtering on a template after a contact shows
        // that template's documents for all contacts of the company.
        HistoryFilter = " and documenthistory.Template_Id = " + QString::number(DocumentRecordset->templateId);
        refill();
    } else if (key == "ShowAll") {
        HistoryFilter.clear();
        refill();
    } else if (key == "Close") {
        // Action 0 leaves the window with nothing to be done to the document.
        chooseAndLeave(0);
    }
}

void frmHistoryTotal::HistoryMenu_Click(const QString& key) {
    // Turns a menu key into the action number, for example "EmailAttm" into 4. An unknown key
    // gives 0 and is ignored, because passing 0 on would close the window just as "Close" does.
    const qint16 action = key == "Fax" ? 2 : key == "Email" ? 3 : key == "EmailAttm" ? 4 : key == "Printer" ? 5 : 0;
    if (action == 0) return;
    chooseAndLeave(action);
}

void frmHistoryTotal::EditDescription() {
    const int row = FG->currentRow();
    if (row < 0 || !DocumentRecordset) return;
    const QString title = corporate() ? modRegistry().CorporateTitle : modRegistry().PersonalTitle;
    const std::optional<QString> answer =
        platform::dialogs::promptText(title, LoadResString(438), FG->item(row, ColDescription)->text());
    // No value means the prompt was cancelled; an empty answer is treated the same way, so a
    // description cannot be blanked here.
    if (answer && !answer->isEmpty()) {
        // The description is free text inside a quoted SQL literal, so it goes through SqlQuote;
        // the id is a number and needs no quoting.
        database().execute("Update documenthistory set Description = '" + duruduz::SqlQuote(*answer) +
                           "' where Doc_Id = " + QString::number(DocumentRecordset->docId));
        FillHistoryGrid();
    }
    // The refill moved the cursor to the first row, so it is put back on the edited one, provided
    // the list still reaches that far.
    if (row < FG->rowCount()) FG->setCurrentCell(row, ColDescription);
}

bool frmHistoryTotal::Form_KeyDown(QKeyEvent* event) {
    // Enter does the same as "DocumentOpen", but only once a document has been loaded.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && DocumentRecordset) {
        chooseAndLeave(1);
        return true;
    }
    return false;
}

bool frmHistoryTotal::Form_QueryUnload(UnloadMode) {
    DocumentContact.reset();
    // An empty record takes the old one's place, so DocumentContact is never left null while the
    // window is closing.
    DocumentContact = std::make_unique<records::Duruduz>();
    records::Company& company = *publieken().CurrentCompany;
    // The company's history flag is switched off and its record read again on each way out, as the
    // unload request passes through here. Returning true lets the unload go on.
    company.setBlnDocumentHistory(false);
    company.Read_From_Recordset();
    return true;
}

void frmHistoryTotal::Form_Unload() {
    DocumentRecordset.reset();
    AnimateClose(this);
}

}  // namespace addin
