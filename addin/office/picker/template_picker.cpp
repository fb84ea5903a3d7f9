/*
 * Lets the current user pick one of their templates and makes a document from it. The constructor
 * builds the list and fills it once, and each show makes sure a row is selected. A double click
 * and Enter both end in AcceptSelection, which reads the template id stored with the row. Keys
 * pressed in the list pass through the event filter first, and those it leaves alone go on to the
 * list and the dialog.
 */
#include "addin/office/picker/template_picker.h"

#include "addin/core/db/database.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/window_routines.h"
#include "addin/office/help/help_link.h"
#include "addin/office/lookup/fast_lookup.h"
#include "addin/office/templates/documents.h"
#include "platform/dialogs/dialogs.h"
#include "platform/wordproc/document.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace addin::office {

namespace {
constexpr const char* kHelpPage = "12";
}

// Returns a reference to one process-wide function, so a replacement assigned through it stays in
// force for later pickers until it is assigned again.
std::function<int(QDialog&)>& frmChooseTemplateInWord::modalRunner() {
    static std::function<int(QDialog&)> runner = [](QDialog& dialog) { return dialog.exec(); };
    return runner;
}

frmChooseTemplateInWord::frmChooseTemplateInWord(QWidget* parent) : QDialog(parent) {
    setObjectName("frmChooseTemplateInWord");
    setProperty("Tag", "CHOOSETEMPLATEINWORD");
    auto* layout = new QVBoxLayout(this);
    lst_Templates = new QListWidget(this);
    lst_Templates->setObjectName("lst_Templates");
    lst_Templates->installEventFilter(this);
    layout->addWidget(lst_Templates);
    connect(lst_Templates, &QListWidget::itemDoubleClicked, this, [this] { AcceptSelection(); });
    resize(320, 360);
    Form_Load();
}

void frmChooseTemplateInWord::Form_Load() {
    SetupForm(this);
    // Without a connection the list stays empty, and AcceptSelection then returns at its row
    // check.
    if (!publieken().AdoConnection) {
        return;
    }
    duruduz::FillList(*publieken().AdoConnection,
                      "Select Template_Id,Template_Name  from Template_Definition where user_Id  = " +
                          QString::number(publieken().CurrentUserId) + " and not Deleted order by Template_Name",
                      lst_Templates, "Template_Name", "Template_Id", 0);
}

void frmChooseTemplateInWord::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void frmChooseTemplateInWord::Form_Activate() {
    if (lst_Templates->currentRow() < 0) {
        duruduz::SelectFirstListItem(lst_Templates);
    }
}

void frmChooseTemplateInWord::AcceptSelection() {
    const int row = lst_Templates->currentRow();
    if (row < 0) {
        return;
    }
    qint32 style = 0;
    if (!AskQuestion(style, 178, 0, 0, 0, QString(), false)) {
        return;
    }
    // Set before the document is made, so the id also stands when NewDocumentFromTemplate throws a
    // DocumentError.
    ChosenTemplateId = duruduz::ListItemData(lst_Templates, row);
    AnimateClose(this);
    hide();
    qint32 number = 0;
    try {
        NewDocumentFromTemplate(number, ChosenTemplateId);
    } catch (const platform::wordproc::DocumentError& error) {
        platform::dialogs::error(messageTitle(), error.message());
    }
    UnloadMe();
}

// Escape in the list ends here too, so the dialog result is Accepted on that path as well;
// ChosenTemplateId is still 0 if no row was accepted.
void frmChooseTemplateInWord::UnloadMe() {
    done(QDialog::Accepted);
    hide();
}

bool frmChooseTemplateInWord::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lst_Templates) {
        if (event->type() == QEvent::FocusIn) {
            FieldGotFocus(lst_Templates);
        } else if (event->type() == QEvent::FocusOut) {
            FieldLostFocus(lst_Templates);
        } else if (event->type() == QEvent::KeyPress && lst_Templates->count() > 0) {
            // Reached only when the list has rows. With an empty list Escape goes on to QDialog,
            // which closes without the question.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                AcceptSelection();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                qint32 style = 0;
                if (AskQuestion(style, 150, 0, 0, 0, QString(), false)) {
                    UnloadMe();
                }
                // Consumed even when the answer is no, because QDialog would otherwise close on
                // the same key.
                return true;
            }
            if (OpenFastLookupOnKey(lst_Templates, *key, modalRunner())) {
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmChooseTemplateInWord::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        OpenHelpPage(this, kHelpPage);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace addin::office
