/*
 * Takes a template name from the box, checks it and leaves the result in public members for the
 * opener. Form_Load fills the box and clears the old flags, ToolbarClick or a cancelling path sets
 * the new ones, and CloseTemplateDialog hides the window so that they can still be read. A refused
 * name closes the dialog too, so there is no second try in the same show. blnNewTemplate and
 * strTemplateName must be set before loading, because Form_Load reads them.
 */
#include "addin/windows/templates/edit_template.h"

#include "addin/core/db/database.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/window_routines.h"
#include "platform/ado/ado.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace addin {

namespace {
constexpr const char* kPlaceholder = "New template name";
}

frmEditTemplate::frmEditTemplate(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmEditTemplate");
    setProperty("Tag", "EDITTEMPLATE");
    setFixedSize(400, 100);
    picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    picToolbar->setGeometry(0, 0, 400, 44);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setProperty("Tag", "LBL_308");
    Label1->setGeometry(8, 60, 100, 22);
    txt_TemplateName = new QLineEdit(this);
    txt_TemplateName->setObjectName("txt_TemplateName");
    txt_TemplateName->setProperty("Tag", "TXT");
    txt_TemplateName->setGeometry(112, 60, 280, 22);
    Label1->setBuddy(txt_TemplateName);
    watchFieldFocus(this);
}

void frmEditTemplate::Form_Load() {
    SetupForm(this);
    // The constructor makes no Toolbar1, so the lookup follows SetupForm; without a toolbar
    // nothing is connected.
    if (auto* toolbar = findChild<QToolBar*>("Toolbar1")) {
        connect(toolbar, &QToolBar::actionTriggered, this,
                [this](QAction* action) { guarded([this, action] { ToolbarClick(action->data().toString()); }); });
    }
    blnEditInWord = false;
    if (blnNewTemplate) {
        blnNewCancelled = false;
        txt_TemplateName->setText(kPlaceholder);
    } else {
        blnChangeCancelled = false;
        txt_TemplateName->setText(strTemplateName);
    }
    txt_TemplateName->selectAll();
}

void frmEditTemplate::ToolbarClick(const QString& key) {
    if (key == "SaveAndClose") {
        CheckTemplateName();
    } else if (key == "EditTemplateInWord") {
        // Set before the check, since a refused name goes through cancel(), which clears it again.
        blnEditInWord = true;
        CheckTemplateName();
    } else if (key == "DontSaveAndClose") {
        cancel();
    } else {
        return;
    }
    CloseTemplateDialog();
}

void frmEditTemplate::cancel() {
    if (blnNewTemplate) {
        blnNewCancelled = true;
    } else {
        blnChangeCancelled = true;
    }
    blnEditInWord = false;
}

void frmEditTemplate::CheckTemplateName() {
    const QString name = txt_TemplateName->text();
    // The untouched placeholder counts as no name, but only for a new template; a rename is not
    // refused for that text.
    if (blnNewTemplate && name == kPlaceholder) {
        cancel();
        ShowTimedMessage(2000, 154, 0, 0, 0, {});
        return;
    }
    // Renaming "Letter" to "Letter" passes: the query asks for that name and also excludes it as
    // the old one, so no row is left.
    if (TemplateNameExists(name, blnNewTemplate ? QString() : strTemplateName)) {
        cancel();
        ShowTimedMessage(2000, 155, 0, 0, 0, {});
        return;
    }
    if (name.trimmed().isEmpty()) {
        cancel();
        ShowTimedMessage(2000, 154, 0, 0, 0, {});
        return;
    }
    // Stored untrimmed, and left alone by the refusals above, so it counts only when the cancel
    // flag is clear.
    strSavedTemplateName = name;
}

bool frmEditTemplate::TemplateNameExists(const QString& name, const QString& oldName) const {
    QString sql = "Select Template_Name from Template_Definition where Template_Name = '" + duruduz::SqlQuote(name) +
                  "' and not deleted";
    if (!oldName.isEmpty()) {
        sql += " and Template_Name <> '" + duruduz::SqlQuote(oldName) + "'";
    }
    sql += " and User_Id = " + QString::number(publieken().CurrentUserId);
    platform::ado::Recordset rows = publieken().AdoConnection->execute(sql);
    const bool exists = !rows.eof();
    rows.close();
    return exists;
}

bool frmEditTemplate::Form_KeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    if (event->modifiers() & Qt::AltModifier) return true;  // Alt+Escape does nothing
    qint32 style = kStyleDefaultButton2;
    if (AskQuestion(style, 156, 0, 0, 0, {}, false)) {
        // Both flags are set here, whichever case is open, where cancel() sets just one.
        blnNewCancelled = true;
        blnChangeCancelled = true;
        blnEditInWord = false;
        CloseTemplateDialog();
    }
    return true;
}

// Only the close box comes here (Escape is a key): the dialog's case is dropped.
void frmEditTemplate::CancelKey() {
    cancel();
    CloseTemplateDialog();
}

void frmEditTemplate::CloseTemplateDialog() {
    AnimateClose(this);
    Hide();
}

}  // namespace addin
