#pragma once
// frmLogging, the log viewer: the topics of the data set's log (table Logging) in a grid,
// oldest date first and, within one date, the latest time first; the lines of the current
// topic (table LoggingDetails, in the order they were written) in the pane beside it.
// "Print" prints the log, "Delete" removes the whole log of the data set in use after a
// question that is always asked, "Close" leaves. The opener sets bln_One_Topic and
// lng_Topic_Id before the window loads; ShowLogViewer does that and shows it modally.

#include "addin/windows/base/form.h"

#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QTableWidget;
class QToolBar;

namespace addin {

class frmLogging : public AddinForm {
    Q_OBJECT
public:
    explicit frmLogging(QWidget* parent = nullptr);

    // The grid's columns, counted from 0 here: the hidden topic id first.
    enum Column { ColTopicId = 0, ColDatum, ColTijd, ColOmschrijving, ColumnCount };

    bool bln_One_Topic = false;  // only the topic lng_Topic_Id
    qint32 lng_Topic_Id = 0;

    QTableWidget* grd_Topics;
    QPlainTextEdit* Picture1;  // the detail pane
    QWidget* picToolbar;

    // Prints the current topic or the whole log (asked, always, outside one-topic mode)
    // on the log printer; says what happened.
    void PrintTXTFile();
    // A toolbar button by its key: "Close", "Print", "Delete".
    void RunLoggingCommand(const QString& key);
    QToolBar* toolbar() const;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

private:
    void Load_Topics();
    void Show_Topic_Details();
    void DeleteLog();
    QString currentTopicId() const;
};

// Shows the log viewer modally: the whole log for a topic id of 0, else that topic only.
void ShowLogViewer(QWidget* parent, qint32 topicId);

// Makes the log viewer what a mailing run opens after its "View errors" question.
void registerLogViewer();

}  // namespace addin
