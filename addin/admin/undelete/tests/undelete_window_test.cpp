/*
 * Checks frmUndelete on contacts, companies and templates, in a personal data set (user 3) and the
 * corporate one (user -1). The fixture stores one deleted row of each kind in each data set, and
 * the table kLists lets the same test body run over the three kinds. Results are read from the
 * database, the log and the mail client's contact items, as well as from the form. Entries are
 * restored through the Undelete button, which depends on focus, or through ListDoubleClick, which
 * is given its list.
 */
#include "addin/admin/undelete/undelete_window.h"

#include "addin/admin/purge/testing/admin_window_test.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/testsupport/test_env.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTest>

namespace addin {
namespace {

using platform::dialogs::Kind;
using platform::mailclient::ContactField;

// Adds the deleted rows and helpers that read results past the window, straight from their stores.
class UndeleteWindowTest : public testing::AdminWindowTest {
protected:
    void SetUp() override {
        AdminWindowTest::SetUp();
        // The base class may have skipped the test; nothing may be inserted then.
        if (IsSkipped()) return;
        publieken().IsSuperuser = true;
        // Deleted rows of the personal data set (ids ending in 1) and the corporate one
        // (ending in 2), the contacts mirrored with their deletion mark.
        for (const auto& [user, digit] : {std::pair{"3", "1"}, std::pair{"-1", "2"}}) {
            // The digit is glued to a prefix for each table: "3" and "1" give contact 31, "3" and
            // "2" contact 32. Companies become 21 and 22, templates 11 and 12.
            const QString u = user, d = digit;
            exec("Insert into Contacts (Contact_Id,Fullname,User_Id,Deleted) Values(3" + d + ",'O''Neill'," + u +
                 ",True)");
            exec("Insert into Companies (Company_Id,Bedrijfsnaam,User_Id,Deleted) Values(2" + d + ",'Gone BV'," + u +
                 ",True)");
            exec("Insert into Template_Definition (Template_Id,Template_Name,User_Id,Deleted) Values(1" + d +
                 ",'Old letter'," + u + ",True)");
            // Both data sets get an item, so that a test can also show that the corporate one was
            // left alone.
            auto item = publieken().OutlookNamespace->defaultFolder(platform::mailclient::FolderContacts).add();
            // User1 carries the contact's id, by which mark finds the item again; User2 carries
            // the deletion mark.
            item.set(ContactField::User1, "3" + d);
            item.set(ContactField::User2, "Deleted");
            item.save();
        }
    }
    // The row must exist, since its first field is read without a test for an empty result.
    bool deleted(const QString& table, const QString& idColumn, qint32 id) {
        auto rs =
            connection().execute("Select Deleted from " + table + " where " + idColumn + " = " + QString::number(id));
        return rs.field(0).toBool();
    }
    QString mark(qint32 contactId) {
        auto item = publieken()
                        .OutlookNamespace->defaultFolder(platform::mailclient::FolderContacts)
                        .findByUser1(QString::number(contactId));
        // A missing item gets a text of its own, because an empty mark is the expected result
        // after a personal restoration.
        return item ? item->user2() : QStringLiteral("<no item>");
    }
    // Returns the title of the current log topic and its line at indent 1, in the order of topic
    // and line in ListCase.
    QStringList lastLog() {
        const QString topic = QString::number(duruduz::CurrentLogTopic());
        return {value("Select Topic from Logging where Id = " + topic),
                value("Select LineMessage from LoggingDetails where Topic_Id = " + topic + " and Indent = 1")};
    }

    static void focus(frmUndelete& form, QListWidget* list) {
        // Qt gives the keyboard focus only to a widget in the active window, so the form is
        // activated first. Processing the events lets the form notice the change before the next
        // step.
        QApplication::setActiveWindow(&form);
        list->setFocus();
        QApplication::processEvents();
    }
    static void press(QDialog& dialog, const QString& key) {
        QAction* action = button(dialog, key);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(action) << key.toStdString();
        action->trigger();
    }
};

struct ListCase {
    const char* kind;
    // A pointer to the member and not to a widget, because the tests make a new form for each
    // case.
    QListWidget* frmUndelete::*list;
    const char* table;
    const char* idColumn;
    qint32 baseId;  // + 1 personal, + 2 corporate
    const char* topic;
    const char* line;
};
// The ids and names must match the rows the fixture inserts. The order is used as well: the
// refusal texts further on are found by the same index.
const ListCase kLists[] = {
    {"contact", &frmUndelete::lst_Contacts, "Contacts", "Contact_Id", 30, "Undelete contact", "O'Neill undeleted."},
    {"company", &frmUndelete::lst_Companies, "Companies", "Company_Id", 20, "Undelete company", "Gone BV undeleted."},
    {"template", &frmUndelete::lst_Templates, "Template_Definition", "Template_Id", 10, "Undelete template",
     "Old letter undeleted."},
};

TEST_P(UndeleteWindowTest, UndeleteRestoresTheFocusedListsEntryInEitherDataSet) {
    for (const qint32 dataSet : {3, -1}) {
        // The current user decides which data set the form works on.
        publieken().CurrentUserId = dataSet;
        // Contact 30 + 1 = 31 is the personal row and 30 + 2 = 32 the corporate one.
        const qint32 offset = dataSet == -1 ? 2 : 1;
        for (const ListCase& c : kLists) {
            SCOPED_TRACE(std::string(c.kind) + (dataSet == -1 ? " corporate" : " personal"));
            frmUndelete form;
            form.LoadForm();
            form.show();
            QListWidget* list = form.*c.list;
            // One entry, although the table holds two deleted rows: the other data set's row is
            // not listed.
            ASSERT_EQ(list->count(), 1);
            list->setCurrentRow(0);
            focus(form, list);
            press(form, "Undelete");
            EXPECT_TRUE(form.UndeleteDone);
            EXPECT_FALSE(deleted(c.table, c.idColumn, c.baseId + offset));
            // A restored entry leaves the list at once, without the form being loaded again.
            EXPECT_EQ(list->count(), 0);
            EXPECT_EQ(lastLog(), QStringList({c.topic, c.line}));
        }
        // Only a personal contact's mirror loses its mark; the corporate data set never
        // touches the mail client.
        EXPECT_EQ(mark(30 + offset), dataSet == -1 ? "Deleted" : "");
    }
}

// The list that had the focus last decides, whatever the others hold or select.
TEST_P(UndeleteWindowTest, OnlyTheLastFocusedListIsRestoredFrom) {
    struct Case {
        const char* name;
        std::vector<QListWidget * frmUndelete::*> focused;  // in order
        const char* restoredTable;                          // none: nothing restored
    };
    const Case cases[] = {
        {"no list focused", {}, nullptr},
        {"contacts then companies", {&frmUndelete::lst_Contacts, &frmUndelete::lst_Companies}, "Companies"},
        {"templates then contacts", {&frmUndelete::lst_Templates, &frmUndelete::lst_Contacts}, "Contacts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case restored a row, so everything is marked deleted again.
        exec("Update Contacts set Deleted = True");
        exec("Update Companies set Deleted = True");
        exec("Update Template_Definition set Deleted = True");
        frmUndelete form;
        form.LoadForm();
        form.show();
        // Each list gets a current entry, so a selection alone cannot explain which one is
        // restored.
        for (QListWidget* list : {form.lst_Contacts, form.lst_Companies, form.lst_Templates}) list->setCurrentRow(0);
        for (auto list : c.focused) focus(form, form.*list);
        press(form, "Undelete");
        // With no list focused the button restores nothing, and the form reports that nothing was
        // done.
        EXPECT_EQ(form.UndeleteDone, c.restoredTable != nullptr);
        // The row of the expected table must be active and the other two still deleted. Without an
        // expected table all three stay deleted.
        for (const ListCase& l : kLists)
            EXPECT_EQ(deleted(l.table, l.idColumn, l.baseId + 1),
                      !(c.restoredTable && QString(c.restoredTable) == l.table))
                << l.table;
    }
}

TEST_P(UndeleteWindowTest, ANameThatAnActiveRowHasIsRefused) {
    // Active rows with the same names as the deleted ones, in the same data set; their ids, 39, 29
    // and 19, are not used by the fixture.
    exec("Insert into Contacts (Contact_Id,Fullname,User_Id,Deleted) Values(39,'O''Neill',3,False)");
    exec("Insert into Companies (Company_Id,Bedrijfsnaam,User_Id,Deleted) Values(29,'Gone BV',3,False)");
    exec("Insert into Template_Definition (Template_Id,Template_Name,User_Id,Deleted) Values(19,'Old letter',3,False)");
    // In the order of kLists.
    const char* refusals[] = {"Duruduz name already exists\r\nO'Neill", "Company name already exists\r\nGone BV",
                              "Template name already exists\r\nOld letter"};
    for (int i = 0; i < 3; ++i) {
        const ListCase& c = kLists[i];
        SCOPED_TRACE(c.kind);
        frmUndelete form;
        form.LoadForm();
        form.show();
        QListWidget* list = form.*c.list;
        list->setCurrentRow(0);
        // New for each kind, so the count of one below covers this refusal alone.
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        // Takes the list as an argument, so no focus has to be set here.
        form.ListDoubleClick(list);
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_EQ(dialogs.seen()[0].text, refusals[i]);
        EXPECT_FALSE(form.UndeleteDone);
        EXPECT_TRUE(deleted(c.table, c.idColumn, c.baseId + 1));
        // A refused entry stays in the list.
        EXPECT_EQ(list->count(), 1);
    }
    // The contact was refused, so its item in the mail client must keep its mark too.
    EXPECT_EQ(mark(31), "Deleted");
}

// What was restored before Cancel (or the close box) still reaches the opener; in the
// corporate data set a user who is not a system manager restores nothing.
TEST_P(UndeleteWindowTest, TheOpenerLearnsOfARestorationAfterCancel) {
    struct Case {
        const char* name;
        qint32 dataSet;
        bool superuser;
        bool closeBox;
        // The expected outcome, both for the row and for the value ShowUndelete returns.
        bool restored;
    };
    for (const Case& c :
         {Case{"personal, Cancel", 3, false, false, true}, Case{"corporate manager, close box", -1, true, true, true},
          Case{"corporate user", -1, false, false, false}}) {
        SCOPED_TRACE(c.name);
        publieken().CurrentUserId = c.dataSet;
        publieken().IsSuperuser = c.superuser;
        // An earlier case may have restored the company, so each case starts with it deleted.
        exec("Update Companies set Deleted = True");
        // Starts as the opposite of what is expected, so the check below passes only when
        // ShowUndelete has delivered the right value.
        bool done = !c.restored;
        {
            testsupport::ScriptedDialogs dialogs;
            if (!c.restored) dialogs.expect(Kind::Information);  // "No authorisation.."
            testing::ScriptedModal script;
            script.then([&](QDialog& dialog) {
                auto& form = static_cast<frmUndelete&>(dialog);
                EXPECT_EQ(form.windowTitle(), "Undelete items");
                form.lst_Companies->setCurrentRow(0);
                // One picture is enough, so only the first case makes it.
                if (c.restored && c.dataSet == 3) {
                    const QString dir = qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir());
                    QDir().mkpath(dir);
                    // Lets pending events, such as painting, run before the window is captured.
                    QTest::qWait(50);
                    EXPECT_TRUE(form.grab().save(dir + "/undelete.png"));
                }
                // The restoration comes before closing, so both ways of closing have something to
                // report to the opener.
                form.ListDoubleClick(form.lst_Companies);
                if (c.closeBox)
                    form.close();
                else
                    press(dialog, "Cancel");
                EXPECT_TRUE(form.isHidden());
            });
            // Blocks until the script has closed the form, then returns whether something was
            // restored.
            done = ShowUndelete(nullptr);
        }
        EXPECT_EQ(done, c.restored);
        // Company 22 is the corporate row and 21 the personal one.
        EXPECT_EQ(deleted("Companies", "Company_Id", c.dataSet == -1 ? 22 : 21), !c.restored);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, UndeleteWindowTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
}  // namespace addin
