/*
 * Lists the current user's mailings that have members and hands the chosen id back through public
 * fields, because the opener reads them after the modal show. Loading fills the list and marks the
 * form cancelled when it stays empty; activation then closes it at once or selects the first row.
 * Enter and double click both end in the same accept step, which asks for confirmation before it
 * stores the id and hides the form.
 */
#include "addin/core/db/database.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/window_routines.h"
#include "addin/office/help/help_link.h"
#include "addin/office/lookup/fast_lookup.h"
#include "addin/office/mailings/mailings.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace addin::office {

frmChooseMailingFromWord::frmChooseMailingFromWord(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmChooseMailingFromWord");
    setProperty("Tag", "CHOOSEMAILINGFROMWORD");
    auto* layout = new QVBoxLayout(this);
    lst_Mailings = new QListWidget(this);
    lst_Mailings->setObjectName("lst_Mailings");
    layout->addWidget(lst_Mailings);
    connect(lst_Mailings, &QListWidget::itemDoubleClicked, this, [this] { guarded([this] { AcceptSelection(); }); });
    resize(320, 360);
}

void frmChooseMailingFromWord::Form_Load() {
    SetupForm(this);
    // Only mailings with at least one member; fax mailings only where the fax service runs them.
    QString sql = " SELECT DISTINCT Mailing_Definition.Mailing_Id, Mailing_Definition.Mailing_Name, "
                  " Mailing_Definition.User_Id  FROM Mailing_Definition INNER JOIN RelationContactsAndMailing ON "
                  " Mailing_Definition.Mailing_Id = RelationContactsAndMailing.Mailing_Id "
                  " Where Mailing_Definition.User_Id = " +
                  QString::number(publieken().CurrentUserId);
    if (!publieken().IsWindowsNT) sql += " and fax = false ";
    sql += " Order by mailing_Definition.mailing_name ";
    // Without a connection the row count is 0, the same as for an empty result, so the next line
    // marks the form cancelled instead of failing.
    const int rows = publieken().AdoConnection
                         ? duruduz::FillList(*publieken().AdoConnection, sql, lst_Mailings, "Mailing_Name", "Mailing_Id", 0)
                         : 0;
    MailingCancelled = rows == 0;
}

void frmChooseMailingFromWord::Form_Activate() {
    // An empty list was marked in Form_Load; the id is set to 0 so that the opener finds nothing
    // chosen.
    if (MailingCancelled) {
        ChosenMailingId = 0;
        AnimateClose(this);
        Hide();
        return;
    }
    duruduz::SelectFirstListItem(lst_Mailings);
}

void frmChooseMailingFromWord::AcceptSelection() {
    const int row = lst_Mailings->currentRow();
    if (row < 0) return;
    qint32 style = 0;
    if (!AskQuestion(style, 266, 0, 0, 0, QString(), false)) return;
    ChosenMailingId = duruduz::ListItemData(lst_Mailings, row);
    AnimateClose(this);
    Hide();
}

void frmChooseMailingFromWord::CancelKey() {
    qint32 style = 0;
    if (AskQuestion(style, 150, 0, 0, 0, QString(), false)) {
        MailingCancelled = true;
        AnimateClose(this);
        Hide();
    }
}

bool frmChooseMailingFromWord::Form_KeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        OpenHelpPage(this, QString());
        return true;
    }
    // F1 is handled above this test so that help opens on an empty list too; Enter and the
    // type-ahead search below need a row.
    if (lst_Mailings->count() == 0) return false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        AcceptSelection();
        return true;
    }
    return OpenFastLookupOnKey(lst_Mailings, *event, runModal);
}

}  // namespace addin::office
