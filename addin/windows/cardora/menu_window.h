#pragma once
// frmMenu: the add-in's main menu under the "&Cardora" button. The window itself stays
// invisible; each activation builds the popup "MainMenu" from the Menus rows (with the
// painted side bar), leaves out what the current contact, company and active document
// cannot take, and drops it down. The chosen item's command runs before the popup
// returns: a letter from a template, a mailing, the company's history (and what the
// user chose there), sending or printing the active document, the main data window.

#include "addin/windows/base/form.h"

#include <QString>
#include <memory>

class QLabel;

namespace addin {
class PopupMenu;

class frmMenu : public AddinForm {
    Q_OBJECT
public:
    explicit frmMenu(QWidget* parent = nullptr);
    ~frmMenu() override;

    // Where the popup drops down, in twips from the screen's corner.
    static constexpr int kTopTwips = 640;
    static constexpr int kLeftTwips = 40;

    QLabel* picSideBar;
    PopupMenu* mainMenu() const { return MainMenu.get(); }

    // A chosen item by its key.
    void MainMenu_Click(const QString& key);
    // Empty, or "Document was made for <name>" when the active document's
    // "Db Contact_Id" names another contact than the current one ("?" for a contact
    // that is gone). A document without the property was not made for anyone.
    QString DocumentMadeForText();
    // Whether the data set has templates (else message 234) or mailings.
    bool TemplatesExist();
    bool MailingsExist();
    void FaxActiveDocument();
    void EmailActiveDocument(bool asAttachment);

protected:
    void Form_Activate() override;

private:
    void runHistory();
    void sendCommand(const QString& key);

    std::unique_ptr<PopupMenu> MainMenu;
};

// What the "&Cardora" button does: shows the menu window modally.
void ShowMainMenu();

}  // namespace addin
