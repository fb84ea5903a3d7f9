/*
 * Runs the window for browsing the contacts, companies, mailings and templates of one data set,
 * where a CurrentUserId of -1 stands for the corporate set and another id for a personal one.
 * Form_Load builds the menus and settles the work mode; Form_Activate refills lists and selects
 * the current company. Choosing a company starts a chain that fills its contacts, settles its
 * contact person and updates the shared state in publieken(). blnFilling keeps the window's own
 * selections from restarting that chain. In corporate mode a timer polls the database for list
 * changes announced by other users, and closing offers to save the active selection.
 */
#include "addin/windows/maindata/data_window.h"

#include "addin/core/db/database.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "addin/office/help/help_link.h"
#include "addin/windows/maindata/record_dialogs.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>

#include <map>

namespace addin {

namespace {

// Keeps the active contact id, company id and work mode between sessions: SaveActiveSelection
// writes them and Form_Load reads the mode back.
constexpr const char* kActiveKey = "Software\\Carrow & Tessel\\active";
constexpr int kMessageInterval = 2000;

// Dereferences the shared pointer on each call, so the connection must exist before any method
// here runs SQL.
platform::ado::Connection& db() {
    return *publieken().AdoConnection;
}

QString number(qint64 value) {
    return QString::number(value);
}

// A place given in twips (15 to a pixel).
QRect twips(int left, int top, int width, int height) {
    // Integer division drops any remainder. The list columns divide evenly: lefts 120, 2760 and
    // 6000 become 8, 184 and 400, and widths 2535 and 3135 become 169 and 209, so the last column
    // ends at 569 inside the 580 pixel window.
    return {left / 15, top / 15, width / 15, height / 15};
}

// Zero means off here. QTimer itself would take an interval of 0 as "fire whenever the event loop
// is idle", so zero and negative values must stop the timer instead.
void setInterval(QTimer* timer, int milliseconds) {
    if (milliseconds <= 0) {
        timer->stop();
    } else {
        timer->start(milliseconds);
    }
}

// A user who is not a system manager may browse the corporate data set but change
// nothing in it; asked without the refusal message, since browsing is no command.
bool mayChangeData() {
    // This is the same condition ApplyWorkModeToMenus uses to enable the editing items; change
    // both together, or the menus and the writes will disagree.
    return !(publieken().CurrentUserId == -1 && !publieken().IsSuperuser);
}

// Lists other than the companies select their first item when they get the focus empty
// handed.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // The cast is unchecked, so this filter may only be installed on QListWidget objects,
            // as the frmData constructor does.
            auto* list = static_cast<QListWidget*>(watched);
            if (list->currentRow() < 0 && list->count() > 0) {
                list->setCurrentRow(0);
            }
        }
        // False lets the list go on to handle the focus event itself; true would swallow it.
        return false;
    }
};

}  // namespace

// Creates the widgets and their connections but reads no data; queries wait for Form_Load and
// Form_Activate.
frmData::frmData(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmData");
    setProperty("Tag", "START");
    setFixedSize(580, 420);

    picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    picToolbar->setGeometry(0, 0, 580, 44);

    auto makeList = [this](const char* name, QRect place) {
        auto* list = new QListWidget(this);
        list->setObjectName(name);
        list->setGeometry(place);
        return list;
    };
    lst_Contacts = makeList("lst_Contacts", twips(120, 1200, 2535, 4740));
    lst_Companies = makeList("lst_Companies", twips(2760, 1200, 3135, 4740));
    lst_Company_Contacts = makeList("lst_Company_Contacts", twips(6000, 1200, 2535, 4740));
    // Mailings and templates take the same rectangle as the companies, and mailing contacts that
    // of the company contacts. Only one page may therefore be visible at a time, which the hide
    // calls below set up and ShowListPage maintains.
    lst_Mailingen = makeList("lst_Mailingen", twips(2760, 1200, 3135, 4740));
    lst_Mailing_Contacts = makeList("lst_Mailing_Contacts", twips(6000, 1200, 2535, 4740));
    lst_Templates = makeList("lst_Templates", twips(2760, 1200, 3135, 4740));
    lst_Mailingen->hide();
    lst_Mailing_Contacts->hide();
    lst_Templates->hide();

    const std::array<const char*, 3> labelTags = {"LBL_136", "LBL_131", "LBL_132"};
    const std::array<int, 3> labelLeft = {120, 2760, 6000};
    for (size_t i = 0; i < Label1.size(); ++i) {
        Label1[i] = new QLabel(this);
        Label1[i]->setObjectName("Label1");
        Label1[i]->setProperty("Index", int(i));
        Label1[i]->setProperty("Tag", labelTags[i]);
        Label1[i]->setGeometry(twips(labelLeft[i], 900, 3135, 285));
    }

    Tmr_Message = new QTimer(this);
    Tmr_Message->setObjectName("Tmr_Message");
    // The timer is only wired here. Form_Activate and the two Switch methods decide whether it
    // runs.
    connect(Tmr_Message, &QTimer::timeout, this, [this] { guarded([this] { MessageTick(); }); });

    onListClick(lst_Companies, [this] { lst_Companies_Click(); });
    onListClick(lst_Company_Contacts, [this] { lst_Company_Contacts_Click(); });
    onListClick(lst_Mailingen, [this] { lst_Mailingen_Click(); });
    onListClick(lst_Mailing_Contacts, [this] { lst_Mailing_Contacts_Click(); });

    auto* selectOnFocus = new SelectOnFocus(this);
    for (QListWidget* list : {lst_Contacts, lst_Company_Contacts, lst_Mailingen, lst_Mailing_Contacts, lst_Templates}) {
        list->installEventFilter(selectOnFocus);
    }
    connectListEvents();
    watchFieldFocus(this);
}

frmData::~frmData() = default;

// Works through pointers to the member pointers so that one loop can replace each menu. An
// existing menu is deleted first, which also drops its connections, so a second call does not
// leave double click handlers.
void frmData::CreatePopupMenus() {
    const std::pair<PopupMenu**, const char*> menus[] = {
        {&ContactsMenu, "ContactsMenu"},
        {&CompaniesMenu, "CompaniesMenu"},
        {&CompanyContactsMenu, "CompanyContactsMenu"},
        {&MailingMenu, "MailingMenu"},
        {&MailingContactsMenu, "MailingContactsMenu"},
        {&TemplateMenu, "TemplateMenu"},
        {&ContactsMailingMenu, "ContactsMailingMenu"},
        {&ListsMenu, "ListsMenu"},
        {&OptionsMenu, "OptionsMenu"},
        {&myHelpMenu, "myHelpMenu"},
    };
    for (const auto& [menu, name] : menus) {
        delete *menu;
        *menu = new PopupMenu(this);
        (*menu)->setObjectName(name);
        (*menu)->setOwner(this);
    }
    // This table copies the menu pointers, so it must be built after the loop above has created
    // them; built earlier it would hold the old values.
    const std::pair<PopupMenu*, void (frmData::*)(int)> handlers[] = {
        {ContactsMenu, &frmData::ContactsMenu_Click},
        {CompaniesMenu, &frmData::CompaniesMenu_Click},
        {CompanyContactsMenu, &frmData::CompanyContactsMenu_Click},
        {MailingMenu, &frmData::MailingMenu_Click},
        {MailingContactsMenu, &frmData::MailingContactsMenu_Click},
        {TemplateMenu, &frmData::TemplateMenu_Click},
        {ContactsMailingMenu, &frmData::ContactsMailingMenu_Click},
        {ListsMenu, &frmData::ListsMenu_Click},
        {OptionsMenu, &frmData::OptionsMenu_Click},
        {myHelpMenu, &frmData::myHelpMenu_Click},
    };
    for (const auto& [menu, handler] : handlers) {
        // The init capture "handler = handler" makes an ordinary variable of the structured
        // binding, which C++17 does not allow a lambda to capture directly.
        connect(menu, &PopupMenu::itemClicked, this,
                [this, handler = handler](int index) { guarded([this, handler, index] { (this->*handler)(index); }); });
    }
}

// Every fill goes through here and overwrites strSQL, which the update statements share. It holds
// only the latest statement, so do not count on its value after calling another method. selectId
// is the id to select; callers without a preference pass 0.
int frmData::fill(QListWidget* list, const QString& sql, const QString& textField, const QString& idField,
                  qint32 selectId) {
    strSQL = sql;
    return duruduz::FillList(db(), strSQL, list, textField, idField, selectId);
}

// The order matters: the menus must exist before SetupForm receives their pointers, and the work
// mode must be settled before the user id is put into the queries.
void frmData::Form_Load() {
    CreatePopupMenus();
    SetupForm(this, {ContactsMenu, CompaniesMenu, CompanyContactsMenu, MailingMenu, MailingContactsMenu, TemplateMenu,
                     ContactsMailingMenu, ListsMenu, OptionsMenu, myHelpMenu});
    if (auto* toolbar = findChild<QToolBar*>("Toolbar1")) {
        connect(toolbar, &QToolBar::actionTriggered, this, [this, toolbar](QAction* action) {
            // Button numbers start at 1, so the first action gives 0 + 1 = 1. Separators are
            // actions too and count in the numbering, so adding one to the toolbar shifts the
            // buttons after it.
            guarded([this, toolbar, action] { RunToolbarButton(int(toolbar->actions().indexOf(action)) + 1); });
        });
    }
    const QString mode =
        GetRegistryValue(platform::registry::Root::CurrentUser, kActiveKey, "Personal_Work_Mode", "No");
    // A missing registry value reads as "No", so a first start opens the corporate set. Any other
    // value leaves CurrentUserId as it was.
    if (mode == "No") {
        publieken().CurrentUserId = -1;
    }
    blnSkipActivate = false;
    const QString user = number(publieken().CurrentUserId);
    fill(lst_Companies,
         "Select Company_Id,Bedrijfsnaam from Companies where User_Id = " + user +
             " and not deleted order by Bedrijfsnaam ",
         "Bedrijfsnaam", "Company_Id", 0);
    fill(lst_Templates,
         "Select Template_Id,Template_Name from Template_definition where User_Id = " + user +
             " and not deleted order by template_Name",
         "Template_Name", "Template_Id", 0);
}

void frmData::Form_Activate() {
    // After a maintenance that changed the data the window only closes: its lists are stale.
    if (blnListsStale) return;
    // The skip flag works once: it is used up here, and the lists keep their contents and
    // selection. While it is set, message ticks do nothing either.
    if (blnSkipActivate) {
        blnSkipActivate = false;
        blnFilling = false;
        return;
    }
    // Holds off the company and company contact handlers while the lists are refilled. The mailing
    // handlers do not test this flag.
    blnFilling = true;
    const QString user = number(publieken().CurrentUserId);
    fill(lst_Mailingen, "Select * from Mailing_Definition where User_Id = " + user, "Mailing_Name", "Mailing_Id", 0);
    fill(lst_Contacts,
         "Select Contact_Id, Fullname from Contacts where User_Id  =" + user + " and not deleted order by fullname ",
         "Fullname", "Contact_Id", publieken().CurrentContact->Contact_Id());
    showCaption();
    ApplyWorkModeToMenus();
    // Marks this user as a receiver: NotifyConnectedUsers writes only to rows with Connected =
    // True. Form_QueryUnload takes the mark away again.
    strSQL = "Update User_Definition set Connected = true where user_id = " + number(publieken().OwnUserId);
    db().execute(strSQL);
    // Only the corporate set is shared, so a personal data set needs no polling and the interval 0
    // stops the timer.
    setInterval(Tmr_Message, publieken().CurrentUserId == -1 ? kMessageInterval : 0);
    // Must be cleared before the selection below, because lst_Companies_Click returns at once
    // while it is set and the company's contacts would not be loaded.
    blnFilling = false;
    if (lst_Companies->count() > 0) {
        SelectListItemById(lst_Companies, publieken().CurrentCompany->lng_Company_Id());
    }
}

void frmData::showCaption() {
    setWindowTitle(publieken().WindowsUserName + " / " + LoadResString(publieken().CurrentUserId == -1 ? 336 : 335));
}

// Selects the row with this id and makes sure a click follows. An id that is not found falls back
// to the first row, and a single item is taken without comparing. With ids 7, 9 and 12, id 9 gives
// row 1 and id 5 gives row 0. An empty list is left alone.
void frmData::SelectListItemById(QListWidget* list, qint32 id) {
    const int count = list->count();
    if (count == 0) {
        return;
    }
    int row = 0;
    if (count > 1) {
        for (int i = 0; i < count; ++i) {
            if (duruduz::ListItemData(list, i) == id) {
                row = i;
                break;
            }
        }
    }
    if (list->currentRow() == row) {
        // Setting the index the list already has still counts as a click.
        emit list->currentRowChanged(row);
    } else {
        list->setCurrentRow(row);
    }
}

// Start of the company chain: make the company current, fill its contacts, read its record, then
// settle the contact person and caption. The contact person is chosen from the filled list, so the
// fill has to come before SelectCompanyContactPerson.
void frmData::lst_Companies_Click() {
    if (blnFilling || lst_Companies->currentRow() < 0) {
        return;
    }
    auto& company = *publieken().CurrentCompany;
    const qint32 companyId = duruduz::ListItemData(lst_Companies, lst_Companies->currentRow());
    company.setLng_Company_Id(companyId);
    // The fill's own selection is no user's click: the contact person is settled below.
    blnFilling = true;
    fill(lst_Company_Contacts,
         "Select Contacts.Contact_Id, Contacts.fullname from Contacts, RelationContactsandCompanies where "
         "RelationContactsandCompanies.Company_Id = " +
             number(companyId) + " and Contacts.contact_Id = RelationContactsandCompanies.Contact_Id",
         "Fullname", "Contact_Id", publieken().CurrentContact->Contact_Id());
    blnFilling = false;
    company.Read_From_Recordset();
    // Zero stands for the current contact. This selection stays when the company has no contacts;
    // otherwise SelectCompanyContactPerson moves it to the chosen person.
    SelectContactById(0);
    SelectCompanyContactPerson();
    UpdateMainCaption();
}

// Zero or a negative id means the current contact. When the id is not in lst_Contacts, the
// selection stays where it was, and callers are not told.
void frmData::SelectContactById(qint32 id) {
    if (id <= 0) {
        id = publieken().CurrentContact->Contact_Id();
    }
    for (int i = 0; i < lst_Contacts->count(); ++i) {
        if (duruduz::ListItemData(lst_Contacts, i) == id) {
            lst_Contacts->setCurrentRow(i);
            return;
        }
    }
}

// An unchanged id ends here, so neither setter runs for it. For a changed one, mayChangeData picks
// the setter: users who may only browse go through keepLng_Contact_Id.
void frmData::storeContactPerson(qint32 contactId) {
    auto& company = *publieken().CurrentCompany;
    if (company.lng_Contact_Id() == contactId) {
        return;
    }
    if (mayChangeData()) {
        company.setLng_Contact_Id(contactId);
    } else {
        company.keepLng_Contact_Id(contactId);
    }
}

// Prefers the stored contact person and otherwise takes the first row. With contacts 4, 8 and 15,
// a stored 8 gives row 1, while a stored 0 or 20 gives row 0 and makes contact 4 the person.
void frmData::SelectCompanyContactPerson() {
    qint32 person = 0;
    const int count = lst_Company_Contacts->count();
    if (count > 0) {
        const qint32 stored = publieken().CurrentCompany->lng_Contact_Id();
        int row = 0;
        if (stored >= 1 && count > 1) {
            for (int i = 0; i < count; ++i) {
                if (duruduz::ListItemData(lst_Company_Contacts, i) == stored) {
                    row = i;
                    break;
                }
            }
        }
        // The earlier value is put back rather than false, so a caller that was already filling
        // stays protected.
        const bool wasFilling = blnFilling;
        blnFilling = true;  // the selection is this chain's own; its Click would repeat it
        lst_Company_Contacts->setCurrentRow(row);
        blnFilling = wasFilling;
        person = duruduz::ListItemData(lst_Company_Contacts, row);
        SelectContactById(person);
    }
    // Also runs for a company without contacts: person is then 0, which replaces the previous
    // company's contact in both the company and the current contact.
    storeContactPerson(person);
    publieken().CurrentContact->setContact_Id(person);
    publieken().CurrentContact->Read_From_Recordset();
}

// A user's own choice of contact person. It keeps three places in step: the selection in
// lst_Contacts, the company's contact person and the current contact.
void frmData::lst_Company_Contacts_Click() {
    if (blnFilling || lst_Company_Contacts->currentRow() < 0) {
        return;
    }
    const qint32 id = duruduz::ListItemData(lst_Company_Contacts, lst_Company_Contacts->currentRow());
    SelectContactById(id);
    storeContactPerson(id);
    publieken().CurrentContact->setContact_Id(id);
    publieken().CurrentContact->Read_From_Recordset();
    UpdateMainCaption();
}

// Does not test blnFilling, so a selection made while the mailings are refilled loads the
// mailing's contacts too. Row -1 means nothing is selected.
void frmData::lst_Mailingen_Click() {
    if (lst_Mailingen->currentRow() < 0) {
        return;
    }
    const qint32 mailingId = duruduz::ListItemData(lst_Mailingen, lst_Mailingen->currentRow());
    fill(lst_Mailing_Contacts,
         "Select Contacts.Contact_Id,Contacts.Fullname,RelationContactsAndMailing.Mailing_Id from "
         "Contacts,RelationContactsAndMailing where RelationContactsAndMailing.Mailing_Id = " +
             number(mailingId) + " and contacts.Contact_Id = RelationContactsAndMailing.Contact_Id",
         "Fullname", "Contact_Id", publieken().CurrentContact->Contact_Id());
}

void frmData::lst_Mailing_Contacts_Click() {
    if (lst_Mailing_Contacts->currentRow() < 0) {
        return;
    }
    // Only moves the selection in lst_Contacts; unlike a click on a company contact, it stores no
    // contact person.
    SelectContactById(duruduz::ListItemData(lst_Mailing_Contacts, lst_Mailing_Contacts->currentRow()));
}

// The argument must be lst_Companies, lst_Mailingen or lst_Templates, since the page is worked out
// by comparing pointers. For lst_Mailingen the headings are texts 133 and 134; the templates page
// hides the contacts and leaves the third heading empty.
void frmData::ShowListPage(QListWidget* list) {
    const bool companies = list == lst_Companies;
    const bool mailings = list == lst_Mailingen;
    const bool templates = list == lst_Templates;
    lst_Contacts->setVisible(!templates);
    lst_Companies->setVisible(companies);
    lst_Company_Contacts->setVisible(companies);
    lst_Mailingen->setVisible(mailings);
    lst_Mailing_Contacts->setVisible(mailings);
    lst_Templates->setVisible(templates);
    Label1[0]->setVisible(!templates);
    Label1[1]->setText(LoadResString(companies ? 131 : mailings ? 133 : 135));
    Label1[2]->setText(templates ? QString() : LoadResString(companies ? 132 : 134));
    duruduz::SelectFirstListItem(list);
}

// Switches only the items listed below; other items keep their state. Call it after each change of
// CurrentUserId, as both Switch methods and Form_Activate do.
void frmData::ApplyWorkModeToMenus() {
    const bool enable = publieken().CurrentUserId != -1 || publieken().IsSuperuser;
    auto set = [enable](PopupMenu* menu, std::initializer_list<int> items) {
        if (!menu) return;
        for (int item : items) menu->setEnabled(item, enable);
    };
    set(ContactsMenu, {1, 2, 3, 4});
    set(CompaniesMenu, {1, 2, 3});
    set(MailingMenu, {1, 2, 3});
    set(TemplateMenu, {1, 2, 3});
    set(OptionsMenu, {1});
    set(CompanyContactsMenu, {2, 3});
    set(MailingContactsMenu, {1});
    set(ContactsMailingMenu, {1});
}

// Fills one list by the number that change messages also carry; an unknown number does nothing.
// The contacts of a company or a mailing have no number because they depend on the row selected in
// their parent list.
void frmData::refillList(qint16 list) {
    const QString user = number(publieken().CurrentUserId);
    switch (list) {
        case kContactsList:
            fill(lst_Contacts, "Select * from Contacts where User_Id = " + user + " and not deleted order by Fullname ",
                 "Fullname", "Contact_Id", 0);
            break;
        case kCompaniesList:
            fill(lst_Companies,
                 "Select * from Companies where User_Id = " + user + " and not deleted order by Bedrijfsnaam ",
                 "Bedrijfsnaam", "Company_Id", 0);
            break;
        case kTemplatesList:
            fill(lst_Templates,
                 "Select * from Template_Definition where User_Id = " + user +
                     " and not deleted order by Template_name ",
                 "Template_Name", "Template_Id", 0);
            break;
        case kMailingsList:
            fill(lst_Mailingen, "Select * from Mailing_Definition where User_Id = " + user + " order by Mailing_name ",
                 "Mailing_Name", "Mailing_Id", 0);
            break;
        default:
            break;
    }
}

// Callers must set CurrentUserId first, since each query and the caption read it.
void frmData::RefillAllLists() {
    for (qint16 list : {kContactsList, kCompaniesList, kTemplatesList, kMailingsList}) {
        refillList(list);
    }
    if (lst_Companies->count() > 0) {
        // Asking for the first row's own id forces a click even if the fill already selected that
        // row, so the dependent contacts are loaded for the new data set.
        SelectListItemById(lst_Companies, duruduz::ListItemData(lst_Companies, 0));
        // The company chain filled the company's contacts and chose its contact person.
    } else {
        // No company in this data set: nothing of the other set's company may show.
        publieken().CurrentCompany->setLng_Company_Id(0);
        lst_Company_Contacts->clear();
    }
    if (lst_Mailingen->count() > 0) {
        SelectListItemById(lst_Mailingen, duruduz::ListItemData(lst_Mailingen, 0));
    } else {
        lst_Mailing_Contacts->clear();
    }
    showCaption();
}

void frmData::SwitchToPersonal() {
    // Set before the refill; otherwise the lists would be read for the data set being left.
    publieken().CurrentUserId = publieken().OwnUserId;
    RefillAllLists();
    ApplyWorkModeToMenus();
    setInterval(Tmr_Message, 0);
}

void frmData::SwitchToCorporate() {
    publieken().CurrentUserId = -1;
    RefillAllLists();
    ApplyWorkModeToMenus();
    if (lst_Companies->count() == 0) {
        lst_Company_Contacts->clear();
    } else {
        SelectListItemById(lst_Companies, duruduz::ListItemData(lst_Companies, 0));
    }
    setInterval(Tmr_Message, kMessageInterval);
}

// Makes the selection the active one if the user agrees. With stale lists it asks nothing and
// takes the ids from the shared state, because the rows on screen can no longer be relied on.
void frmData::SaveActiveSelection() {
    if (blnListsStale) {
        SetRegistryValue(kActiveKey, "ACTIVE_CONTACT_ID", number(publieken().CurrentContact->Contact_Id()));
        SetRegistryValue(kActiveKey, "ACTIVE_COMPANY_ID", number(publieken().CurrentCompany->lng_Company_Id()));
        return;
    }
    ModRegistry& settings = modRegistry();
    const QString safety = settings.SafetyOn;
    // SafetyOn is changed for this one question only, when the contacts list is not showing. The
    // saved value is put back before the answer is looked at, so both outcomes restore it.
    if (!lst_Contacts->isVisible()) {
        settings.SafetyOn = "No";
    }
    qint32 style = 0;
    const bool yes = AskQuestion(style, 116, 0, 0, 0, {}, false);
    settings.SafetyOn = safety;
    if (!yes) {
        return;
    }
    auto& company = *publieken().CurrentCompany;
    // With no companies, or none selected, the method ends before the registry is written, so the
    // previously saved ids and mode stay.
    if (lst_Companies->count() == 0) {
        company.setLng_Company_Id(0);
        ShowTimedMessage(2000, 233, 0, 0, 0, {});
        return;
    }
    if (lst_Companies->currentRow() < 0) {
        ShowTimedMessage(2000, 143, 0, 0, 0, {});
        return;
    }
    company.setLng_Company_Id(duruduz::ListItemData(lst_Companies, lst_Companies->currentRow()));
    company.setBlnDocumentHistory(false);
    const qint32 contactId = publieken().CurrentContact->Contact_Id();
    // The null test in the statement is needed because comparing null with <> is not true in SQL.
    // For contact 12, a row holding null or 5 is updated and a row already holding 12 is not
    // touched.
    if (mayChangeData()) {
        // Only a changed contact person is written.
        strSQL = "Update Companies set Contact_Id =" + number(contactId) +
                 " where Company_id = " + number(company.lng_Company_Id()) +
                 " and (Contact_Id is null or Contact_Id <> " + number(contactId) + ")";
        db().execute(strSQL);
    }
    company.Read_From_Recordset();
    SetRegistryValue(kActiveKey, "ACTIVE_CONTACT_ID", number(contactId));
    SetRegistryValue(kActiveKey, "ACTIVE_COMPANY_ID", number(company.lng_Company_Id()));
    // Form_Load compares this value with "No" at the next start, so the spelling must match there.
    SetRegistryValue(kActiveKey, "Personal_Work_Mode", publieken().CurrentUserId == -1 ? "No" : "Yes");
    UpdateMainCaption();
}

// The result is true whatever the user answers: a "no" skips the saving but does not stop the
// close.
bool frmData::Form_QueryUnload(UnloadMode) {
    SaveActiveSelection();
    strSQL = "Update User_Definition set Connected = False where user_id = " + number(publieken().OwnUserId);
    db().execute(strSQL);
    return true;
}

void frmData::Form_Unload() {
    // Stopped before the closing animation so that no further poll starts in a window on its way
    // out.
    Tmr_Message->stop();
    // A company dialog left over must not outlive its opener; its failure to go is no
    // reason to keep this window.
    try {
        DefaultInstance<frmEditCompany>::unload();
    } catch (...) {
    }
    AnimateClose(this);
}

bool frmData::Form_KeyDown(QKeyEvent* event) {
    // F1 in a filled contacts list is the list's own key (its help page).
    if (event->key() == Qt::Key_F1 && !(focusWidget() == lst_Contacts && lst_Contacts->count() > 0)) {
        office::OpenHelpPage(this, "6");
        return true;
    }
    return false;
}

// Call after changing a corporate list. Each user row has room for one message, so a newer one
// replaces an unread older one. The sender's own row is left out, and SqlQuote keeps an apostrophe
// in the names from ending the SQL string.
void frmData::NotifyConnectedUsers(qint16 list) {
    if (publieken().CurrentUserId != -1) {
        return;  // a personal data set is nobody else's
    }
    const QString text = "(" + publieken().WindowsUserName + " on " + publieken().MachineName + ")";
    strSQL = "Update User_Definition set Last_Message_List = " + number(list) + ", Last_message = '" +
             duruduz::SqlQuote(text) + "' where User_Id <> " + number(publieken().OwnUserId) + " and Connected = True";
    db().execute(strSQL);
}

// Takes at most one message per tick from this user's own row, where list number -1 means none is
// waiting. An activation that is to be skipped also holds back the poll, leaving the message in
// the table.
void frmData::Tmr_Message_Timer() {
    if (blnSkipActivate) {
        return;
    }
    const QString own = number(publieken().OwnUserId);
    strSQL = "Select Id, Last_Message_List, Last_Message  from User_Definition where User_Id = " + own +
             " and Last_Message_List <> -1";
    platform::ado::Recordset rows = db().execute(strSQL);
    if (rows.eof()) {
        return;
    }
    const QString text = duruduz::ReadMemoField(rows["Last_Message"]);
    const qint16 list = qint16(rows["Last_Message_List"].toInt());
    // The text and list number have been copied out by now, so the recordset can be closed before
    // the update on the same row.
    rows.close();
    if (list == -1) {
        return;
    }
    // Clears only the message read: one written since then waits for the next tick.
    strSQL = "Update User_Definition set Last_Message_List = -1, Last_Message = '' where User_Id = " + own +
             " and Last_Message_List = " + number(list) +
             (text.isEmpty() ? QString(" and (Last_Message is null or Last_Message = '')")
                             : " and Last_Message = '" + duruduz::SqlQuote(text) + "'");
    // An empty text has to match both null and '' because = '' does not find a null. Clearing
    // comes before the refill and the message box, so a later tick does not find the same message
    // again.
    db().execute(strSQL);
    // The list refilled and the first line of the message, by list number.
    static const std::map<qint16, qint16> kChangedText = {
        {kContactsList, 340}, {kCompaniesList, 339}, {kTemplatesList, 342}, {kMailingsList, 343}};
    const auto changed = kChangedText.find(list);
    if (changed == kChangedText.end()) {
        return;
    }
    refillList(list);
    const qint16 first = changed->second;
    // For a companies change the box gets text 339, then 341, then the sender's "(user on
    // machine)" text.
    ShowTimedMessage(3000, first, 341, 0, 0, text);
}

// Reports a run of failures once. If ticks fail, fail, succeed and fail, the box appears for the
// first and the fourth, and the second goes only to the log. Exceptions not derived from
// std::exception pass on to guarded().
void frmData::MessageTick() {
    // Tested here as well as in Tmr_Message_Timer: a skipped tick would otherwise return normally
    // and reset messagesFailing_ without the database having answered.
    if (blnSkipActivate) return;
    try {
        Tmr_Message_Timer();
        messagesFailing_ = false;
    } catch (const std::exception& error) {
        const QString cause = QString::fromUtf8(error.what());
        if (messagesFailing_) {
            // Said once already: the rest go to the log until a tick works again.
            qWarning("duruduz: list changes of others still cannot be read: %s", qPrintable(cause));
            return;
        }
        messagesFailing_ = true;  // before the box: ticks go on while it is shown
        qWarning("duruduz: list changes of others cannot be read: %s", qPrintable(cause));
        platform::dialogs::error(messageTitle(),
                                 QStringLiteral("The changes other users make to the lists cannot be read "
                                                "from the database:\n%1\n\nThis is not said again until "
                                                "the database answers once more.")
                                     .arg(cause));
    }
}

// The window is modeless, so the caller carries on while it is open.
void ShowMainDataWindow() {
    DefaultInstance<frmData>::get().ShowModeless();
}

}  // namespace addin
