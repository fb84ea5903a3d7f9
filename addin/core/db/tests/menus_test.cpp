/*
 * Checks the rows of the Menus table on the backends the suite is instantiated with. A helper in
 * the fixture reads one menu in Volgorde order and reduces it to a list of keys; one test then
 * looks up keys by position and another by membership. A third test reads resource numbers instead
 * of keys. The expected values stand in a table inside each test, so a menu row that is moved or
 * renamed usually needs a matching change here.
 */
#include "addin/core/db/testing/database_fixture.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace duruduz {
namespace {

using platform::ado::Recordset;

class MenusTest : public testing::DatabaseTest {
protected:
    // The keys of a menu's rows in order; toolbar separators (MenuType 1) as "|".
    QStringList keys(const QString& menu, bool toolbar) {
        // Volgorde is what gives a row its position, so the order clause is needed for the
        // position test. The name goes into the literal as it is and must hold no apostrophe.
        Recordset rs = connection().execute("Select * from Menus where MenuName = '" + menu + "' order by Volgorde");
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            // A separator keeps its own place in the list, because toolbar indexes count it. With
            // toolbar false a MenuType 1 row gives its Tag like other rows.
            out << (toolbar && rs["MenuType"].toInt() == 1 ? QStringLiteral("|") : rs["Tag"].toString());
        }
        return out;
    }
};

// Windows enable, disable and press items by position; these positions must hold the
// items the windows mean.
TEST_P(MenusTest, PositionsHoldTheItemsTheWindowsAddress) {
    const struct {
        const char* menu;
        bool toolbar;
        int position;  // 1-based for popup menus, 0-based button index for toolbars (separators count)
        const char* key;
    } cases[] = {
        {"ContactsMenu", false, 1, "NewContact"},
        {"ContactsMenu", false, 3, "DeleteContact"},
        {"ContactsMenu", false, 4, "MoveToCompany"},
        {"CompaniesMenu", false, 3, "DeleteCompany"},
        {"MailingMenu", false, 1, "NewMailing"},
        {"TemplateMenu", false, 3, "DeleteTemplate"},
        {"OptionsMenu", false, 1, "Data maintenance"},
        {"CompanyContactsMenu", false, 1, "SelectAndReturn"},
        {"CompanyContactsMenu", false, 3, "RemoveFromCompany"},
        {"MailingContactsMenu", false, 1, "RemoveFromMailing"},
        {"ContactsMailingMenu", false, 1, "MoveToMailing"},
        {"CompleteBackupMenu", false, 1, "BackupStart"},
        {"CompleteBackupMenu", false, 2, "RestoreStart"},
        {"CompleteBackupMenu", false, 3, "Delete"},
        {"DataToolBar", true, 0, "Personal"},
        {"DataToolBar", true, 1, "Corporate"},
        {"HistoryTotalToolBar", true, 1, "DocumentDelete"},
        {"HistoryTotalToolBar", true, 6, "ShowAll"},
        {"LoggingToolBar", true, 0, "Delete"},
        {"EditMailingToolBar", true, 0, "SaveAndClose"},
    };
    for (const auto& c : cases) {
        const QStringList k = keys(c.menu, c.toolbar);
        // Popup positions count from 1 and the list from 0: DeleteContact at position 3 is looked
        // up at index 2, while ShowAll at toolbar position 6 is used as index 6.
        const int index = c.toolbar ? c.position : c.position - 1;
        // Stops the test before k[index] could read past the end. A menu without rows gives an
        // empty list, so even index 0 fails here, with the menu's name.
        ASSERT_LT(index, k.size()) << c.menu;
        EXPECT_EQ(k[index].toStdString(), c.key) << c.menu << " position " << c.position;
    }
}

// Looks for membership only: a key may stand anywhere in its menu, and further rows are allowed.
// Positions are left to the test above.
TEST_P(MenusTest, EveryMenuAndToolbarTheWindowsBuildHasRowsWithTheirKeys) {
    const struct {
        const char* menu;
        const char* keys;  // every key a window acts on
    } cases[] = {
        {"MainMenu", "Maak document,Maak mailing,Geschiedenis,Fax,Email,EmailAttm,Printer,Duruduz,Versturen"},
        {"ContactsMenu", "NewContact,EditContact,DeleteContact,MoveToCompany"},
        {"ContactsMailingMenu", "EditContact,MoveToMailing"},
        {"CompaniesMenu", "NewCompany,EditCompany,DeleteCompany"},
        {"CompanyContactsMenu", "SelectAndReturn,EditContact,RemoveFromCompany"},
        {"MailingMenu", "NewMailing,EditMailing,DeleteMailing"},
        {"MailingContactsMenu", "EditContact,RemoveFromMailing"},
        {"TemplateMenu", "NewTemplate,EditTemplate,DeleteTemplate"},
        {"ListsMenu", "Companies,Templates,Mailingen"},
        {"OptionsMenu", "Data maintenance,Settings,Superuser"},
        {"HelpMenu", "HelpIndex,Info"},
        {"HistoryTotalMenu", "Fax,Email,EmailAttm,Printer"},
        {"CompleteBackupMenu", "BackupStart,RestoreStart,Delete,Synchronise,Cleanup,Undelete"},
        {"DataToolBar", "Personal,Corporate,Close,Lists,Options,Help"},
        {"EditCompanyToolBar", "SaveAndClose,DontSaveAndClose"},
        {"EditContactToolBar", "SaveAndClose,DontSaveAndClose"},
        {"EditMailingToolBar", "SaveAndClose,DontSaveAndClose"},
        {"EditTemplateToolBar", "SaveAndClose,DontSaveAndClose,EditTemplateInWord"},
        {"HistoryToolBar", "SaveAndClose,DontSaveAndClose"},
        {"HistoryTotalToolBar", "DocumentOpen,DocumentDelete,Send,Duruduz,Template,ShowAll,Close"},
        {"EmailToolBar", "Cancel"},
        {"LoggingToolBar", "Close,Print,Delete"},
        {"DataMaintenanceToolBar", "Backup,Logging,Cancel"},
        {"UndeleteToolBar", "Undelete,Cancel"},
        {"CleanupToolBar", "Execute"},
    };
    for (const auto& c : cases) {
        // False is passed for toolbars as well; separators then show up as their Tag, which does
        // not disturb a search for keys.
        const QStringList k = keys(c.menu, false);
        // A key may contain spaces, as "Maak document" does, but no comma, since the list is split
        // there.
        for (const QString& key : QString::fromUtf8(c.keys).split(u',')) {
            EXPECT_TRUE(k.contains(key)) << c.menu << " lacks " << key.toStdString();
        }
    }
    // The system manager's window is offered to system managers only.
    Recordset su = connection().execute("Select * from Menus where Tag = 'Superuser' and Superuser_Only = True");
    EXPECT_EQ(su.recordCount(), 1);
    // The first count shows that the Superuser item carries the mark, this one that no other row
    // does. Marking a second item must therefore change this number too.
    EXPECT_EQ(connection().execute("Select * from Menus where Superuser_Only = True").recordCount(), 1);
}

// Compares the resource numbers of a menu as one joined text, so a missing, extra or swapped row
// fails. The order is not numeric: 211 stands between 181 and 182, and 207 comes before 205.
TEST_P(MenusTest, TemplateFieldListsAreStringTableItems) {
    const struct {
        const char* menu;
        const char* ids;
    } cases[] = {
        {"TemplateFields_1_Menu", "179,180,181,211,182,183,184,185,186,187,188,189"},
        {"TemplateFields_2_Menu", "192,193,194,195,196,197,198,199,200,201,202,203"},
        {"TemplateFields_3_Menu", "207,205,206"},
    };
    for (const auto& c : cases) {
        Recordset rs = connection().execute(
            QStringLiteral("Select * from Menus where MenuName = '%1' order by Volgorde").arg(c.menu));
        QStringList ids;
        for (; !rs.eof(); rs.moveNext()) {
            ids << QString::number(rs["intResource"].toInt());
            // Type 0 rules out separators (type 1), so a row's place in the menu is also the
            // field's place in the list.
            EXPECT_EQ(rs["MenuType"].toInt(), 0);
        }
        EXPECT_EQ(ids.join(u',').toStdString(), c.ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MenusTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
}  // namespace duruduz
