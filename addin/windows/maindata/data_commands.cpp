// The commands of the main data window: the toolbar, the popup menus of the lists and
// of the toolbar, the lists' mouse and keys, and the record operations behind them.
// Every command that changes data first asks CheckAccessMode(2) and does nothing for a
// user who may only browse the corporate data set.
#include "addin/windows/maindata/data_window.h"

#include "addin/core/db/database.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/settings/personal_settings.h"
#include "addin/core/splash/splash.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "addin/office/help/help_link.h"
#include "addin/office/lookup/fast_lookup.h"
#include "addin/windows/maindata/mailing_dialog.h"
#include "addin/windows/maindata/record_dialogs.h"
#include "platform/ado/ado.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>

namespace addin {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kRightButton = 2;
constexpr int kAltOnly = 4;

// The platform's key codes the lists act on.
constexpr int kKeyEnter = 13;
constexpr int kKeyInsert = 45;
constexpr int kKeyDelete = 46;
constexpr int kKeyF1 = 112;
constexpr int kKeyF5 = 116;

DataWindowOptions& options() {
    static DataWindowOptions registered;
    return registered;
}

platform::ado::Recordset run(const QString& sql) {
    return publieken().AdoConnection->execute(sql);
}

QString number(qint64 value) {
    return QString::number(value);
}

// True (after the refusal message) when the user may not change the data set in use.
bool refused() {
    return CheckAccessMode(2) == 2;
}

void message(qint16 id1, qint16 id2 = 0) {
    ShowTimedMessage(2000, id1, id2, 0, 0, {});
}

// A forced question with No as the default answer.
bool askForced(qint16 id, const QString& text = {}) {
    qint32 style = kStyleDefaultButton2;
    return AskQuestion(style, id, 0, 0, 0, text, true);
}

qint64 count(const QString& sql) {
    platform::ado::Recordset rows = run(sql);
    const qint64 result = rows.eof() || rows.field(0).isNull() ? 0 : rows.field(0).toLongLong();
    rows.close();
    return result;
}

int platformKeyCode(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // 65 to 90 in both
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kKeyEnter;
        case Qt::Key_Insert:
            return kKeyInsert;
        case Qt::Key_Delete:
            return kKeyDelete;
        case Qt::Key_F1:
            return kKeyF1;
        case Qt::Key_F5:
            return kKeyF5;
        default:
            return 0;
    }
}

int shiftState(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

// Passes the lists' keys, right button and double-click to the window.
class ListEvents : public QObject {
public:
    ListEvents(frmData& window, QListWidget* list)
        : QObject(list), window_(window), list_(list), viewport_(list->viewport()) {
        list->installEventFilter(this);
        viewport_->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool consumed = false;
        if (watched == list_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int code = platformKeyCode(*key);
            if (code != 0) {
                AddinForm::guarded([&] { consumed = window_.List_KeyDown(list_, code, shiftState(key->modifiers())); });
            }
        } else if (watched == viewport_ && event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                const QPoint at = mouse->position().toPoint();
                AddinForm::guarded([&] { window_.List_MouseDown(list_, kRightButton, at.x(), at.y()); });
                consumed = true;
            }
        } else if (watched == viewport_ && event->type() == QEvent::MouseButtonDblClick) {
            AddinForm::guarded([&] { window_.List_DblClick(list_); });
            consumed = true;
        }
        return consumed;
    }

private:
    frmData& window_;
    QListWidget* list_;
    QObject* viewport_;  // kept: the list may be half destroyed when its last events come
};

}  // namespace

void setDataWindowOptions(DataWindowOptions registered) {
    options() = std::move(registered);
}

void frmData::connectListEvents() {
    for (QListWidget* list :
         {lst_Contacts, lst_Companies, lst_Company_Contacts, lst_Mailingen, lst_Mailing_Contacts, lst_Templates}) {
        new ListEvents(*this, list);
    }
}

qint32 frmData::selectedId(const QListWidget* list) {
    return list->currentRow() < 0 ? 0 : duruduz::ListItemData(list, list->currentRow());
}

QString frmData::menuKey(PopupMenu* menu, int index) {
    return menu ? menu->key(index) : QString();
}

void frmData::showMenu(PopupMenu* menu, int x, int y, const QString& defaultKey) {
    if (menu) menu->showAt(x, y, menu->find(defaultKey));
}

// ---- the toolbar ----

QPoint frmData::toolbarDropPoint(const QString& key) const {
    auto* toolbar = findChild<QToolBar*>("Toolbar1");
    if (!toolbar) return {};
    for (QAction* action : toolbar->actions()) {
        if (action->data().toString() != key) continue;
        if (QWidget* button = toolbar->widgetForAction(action)) {
            return button->mapTo(this, QPoint(0, button->height()));
        }
    }
    return {};
}

void frmData::RunToolbarButton(int index) {
    auto* toolbar = findChild<QToolBar*>("Toolbar1");
    if (!toolbar || index < 1 || index > toolbar->actions().size()) return;
    ToolbarClick(toolbar->actions()[index - 1]->data().toString());
}

void frmData::ToolbarClick(const QString& key) {
    if (key == "Personal") {
        SwitchToPersonal();
    } else if (key == "Corporate") {
        SwitchToCorporate();
    } else if (key == "Close") {
        Unload();
        return;
    } else if (key == "Lists" || key == "Options" || key == "Help") {
        const QPoint at = toolbarDropPoint(key);
        if (key == "Lists") {
            showMenu(ListsMenu, at.x(), at.y(), "Companies");
        } else if (key == "Options") {
            showMenu(OptionsMenu, at.x(), at.y(), "Data maintenance");
        } else {
            showMenu(myHelpMenu, at.x(), at.y(), "HelpIndex");
        }
    }
    if (blnCloseWindow) {
        blnCloseWindow = false;
        Unload();
    }
}

// ---- the popup menus ----

void frmData::ContactsMenu_Click(int index) {
    const QString key = menuKey(ContactsMenu, index);
    if (key == "NewContact") {
        EditContact(true, lst_Contacts);
    } else if (key == "EditContact") {
        EditContact(false, lst_Contacts);
    } else if (key == "DeleteContact") {
        DeleteSelectedContact();
    } else if (key == "MoveToCompany") {
        LinkContactToCompany();
    }
}

void frmData::ContactsMailingMenu_Click(int index) {
    const QString key = menuKey(ContactsMailingMenu, index);
    if (key == "EditContact") {
        EditContact(false, lst_Contacts);
    } else if (key == "MoveToMailing") {
        AddContactToMailing();
    }
}

void frmData::CompaniesMenu_Click(int index) {
    const QString key = menuKey(CompaniesMenu, index);
    if (key == "NewCompany" || key == "EditCompany") {
        EditCompany(key == "NewCompany");
    } else if (key == "DeleteCompany") {
        DeleteSelectedCompany();
    }
}

void frmData::CompanyContactsMenu_Click(int index) {
    const QString key = menuKey(CompanyContactsMenu, index);
    if (key == "SelectAndReturn") {
        Unload();
    } else if (key == "EditContact") {
        EditContact(false, lst_Company_Contacts);
    } else if (key == "RemoveFromCompany") {
        RemoveContactFromCompany();
    }
}

void frmData::MailingMenu_Click(int index) {
    const QString key = menuKey(MailingMenu, index);
    if (key == "NewMailing" || key == "EditMailing") {
        EditMailing(key == "NewMailing");
    } else if (key == "DeleteMailing") {
        DeleteSelectedMailing();
    }
}

void frmData::MailingContactsMenu_Click(int index) {
    const QString key = menuKey(MailingContactsMenu, index);
    if (key == "EditContact") {
        EditContact(false, lst_Mailing_Contacts);
    } else if (key == "RemoveFromMailing") {
        RemoveContactFromMailing();
    }
}

void frmData::ListsMenu_Click(int index) {
    const QString key = menuKey(ListsMenu, index);
    if (key == "Companies") {
        ShowListPage(lst_Companies);
    } else if (key == "Templates") {
        ShowListPage(lst_Templates);
    } else if (key == "Mailingen") {
        ShowListPage(lst_Mailingen);
    }
}

void frmData::OptionsMenu_Click(int index) {
    const QString key = menuKey(OptionsMenu, index);
    if (key == "Data maintenance") {
        if (!options().maintenance) return;
        blnCloseWindow = false;
        // The window's return activates this one again; that activation must not select
        // from the lists, whose ids a restore has just replaced.
        blnSkipActivate = true;
        blnCloseWindow = options().maintenance(*this);
        blnListsStale = blnListsStale || blnCloseWindow;
    } else if (key == "Settings") {
        if (!options().settings) return;
        blnSkipActivate = true;
        if (!LoadPersonalSettings()) message(217, 219);
        if (options().settings(*this)) {
            // The new field colours show at once.
            for (QListWidget* list :
                 {lst_Contacts, lst_Mailingen, lst_Templates, lst_Mailing_Contacts, lst_Company_Contacts}) {
                FieldLostFocus(list);
            }
            if (QWidget* active = focusWidget()) active->setFocus();
        }
    } else if (key == "Superuser") {
        if (options().superuser) options().superuser(*this);
    }
}

void frmData::myHelpMenu_Click(int index) {
    const QString key = menuKey(myHelpMenu, index);
    if (key == "HelpIndex") {
        office::OpenHelpPage(this, "7");
    } else if (key == "Info") {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents();
        frmSplash about(this);
        about.Timer1->setInterval(0);  // the about box stays until the user closes it
        QApplication::restoreOverrideCursor();
        runModal(about);
    }
}

// ---- mouse and keys ----

void frmData::List_MouseDown(QListWidget* list, int button, int x, int y) {
    if (button != kRightButton) return;
    struct Popup {
        PopupMenu* menu;
        const char* defaultKey;
        int offsetX;  // twips
    };
    Popup popup{nullptr, "", 0};
    if (list == lst_Contacts) {
        popup = lst_Mailingen->isVisibleTo(this) ? Popup{ContactsMailingMenu, "MoveToMailing", 0}
                                                 : Popup{ContactsMenu, "NewContact", 0};
    } else if (list == lst_Companies) {
        popup = {CompaniesMenu, "NewCompany", 2600};
    } else if (list == lst_Company_Contacts) {
        if (list->currentRow() < 0) return;
        popup = {CompanyContactsMenu, "SelectAndReturn", 6000};
    } else if (list == lst_Mailingen) {
        popup = {MailingMenu, "NewMailing", 2600};
    } else if (list == lst_Mailing_Contacts) {
        popup = {MailingContactsMenu, "RemoveFromMailing", 6000};
    } else if (list == lst_Templates) {
        popup = {TemplateMenu, "NewTemplate", 2600};
    } else {
        return;
    }
    // The point is the mouse's, in twips, moved by the list's offset; the menu takes
    // whole pixels.
    const int left = (x * kTwipsPerPixel + popup.offsetX) / kTwipsPerPixel;
    const int top = (y * kTwipsPerPixel + 1000) / kTwipsPerPixel;
    showMenu(popup.menu, left, top, popup.defaultKey);
}

void frmData::List_DblClick(QListWidget* list) {
    if (list == lst_Companies) {
        EditCompany(false);
    } else if (list == lst_Company_Contacts) {
        Unload();
    } else if (list == lst_Contacts) {
        if (lst_Companies->isVisibleTo(this)) {
            LinkContactToCompany();
        } else {
            AddContactToMailing();
        }
    } else if (list == lst_Mailingen) {
        EditMailing(false);
    } else if (list == lst_Mailing_Contacts) {
        RemoveContactFromMailing();
    } else if (list == lst_Templates) {
        EditTemplate(false);
    }
}

bool frmData::List_KeyDown(QListWidget* list, int keyCode, int shift) {
    if (list->count() == 0 || shift == kAltOnly) return false;
    return HandleListKey(list, keyCode);
}

void frmData::showFastLookup(QListWidget* list, int keyCode) {
    office::frmFastLookup lookup(this);
    lookup.strLookupStart = QString(QChar(keyCode));
    lookup.objLookupList = list;
    blnSkipActivate = true;
    runModal(lookup);
}

bool frmData::HandleListKey(QListWidget* list, int keyCode) {
    if (keyCode >= 'A' && keyCode <= 'Z') {
        if (modRegistry().FastLookupOn != "Yes") return false;
        showFastLookup(list, keyCode);
        return true;
    }
    switch (keyCode) {
        case kKeyDelete:
            if (list == lst_Companies) {
                if (!refused() && askForced(138)) DeleteSelectedCompany();
            } else if (list == lst_Contacts) {
                DeleteSelectedContact();
            } else if (list == lst_Company_Contacts) {
                RemoveContactFromCompany();
            } else if (list == lst_Mailing_Contacts) {
                RemoveContactFromMailing();
            } else if (list == lst_Mailingen) {
                DeleteSelectedMailing();
            } else if (list == lst_Templates) {
                if (list->currentRow() < 0) {
                    message(163);
                } else {
                    DeleteTemplate(list->currentItem()->text(), selectedId(list));
                }
            } else {
                return false;
            }
            return true;
        case kKeyEnter:
            if (list == lst_Companies) {
                EditCompany(false);
            } else if (list == lst_Contacts) {
                LinkContactToCompany();
            } else if (list == lst_Company_Contacts) {
                SaveActiveSelection();
            } else if (list == lst_Mailingen) {
                EditMailing(false);
            } else if (list == lst_Templates) {
                EditTemplate(false);
            } else {
                return false;
            }
            return true;
        case kKeyInsert:
            if (list == lst_Companies) {
                EditCompany(true);
            } else if (list == lst_Contacts) {
                if (lst_Mailingen->isVisibleTo(this)) {
                    AddContactToMailing();
                } else {
                    LinkContactToCompany();
                }
            } else {
                return false;
            }
            return true;
        case kKeyF5:
            if (list != lst_Companies) return false;
            fill(lst_Companies,
                 "Select * from Companies where User_Id = " + number(publieken().CurrentUserId) +
                     " and not deleted order by Bedrijfsnaam ",
                 "Bedrijfsnaam", "Company_Id", 0);
            message(341);
            return true;
        case kKeyF1:
            if (list != lst_Contacts) return false;
            office::OpenHelpPage(this, "13");
            return true;
        default:
            return false;
    }
}

// ---- record operations ----

void frmData::RenameListItems(QListWidget* list, qint32 id, const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
        if (duruduz::ListItemData(list, i) == id) list->item(i)->setText(text);
    }
}

void frmData::EditContact(bool isNew, QListWidget* source) {
    if (refused()) return;
    if (!isNew && source->currentRow() < 0) {
        message(163);
        SelectContactById(publieken().CurrentContact->Contact_Id());
        return;
    }
    auto contact = std::make_shared<records::Duruduz>();
    contact->setIntUser_Id(qint16(publieken().CurrentUserId));
    contact->setBlnNewContact(isNew);
    contact->setBlnEditCancelled(false);
    contact->setContact_Id(isNew ? 0 : selectedId(source));
    {
        frmEditContact dialog(this);
        dialog.objContact = contact;
        blnSkipActivate = true;
        dialog.ShowModal();
    }
    if (!contact->blnEditCancelled()) {
        if (!contact->Write_To_Recordset()) {
            message(215);
        } else {
            const QString name = contact->StrFullName();
            if (isNew) {
                lst_Contacts->setCurrentItem(duruduz::AddSortedListItem(lst_Contacts, name, contact->Contact_Id()));
            } else {
                source->currentItem()->setText(name);
                for (QListWidget* other : {lst_Contacts, lst_Company_Contacts, lst_Mailing_Contacts}) {
                    if (other != source) RenameListItems(other, contact->Contact_Id(), name);
                }
            }
            NotifyConnectedUsers(kContactsList);
        }
    }
    SelectContactById(publieken().CurrentContact->Contact_Id());
}

void frmData::EditCompany(bool isNew) {
    // Every way in is checked here: the Insert key and the double-click as well as
    // the menu, whose items alone do not keep a browsing user out.
    if (refused()) return;
    if (!isNew && lst_Companies->currentRow() < 0) {
        message(163);
        return;
    }
    auto company = std::make_shared<records::Company>();
    company->setIntUser_Id(publieken().CurrentUserId);
    company->setBlnNewCompany(isNew);
    company->setBlnEditCancelled(false);
    company->setLng_Company_Id(isNew ? 0 : selectedId(lst_Companies));
    {
        frmEditCompany dialog(this);
        dialog.objCompany = company;
        blnSkipActivate = true;
        dialog.ShowModal();
    }
    if (company->blnEditCancelled()) return;
    if (!company->Write_To_Recordset()) {
        message(144);
        return;
    }
    if (isNew) {
        duruduz::AddSortedListItem(lst_Companies, company->strBedrijfsnaam(), company->lng_Company_Id());
    } else {
        lst_Companies->currentItem()->setText(company->strBedrijfsnaam());
    }
    NotifyConnectedUsers(kCompaniesList);
}

void frmData::EditMailing(bool isNew) {
    if (refused()) return;
    if (!isNew && lst_Mailingen->currentRow() < 0) {
        message(163);
        duruduz::SelectFirstListItem(lst_Mailingen);
        return;
    }
    {
        frmEditMailing dialog(this);
        dialog.strMailingName = isNew ? QStringLiteral("New Mailing Name") : lst_Mailingen->currentItem()->text();
        dialog.blnNewMailing = isNew;
        if (lst_Mailingen->count() > 0) dialog.lngMailingId = isNew ? -1 : selectedId(lst_Mailingen);
        blnSkipActivate = true;
        dialog.ShowModal();
        if (!dialog.blnNoTemplates) {
            if (isNew && !dialog.blnNewCancelled) {
                duruduz::AddSortedListItem(lst_Mailingen, dialog.strSavedMailingName, dialog.lngNewMailingId);
                NotifyConnectedUsers(kMailingsList);
            } else if (!isNew && !dialog.blnChangeCancelled) {
                lst_Mailingen->currentItem()->setText(dialog.strSavedMailingName);
                NotifyConnectedUsers(kMailingsList);
            }
        }
        dialog.Unload();
    }
    duruduz::SelectFirstListItem(lst_Mailingen);
}

void frmData::DeleteSelectedContact() {
    if (refused()) return;
    if (lst_Contacts->currentRow() < 0) {
        message(163);
        return;
    }
    if (!askForced(113)) return;
    records::Duruduz contact;
    const qint32 id = selectedId(lst_Contacts);
    contact.setContact_Id(id);
    contact.Delete_From_Recordset();
    contact.Delete_From_Outlook();
    for (QListWidget* list : {lst_Company_Contacts, lst_Mailing_Contacts}) {
        for (int i = 0; i < list->count(); ++i) {
            if (duruduz::ListItemData(list, i) == id) {
                delete list->takeItem(i);
                break;
            }
        }
    }
    duruduz::RemoveListItem(lst_Contacts);
}

void frmData::DeleteSelectedCompany() {
    if (refused()) return;
    if (lst_Companies->currentRow() < 0) {
        message(163);
        return;
    }
    if (!askForced(110)) return;
    records::Company company;
    company.setLng_Company_Id(selectedId(lst_Companies));
    company.Delete_From_Recordsets();
    duruduz::RemoveListItem(lst_Companies);
    if (lst_Companies->count() == 0) lst_Company_Contacts->clear();
}

void frmData::DeleteSelectedMailing() {
    if (refused()) return;
    if (lst_Mailingen->currentRow() < 0) {
        message(163);
        return;
    }
    const QString id = number(selectedId(lst_Mailingen));
    const qint64 members = count("Select count(*) from RelationContactsAndMailing where Mailing_Id = " + id);
    if (!askForced(137, LoadResString(134) + ": " + number(members))) return;
    strSQL = "Delete from RelationContactsAndMailing where Mailing_Id = " + id;
    run(strSQL);
    strSQL = "Delete from Mailing_Definition where Mailing_Id = " + id;
    run(strSQL);
    duruduz::RemoveListItem(lst_Mailingen);
    if (lst_Mailingen->count() == 0) lst_Mailing_Contacts->clear();
}

void frmData::LinkContactToCompany() {
    if (refused()) return;
    if (lst_Companies->count() == 0) {
        message(233);
        return;
    }
    if (lst_Contacts->currentRow() < 0) {
        message(142);
        return;
    }
    if (lst_Companies->currentRow() < 0) {
        message(143);
        return;
    }
    const qint32 contactId = selectedId(lst_Contacts);
    const QString contact = number(contactId);
    const QString company = number(selectedId(lst_Companies));
    const bool linked = count("Select count(*) from RelationContactsAndCompanies where Contact_Id = " + contact) > 0;
    strSQL = linked
                 ? "Update RelationContactsAndCompanies set Company_Id = " + company + " where Contact_Id = " + contact
                 : "Insert into RelationContactsAndCompanies (Contact_Id, Company_Id) VALUES (" + contact + "," +
                       company + ")";
    run(strSQL);
    records::MirrorCompanyLink(contactId);
    fill(lst_Company_Contacts,
         "Select Contacts.Contact_Id, Contacts.fullname from Contacts, RelationContactsandCompanies  where "
         "RelationContactsandCompanies.Company_Id = " +
             company + " and Contacts.Contact_Id = RelationContactsandCompanies.Contact_Id",
         "Fullname", "Contact_Id", contactId);
}

void frmData::AddContactToMailing() {
    if (refused()) return;
    if (lst_Mailingen->currentRow() < 0) {
        message(141);
        return;
    }
    if (lst_Contacts->currentRow() < 0) {
        message(142);
        return;
    }
    const QString contact = number(selectedId(lst_Contacts));
    const QString mailing = number(selectedId(lst_Mailingen));
    if (count("Select count(*) from RelationContactsAndMailing where Contact_Id = " + contact +
              " and Mailing_Id = " + mailing) == 0) {
        strSQL =
            "INSERT INTO RelationContactsAndMailing (Contact_Id, Mailing_Id) VALUES (" + contact + "," + mailing + ")";
        run(strSQL);
    } else {
        message(101, 102);
    }
    lst_Mailingen_Click();
}

void frmData::RemoveContactFromCompany() {
    if (refused()) return;
    if (lst_Company_Contacts->currentRow() < 0) {
        message(163);
        return;
    }
    strSQL =
        "Delete  * from RelationContactsAndCompanies where Contact_Id = " + number(selectedId(lst_Company_Contacts));
    run(strSQL);
    duruduz::RemoveListItem(lst_Company_Contacts);
}

void frmData::RemoveContactFromMailing() {
    if (refused()) return;
    if (lst_Mailing_Contacts->currentRow() < 0) {
        message(163);
        return;
    }
    strSQL = "Delete * from RelationContactsAndMailing where Contact_Id = " + number(selectedId(lst_Mailing_Contacts)) +
             " and Mailing_Id = " + number(selectedId(lst_Mailingen));
    run(strSQL);
    duruduz::RemoveListItem(lst_Mailing_Contacts);
}

}  // namespace addin
