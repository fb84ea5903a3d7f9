/*
 * Shows the log of the current user id in a modal window, with the topics in a table and the lines
 * of the chosen topic beside it, and lets the user print or delete that log. ShowLogViewer sets
 * bln_One_Topic and lng_Topic_Id before loading, because the queries, the print question and the
 * Delete button depend on them. A change of row in the table makes Show_Topic_Details query the
 * lines again; code that fills or positions the table blocks its signals to prevent that. Each
 * query and delete is limited to the User_Id from dataSet.
 */
#include "addin/admin/logging/log_viewer.h"

#include "addin/admin/logging/log_print.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "addin/office/mailings/mailings.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace addin {
namespace {

constexpr qint16 kDate = 473;
constexpr qint16 kTopic = 476;
constexpr qint16 kTime = 474;
constexpr qint16 kPrintOnlyThisSubject = 477;
constexpr qint16 kDetailsSentToPrinter = 478;
constexpr qint16 kLogfileDeleted = 399;

platform::ado::Connection& database() {
    // The shared connection is dereferenced as it is, so it has to be set before the window loads.
    return *publieken().AdoConnection;
}

QString dataSet() {
    // Read anew at each call, so a statement uses the user id that is current when it is built.
    return QString::number(publieken().CurrentUserId);
}

}  // namespace

frmLogging::frmLogging(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmLogging");
    setProperty("Tag", "LOGGING");
    auto* layout = new QVBoxLayout(this);
    picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    layout->addWidget(picToolbar);
    auto* panes = new QHBoxLayout;
    grd_Topics = new QTableWidget(this);
    grd_Topics->setObjectName("grd_Topics");
    grd_Topics->setSelectionBehavior(QAbstractItemView::SelectRows);
    grd_Topics->setSelectionMode(QAbstractItemView::SingleSelection);
    grd_Topics->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd_Topics->verticalHeader()->hide();
    Picture1 = new QPlainTextEdit(this);
    Picture1->setObjectName("Picture1");
    Picture1->setReadOnly(true);
    Picture1->setLineWrapMode(QPlainTextEdit::NoWrap);
    panes->addWidget(grd_Topics, 1);
    panes->addWidget(Picture1, 1);
    layout->addLayout(panes);
    // The signal also fires for a move to another column of the same row, which would only repeat
    // the same query.
    connect(grd_Topics, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow) {
        if (row != previousRow) guarded([this] { Show_Topic_Details(); });
    });
    resize(760, 380);
}

QToolBar* frmLogging::toolbar() const {
    // Answers null when there is no child toolbar of this name. The constructor makes none, so
    // Form_Load looks for it after SetupForm and checks the result.
    return findChild<QToolBar*>("Toolbar1");
}

void frmLogging::Form_Load() {
    SetupForm(this);
    if (QToolBar* bar = toolbar()) {
        for (QAction* action : bar->actions()) {
            const QString key = action->data().toString();
            if (action->isSeparator() || key.isEmpty()) continue;
            // The key is captured by value, because the local variable is gone by the time the
            // action is triggered.
            connect(action, &QAction::triggered, this,
                    [this, key] { guarded([this, key] { RunLoggingCommand(key); }); });
            // Deleting takes the whole log of the data set, so it is not offered on one topic.
            if (key == "Delete" && bln_One_Topic) action->setEnabled(false);
        }
    }
    grd_Topics->setColumnCount(ColumnCount);
    grd_Topics->setHorizontalHeaderLabels(
        {QString(), LoadResString(kDate), LoadResString(kTime), LoadResString(kTopic)});
    const int widths[] = {0, 100, 70, 170};
    for (int c = 0; c < ColumnCount; ++c) grd_Topics->setColumnWidth(c, widths[c]);
    // Hidden but still filled, as currentTopicId reads the id of the selected topic from this
    // column.
    grd_Topics->setColumnHidden(ColTopicId, true);
    grd_Topics->horizontalHeader()->setStretchLastSection(true);
    // Comes last because the cells can only be set once the columns exist.
    Load_Topics();
}

void frmLogging::Form_Activate() {
    setWindowTitle("Logging");
    grd_Topics->setFocus();
    if (grd_Topics->rowCount() > 0) {
        // Keeps setCurrentCell from loading the details, which the call below does once. That call
        // stands outside the condition, so an empty table is handled too.
        const QSignalBlocker quiet(grd_Topics);
        grd_Topics->setCurrentCell(0, ColDatum);
    }
    Show_Topic_Details();
}

void frmLogging::Form_Unload() {
    AnimateClose(this);
}

void frmLogging::Load_Topics() {
    // The desc belongs to tijd alone: days run from old to new, and within a day the latest time
    // comes first.
    const QString order = QStringLiteral(" order by datum,tijd desc ");
    const QString sql = bln_One_Topic ? "Select * from Logging where Id = " + QString::number(lng_Topic_Id) +
                                            " and User_Id = " + dataSet() + order
                                      : "Select * from Logging where User_Id = " + dataSet() + order;
    platform::ado::Recordset rows = database().execute(sql);
    // Removing and inserting rows can move the current cell, and each move would start a query for
    // the details.
    const QSignalBlocker quiet(grd_Topics);
    grd_Topics->setRowCount(0);
    for (; !rows.eof(); rows.moveNext()) {
        const int row = grd_Topics->rowCount();
        grd_Topics->insertRow(row);
        const QDate datum = storedDate(rows["Datum"].value());
        const QTime tijd = storedTime(rows["Tijd"].value());
        // The cells follow the order of the headings set in Form_Load. A date or time that cannot
        // be parsed is shown as stored.
        const QString cells[] = {
            rows["Id"].toString(), datum.isValid() ? datum.toString("dd-MM-yyyy") : rows["Datum"].toString(),
            tijd.isValid() ? tijd.toString("hh:mm") : rows["Tijd"].toString(), rows["Topic"].toString()};
        // The table takes ownership of the items and deletes them when rows are removed.
        for (int c = 0; c < ColumnCount; ++c) grd_Topics->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    rows.close();
}

QString frmLogging::currentTopicId() const {
    const int row = grd_Topics->currentRow();
    // The current row is -1 while nothing is selected; the answer is then an empty text, which
    // callers must test before putting it into SQL.
    const QTableWidgetItem* cell = row >= 0 ? grd_Topics->item(row, ColTopicId) : nullptr;
    return cell ? cell->text() : QString();
}

void frmLogging::Show_Topic_Details() {
    Picture1->clear();
    // A window opened for one topic uses the id it was given, not the selection, so its lines
    // appear even if the table has no row for it.
    const QString topic = bln_One_Topic && lng_Topic_Id > 0 ? QString::number(lng_Topic_Id) : currentTopicId();
    if (topic.isEmpty()) return;
    // In the order the lines were written (without an order the database may return them
    // in any order), and only the data set's own: a topic id handed in from outside never
    // shows another data set's lines.
    platform::ado::Recordset lines =
        database().execute("Select LineMessage from LoggingDetails where Topic_Id = " + topic +
                           " and User_Id = " + dataSet() + " order by Id");
    QStringList text;
    for (; !lines.eof(); lines.moveNext()) text << lines["LineMessage"].toString();
    lines.close();
    Picture1->setPlainText(text.join(u'\n'));
    grd_Topics->setFocus();
}

void frmLogging::PrintTXTFile() {
    // Stays true in a window for one topic, where there is nothing to choose and the question is
    // skipped.
    bool onlySelected = true;
    if (!bln_One_Topic) {
        qint32 style = 0;
        onlySelected = AskQuestion(style, kPrintOnlyThisSubject, 0, 0, 0, QString(), true);
    }
    const QString topic = currentTopicId();
    std::vector<LogPrintRow> rows;
    // With one topic wanted but none selected, the query would end in an empty id. It is skipped,
    // and the empty rows lead to the message below.
    if (!onlySelected || !topic.isEmpty()) {
        // The inner join leaves out topics without detail lines, so they get no header in the
        // print.
        const QString head =
            QStringLiteral(
                "SELECT LoggingDetails.Topic_Id, Logging.Datum, Logging.Tijd, Logging.Topic, LoggingDetails.Indent, "
                "LoggingDetails.LineMessage FROM Logging INNER JOIN LoggingDetails ON Logging.Id = "
                "LoggingDetails.Topic_Id "
                "Where LoggingDetails.User_Id = ") +
            dataSet();
        // LogPrintLines needs the lines of a topic together, which the sort on Topic_Id ensures,
        // highest id first. The sort on Id then keeps the lines within a topic in ascending order.
        const QString sql = head + (onlySelected ? " And LoggingDetails.Topic_Id = " + topic : QString()) +
                            " ORDER BY LoggingDetails.Topic_Id DESC, LoggingDetails.Id";
        platform::ado::Recordset result = database().execute(sql);
        for (; !result.eof(); result.moveNext()) {
            // The values fill LogPrintRow by position, so their order must match its fields. Tijd
            // stays text here because LogPrintLines parses it.
            rows.push_back({result["Topic_Id"].toInt(), storedDate(result["Datum"].value()), result["Tijd"].toString(),
                            result["Topic"].toString(), result["Indent"].toInt(), result["LineMessage"].toString()});
        }
        result.close();
    }
    if (rows.empty()) {
        ShowTimedMessage(1000, 0, 0, 0, 0, "The log holds no lines to print.");
        return;
    }
    const std::unique_ptr<QPrinter> printer = LogPrinter();
    const QString failure = PrintTextLines(*printer, LogPrintLines(rows, onlySelected, QDateTime::currentDateTime()));
    if (!failure.isEmpty()) {
        platform::dialogs::error(messageTitle(), "The log was not printed.\n" + failure);
        return;
    }
    ShowTimedMessage(1000, kDetailsSentToPrinter, 0, 0, 0, QString());
}

void frmLogging::DeleteLog() {
    if (CheckAccessMode(2) == 2) return;
    qint32 style = kStyleDefaultButton2;
    if (!AskQuestion(style, 0, 0, 0, 0, "Delete the whole log of this data set ?", true)) return;
    platform::ado::Connection& db = database();
    // Both tables are emptied in one transaction, so a failure of the second delete cannot leave
    // lines without their topics.
    db.beginTrans();
    try {
        db.execute("Delete * from Logging where User_Id = " + dataSet());
        db.execute("Delete * from LoggingDetails where User_Id = " + dataSet());
        db.commitTrans();
    } catch (...) {
        // An exception from the rollback is dropped here, so that the rethrow below passes on the
        // first one, which tells why the delete failed.
        try {
            db.rollbackTrans();
        } catch (...) {
        }
        throw;  // the window's handler shows the database's message; the log is as it was
    }
    ShowTimedMessage(1000, kLogfileDeleted, 0, 0, 0, QString());
    // The table still shows the deleted topics, so the window is closed rather than refilled.
    Unload();
}

// The key is the data of the toolbar action, connected in Form_Load; a key other than these three
// does nothing.
void frmLogging::RunLoggingCommand(const QString& key) {
    if (key == "Close") {
        Unload();
    } else if (key == "Print") {
        PrintTXTFile();
    } else if (key == "Delete") {
        DeleteLog();
    }
}

void ShowLogViewer(QWidget* parent, qint32 topicId) {
    frmLogging window(parent);
    // An id of 0 or less opens the whole log. Both fields must be set before LoadForm, since
    // loading the topics depends on them.
    window.bln_One_Topic = topicId > 0;
    window.lng_Topic_Id = topicId;
    window.LoadForm();
    window.ShowModal();
    // Close and a completed delete unload the window themselves, so this covers the other ways of
    // ending the dialog.
    if (window.loaded()) window.Unload();
}

void registerLogViewer() {
    // Has to run before the mailings code calls showLogTopic. The window then opens without a
    // parent.
    office::mailingServices().showLogTopic = [](qint32 topicId) { ShowLogViewer(nullptr, topicId); };
}

}  // namespace addin
