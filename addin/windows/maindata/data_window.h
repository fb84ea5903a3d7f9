#pragma once
// The add-in's main data window: the companies, contacts, mailings and templates of the
// data set in use (the user's personal set or the shared corporate one), the company a
// letter is made for with its contact person, and on closing the active selection that
// the add-in reads at its next start.
//
// Lists carry each row's business id as item data; every statement works from that id.
// A list's Click follows its current row (also when code selects one), and does nothing
// for the companies and company contacts while the activation refills the lists.

#include "addin/windows/base/form.h"

#include <QPoint>
#include <QString>
#include <array>
#include <functional>

class QLabel;
class QListWidget;
class QTimer;
class QToolBar;
class QWidget;

namespace addin {

class PopupMenu;

// The list numbers of list-change messages.
inline constexpr qint16 kContactsList = 1;
inline constexpr qint16 kCompaniesList = 2;
inline constexpr qint16 kTemplatesList = 3;
inline constexpr qint16 kMailingsList = 4;

class frmData : public AddinForm {
    Q_OBJECT
public:
    explicit frmData(QWidget* parent = nullptr);
    ~frmData() override;

    QListWidget* lst_Contacts;
    QListWidget* lst_Companies;
    QListWidget* lst_Company_Contacts;
    QListWidget* lst_Mailingen;
    QListWidget* lst_Mailing_Contacts;
    QListWidget* lst_Templates;
    std::array<QLabel*, 3> Label1{};
    QTimer* Tmr_Message;
    QWidget* picToolbar;

    // The ten popup menus, in the order the window dressing fills them.
    PopupMenu* ContactsMenu = nullptr;
    PopupMenu* CompaniesMenu = nullptr;
    PopupMenu* CompanyContactsMenu = nullptr;
    PopupMenu* MailingMenu = nullptr;
    PopupMenu* MailingContactsMenu = nullptr;
    PopupMenu* TemplateMenu = nullptr;
    PopupMenu* ContactsMailingMenu = nullptr;
    PopupMenu* ListsMenu = nullptr;
    PopupMenu* OptionsMenu = nullptr;
    PopupMenu* myHelpMenu = nullptr;

    QString strSQL;
    bool blnSkipActivate = false;
    bool blnFilling = false;
    bool blnCloseWindow = false;
    // The data maintenance changed the data set under the lists (a restore renumbers every
    // row): on closing, the current records, which followed the change, are stored instead
    // of what the lists show.
    bool blnListsStale = false;

    // The toolbar's buttons: by index (as the toolbar raises them) and by key. "Lists",
    // "Options" and "Help" drop their menu below the button.
    void RunToolbarButton(int index);
    void ToolbarClick(const QString& key);

    // The popup menus' Click: the item's index; each acts on the item's key.
    void ContactsMenu_Click(int index);
    void ContactsMailingMenu_Click(int index);
    void CompaniesMenu_Click(int index);
    void CompanyContactsMenu_Click(int index);
    void MailingMenu_Click(int index);
    void MailingContactsMenu_Click(int index);
    void TemplateMenu_Click(int index);
    void ListsMenu_Click(int index);
    void OptionsMenu_Click(int index);
    void myHelpMenu_Click(int index);

    // The six lists' mouse and keys. Points are pixels of the list; button 2 is the
    // right one; shift holds 1 Shift, 2 Ctrl, 4 Alt; key codes are the platform's
    // (65 to 90 letters, 13 Enter, 45 Insert, 46 Delete, 112 F1, 116 F5).
    void List_MouseDown(QListWidget* list, int button, int x, int y);
    void List_DblClick(QListWidget* list);
    bool List_KeyDown(QListWidget* list, int keyCode, int shift);
    // True when the key is one the list acts on.
    bool HandleListKey(QListWidget* list, int keyCode);

    // Record operations.
    void EditContact(bool isNew, QListWidget* source);
    void EditCompany(bool isNew);
    void EditMailing(bool isNew);
    void DeleteSelectedContact();
    void DeleteSelectedCompany();
    void DeleteSelectedMailing();
    void LinkContactToCompany();
    void AddContactToMailing();
    void RemoveContactFromCompany();
    void RemoveContactFromMailing();
    void RenameListItems(QListWidget* list, qint32 id, const QString& text);

    // Templates.
    void EditTemplate(bool isNew);
    // Stores a new template row; id is its Template_Id (0 when nothing was stored).
    void Template_Add_New(const QString& name, qint32& id);
    void Template_Change_Name(qint32 id, const QString& newName);
    // Asks, then deletes the template's mailings and marks it deleted.
    void DeleteTemplate(const QString& name, qint32 id);
    void NewTemplateDocument(qint32 id, bool keepOpen);
    void SwitchToPersonal();
    void SwitchToCorporate();

    void ShowListPage(QListWidget* list);
    void RefillAllLists();
    void ApplyWorkModeToMenus();
    void SaveActiveSelection();
    void SelectListItemById(QListWidget* list, qint32 id);
    void SelectContactById(qint32 id);
    void SelectCompanyContactPerson();

    // Leaves a list-change message (1 contacts, 2 companies, 3 templates, 4 mailings)
    // for every other connected user of the corporate data set.
    void NotifyConnectedUsers(qint16 list);
    // One poll of the user's own row for a list-change message.
    void Tmr_Message_Timer();
    // What the timer runs: one poll; a database that fails is reported once and then
    // only logged (standard error) until a poll works again.
    void MessageTick();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void Form_Unload() override;
    bool Form_KeyDown(QKeyEvent* event) override;

private:
    bool messagesFailing_ = false;
    void CreatePopupMenus();
    void connectListEvents();
    // The key of the clicked item of a menu.
    static QString menuKey(PopupMenu* menu, int index);
    // Shows a menu at (x, y) pixels of this window with the item keyed `defaultKey` as
    // default.
    void showMenu(PopupMenu* menu, int x, int y, const QString& defaultKey);
    // The place below a toolbar button, in pixels of this window.
    QPoint toolbarDropPoint(const QString& key) const;
    void RunOption(const QString& key);
    void RunHelp(const QString& key);
    void showFastLookup(QListWidget* list, int keyCode);
    // The selected item's datum; 0 when nothing is selected.
    static qint32 selectedId(const QListWidget* list);
    void openTemplateInWord(qint32 id, bool isNew);
    void lst_Companies_Click();
    void lst_Company_Contacts_Click();
    void lst_Mailingen_Click();
    void lst_Mailing_Contacts_Click();
    int fill(QListWidget* list, const QString& sql, const QString& textField, const QString& idField, qint32 selectId);
    void storeContactPerson(qint32 contactId);
    // Refills one list of the data set in use, selecting nothing.
    void refillList(qint16 list);
    void showCaption();
};

// The Cardora menu's "Duruduz" entry: shows the main data window (its default instance).
void ShowMainDataWindow();

// The windows of the Options menu belong to other parts of the add-in, which register
// them here; an item whose window is not registered does nothing.
struct DataWindowOptions {
    // Shows the maintenance window modally; true when data changed there (a restore,
    // cleanup or undelete), and then the data window closes.
    std::function<bool(frmData& window)> maintenance;
    // Shows the personal settings window modally; true when a colour was picked.
    std::function<bool(frmData& window)> settings;
    // Shows the system manager window modally.
    std::function<void(frmData& window)> superuser;
};
void setDataWindowOptions(DataWindowOptions options);

}  // namespace addin
