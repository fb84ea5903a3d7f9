#pragma once
// frmHistoryTotal: the documents filed for the current company, newest first, and what
// the user wants done with one of them. The window only chooses: it leaves the action
// (1 open, 2 fax, 3 e-mail as text, 4 e-mail as attachment, 5 print; 0 nothing) and the
// document's file in CurrentCompany for the menu window, which carries it out after the
// modal show. Deleting a document and editing its description happen here.

#include "addin/windows/base/form.h"

#include <QString>
#include <memory>

class QTableWidget;
class QToolBar;

namespace addin {
class PopupMenu;
namespace records {
class Duruduz;
}

class frmHistoryTotal : public AddinForm {
    Q_OBJECT
public:
    explicit frmHistoryTotal(QWidget* parent = nullptr);
    ~frmHistoryTotal() override;

    // The grid's columns, counted from 0 here: the hidden document id first.
    enum Column { ColDocId = 0, ColDescription, ColDate, ColTime, ColContact, ColTemplate, ColumnCount };

    QTableWidget* FG;
    QWidget* picToolbar;
    PopupMenu* HistoryMenu;
    QString HistoryFilter;  // an extra condition of the grid's query; "" lists all
    // Set when loading found no documents: the window was never shown and is unloaded.
    bool NoDocuments = false;

    void FillHistoryGrid();
    void SelectHistoryDocument(qint32 documentId);
    // Removes the document after a question (always asked): an open copy is closed
    // unsaved, the file deleted, then its row; a file that cannot be deleted keeps its
    // row (message 430). A file that is gone already only loses its row.
    void Delete_Document_From_History(qint32 documentId, const QString& location);
    // A toolbar button by its key.
    void RunHistoryCommand(const QString& key);
    // The "Send" popup's item by its key.
    void HistoryMenu_Click(const QString& key);
    // A double click on a row: asks for a new description.
    void EditDescription();
    QToolBar* toolbar() const;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void Form_Unload() override;
    bool Form_KeyDown(QKeyEvent* event) override;

private:
    void chooseAndLeave(qint16 action);
    void refill();

    std::unique_ptr<records::Duruduz> DocumentContact;
    // The selected document's row.
    struct Selected {
        qint32 docId = 0;
        QString location;
        QString description;
        qint32 contactId = 0;         // of the joined Contacts row, 0 without one
        qint32 historyContactId = 0;  // as the history row holds it
        qint32 templateId = 0;
    };
    std::unique_ptr<Selected> DocumentRecordset;
};

}  // namespace addin
