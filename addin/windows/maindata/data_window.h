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

#include <QString>
#include <array>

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

    // The toolbar's buttons by key: "Personal", "Corporate" and "Close" here.
    void ToolbarClick(const QString& key);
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

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void Form_Unload() override;
    bool Form_KeyDown(QKeyEvent* event) override;

private:
    void CreatePopupMenus();
    void lst_Companies_Click();
    void lst_Company_Contacts_Click();
    void lst_Mailingen_Click();
    void lst_Mailing_Contacts_Click();
    int fill(QListWidget* list, const QString& sql, const QString& textField, const QString& idField,
             qint32 selectId);
    void storeContactPerson(qint32 contactId);
    // Refills one list of the data set in use, selecting nothing.
    void refillList(qint16 list);
    void showCaption();
};

// The Cardora menu's "Duruduz" entry: shows the main data window (its default instance).
void ShowMainDataWindow();

}  // namespace addin
