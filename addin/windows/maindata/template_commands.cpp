// The templates page of the main data window: naming, renaming and deleting templates,
// and opening one in the word processor for editing, which leaves the word processor in
// template-editing state and closes this window.
#include "addin/windows/maindata/data_window.h"

#include "addin/core/db/database.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/office/templates/documents.h"
#include "addin/office/templates/template_fields.h"
#include "addin/windows/templates/edit_template.h"
#include "addin/windows/templates/template_fields_window.h"
#include "platform/ado/ado.h"
#include "platform/text/paths.h"
#include "platform/wordproc/application.h"

#include <QFileInfo>
#include <QListWidget>

namespace addin {

using platform::wordproc::Application;
using platform::wordproc::CustomProperty;
using platform::wordproc::Document;
using platform::wordproc::PropertyType;

namespace {

QString number(qint64 value) {
    return QString::number(value);
}

platform::ado::Recordset run(const QString& sql) {
    return publieken().AdoConnection->execute(sql);
}

}  // namespace

void frmData::TemplateMenu_Click(int index) {
    const QString key = TemplateMenu ? TemplateMenu->key(index) : QString();
    if (key == "NewTemplate") {
        EditTemplate(true);
    } else if (key == "EditTemplate") {
        EditTemplate(false);
    } else if (key == "DeleteTemplate") {
        if (lst_Templates->currentRow() < 0) {
            ShowTimedMessage(2000, 163, 0, 0, 0, {});
        } else {
            DeleteTemplate(lst_Templates->currentItem()->text(), selectedId(lst_Templates));
        }
    }
}

void frmData::EditTemplate(bool isNew) {
    if (CheckAccessMode(2) == 2) return;
    if (!isNew && lst_Templates->currentRow() < 0) {
        ShowTimedMessage(2000, 163, 0, 0, 0, {});
        return;
    }
    qint32 id = isNew ? 0 : selectedId(lst_Templates);
    bool openInWord = false;
    {
        frmEditTemplate dialog(this);
        dialog.blnNewTemplate = isNew;
        // The old name is only the renamed template's: a new one may not take any name in use.
        dialog.strTemplateName = isNew ? QString() : lst_Templates->currentItem()->text();
        blnSkipActivate = true;
        dialog.ShowModal();
        const QString saved = dialog.strSavedTemplateName;
        if (isNew && !dialog.blnNewCancelled && !saved.isEmpty()) {
            Template_Add_New(saved, id);
            if (id > 0) {
                auto* item = new QListWidgetItem(saved);
                item->setData(duruduz::kItemDataRole, id);
                lst_Templates->addItem(item);
                NotifyConnectedUsers(kTemplatesList);
            }
        } else if (!isNew && !dialog.blnChangeCancelled && !saved.isEmpty()) {
            Template_Change_Name(id, saved);
            lst_Templates->currentItem()->setText(saved);
            NotifyConnectedUsers(kTemplatesList);
        }
        // Only a template that has a stored row is opened.
        openInWord = dialog.blnEditInWord && id > 0;
        dialog.Unload();
    }
    if (openInWord) openTemplateInWord(id, isNew);
}

void frmData::openTemplateInWord(qint32 id, bool isNew) {
    Application& word = office::word();
    const QString file = office::TemplateFileName(id);
    const bool exists = !isNew && QFileInfo::exists(file);
    // A damaged file is refused before anything is closed.
    if (exists) (void)Document::open(file);
    if (!office::CloseAllDocuments()) return;
    if (exists) {
        word.openDocument(file);
    } else {
        NewTemplateDocument(id, true);
    }
    SetTemplateEditingButtons(true);
    // The window goes first: its closing puts the active company's name in the caption,
    // which template editing replaces.
    Unload();
    word.setCaption(" (" + LoadResString(208) + ")");
}

void frmData::NewTemplateDocument(qint32 id, bool keepOpen) {
    Application& word = office::word();
    const QString file = office::TemplateFileName(id);
    if (word.documentCount() == 0) word.addDocument();
    Document* document = word.activeDocument();
    document->setCustomProperty(CustomProperty{office::kTemplateNumber, PropertyType::Number, id, false});
    document->setCustomProperty(
        CustomProperty{office::kIsTemplate, PropertyType::String, QStringLiteral("Yes"), false});
    document->saveAs(file);
    if (!keepOpen) word.closeDocument(document, Application::DoNotSaveChanges);
}

void frmData::Template_Add_New(const QString& name, qint32& id) {
    id = 0;
    if (CheckAccessMode(2) == 2) return;
    // The id comes from the row this insert made, never from a look-up by name that a
    // deleted namesake could answer.
    strSQL = "Insert into Template_Definition (Template_Name,User_Id) Values('" + duruduz::SqlQuote(name) + "'," +
             number(publieken().CurrentUserId) + ")";
    const qint32 row =
        duruduz::InsertAndNumber(*publieken().AdoConnection, strSQL, "Template_Definition", "Template_Id");
    // The template's document is named by its number: a number that another row of the
    // data set uses, or whose file is already in the templates folder (a starter template,
    // a file left by a purged row), would overwrite that document. The next free one is
    // taken instead.
    id = row;
    const QString user = number(publieken().CurrentUserId);
    const auto taken = [&](qint32 candidate) {
        if (!platform::text::findCaseInsensitive(office::TemplateFileName(candidate)).isEmpty()) return true;
        return !run("Select Id from Template_Definition where Template_Id = " + number(candidate) +
                    " and User_Id = " + user + " and Id <> " + number(row))
                    .eof();
    };
    while (taken(id)) {
        ++id;
    }
    if (id != row) run("Update Template_Definition set Template_Id = " + number(id) + " where Id = " + number(row));
}

void frmData::Template_Change_Name(qint32 id, const QString& newName) {
    if (CheckAccessMode(2) == 2) return;
    strSQL = "Update Template_Definition set Template_Name = '" + duruduz::SqlQuote(newName) +
             "' where Template_Id = " + number(id) +
             " and not deleted and User_Id = " + number(publieken().CurrentUserId);
    run(strSQL);
}

void frmData::DeleteTemplate(const QString&, qint32 id) {
    if (CheckAccessMode(2) == 2) return;
    const QString user = number(publieken().CurrentUserId);
    platform::ado::Recordset mailings =
        run("Select count(*) from Mailing_Definition where Template_Id = " + number(id) + " and User_Id = " + user);
    const qint64 going = mailings.eof() ? 0 : mailings.field(0).toLongLong();
    mailings.close();
    qint32 style = kStyleDefaultButton2;
    if (!AskQuestion(style, 151, 0, 0, 0, LoadResString(369) + ": " + number(going), true)) return;
    strSQL = "Delete * from Mailing_Definition where Template_Id = " + number(id) + " and User_Id = " + user;
    run(strSQL);
    strSQL =
        "Update template_Definition set Deleted = true where User_Id = " + user + " and template_Id = " + number(id);
    run(strSQL);
    // The mailings that printed it are gone from the list too.
    if (going > 0) {
        refillList(kMailingsList);
        lst_Mailing_Contacts->clear();
    }
    for (int i = 0; i < lst_Templates->count(); ++i) {
        if (duruduz::ListItemData(lst_Templates, i) == id) {
            lst_Templates->setCurrentRow(i);
            duruduz::RemoveListItem(lst_Templates);
            break;
        }
    }
    duruduz::SelectFirstListItem(lst_Templates);
}

}  // namespace addin
