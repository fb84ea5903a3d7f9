/*
 * Drives the contact and company edit dialogs on each database back end and checks what leaving
 * them does to the record behind the dialog. One table of cases serves both dialogs: script()
 * queues the message boxes a case expects, leave() carries out the exit, and the test then looks
 * at the window, the cancelled flag and the phone number. The record is shared by pointer between
 * test and dialog, so results are read from the test's own copy of the pointer. After a successful
 * save the test writes the record itself and reads the row back. Two further tests cover key
 * handling, box limits and the composed full name.
 */
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/windows/maindata/record_dialogs.h"
#include "addin/windows/maindata/tests/window_fixture.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QToolBar>
#include <QtTest/QTest>

using addin::publieken;
using addin::records::Company;
using addin::records::Duruduz;
using platform::dialogs::Button;
using platform::dialogs::Kind;

namespace {

using maindata_testing::kOwn;

class RecordDialogsTest : public maindata_testing::WindowTest {};

enum class Way { Save, DontSave, Escape, CloseBox };

// The key goes to the focused widget when that sits inside the window, as a real key press would,
// and to the window itself when focus is absent or elsewhere. isAncestorOf() is false for the
// window itself, which ends in the same target.
void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target || !window.isAncestorOf(target)) target = &window;
    QTest::keyClick(target, key, modifiers);
}

void leave(addin::RecordDialog& d, Way way) {
    switch (way) {
        case Way::Save:
            d.ToolbarClick("SaveAndClose");
            break;
        case Way::DontSave:
            d.ToolbarClick("DontSaveAndClose");
            break;
        case Way::Escape:
            press(d, Qt::Key_Escape);
            break;
        case Way::CloseBox:
            d.close();
            break;
    }
}

// The three flags are separate because no one of them follows from another: a refused save and an
// Esc answered No both leave the window open and uncancelled, while a dropped edit closes it with
// the record untouched.
struct Case {
    const char* name;
    Way way;
    const char* safety;  // "No": questions answered Yes unasked
    Button answer;       // to the Esc question when it is asked
    // UTF-8 text for the name box; nullptr leaves the placeholder that LoadForm() put there, which
    // a save must refuse.
    const char* typedName;
    bool closed;
    bool cancelled;
    bool copied;
};

// The saved name holds an apostrophe, a non-ASCII mark and a character outside the 16-bit range,
// so SQL quoting and text encoding are both exercised on the way to the row. The close box row has
// SafetyOn at "Yes" and still expects no question: only Esc asks.
const Case kCases[] = {
    {"save", Way::Save, "No", Button::None, "Jan O'Brien \xC2\xBB \xF0\x9F\x98\x80", true, false, true},
    {"don't save", Way::DontSave, "No", Button::None, "Jan", true, true, false},
    {"esc unasked", Way::Escape, "No", Button::None, "Jan", true, true, false},
    {"esc yes", Way::Escape, "Yes", Button::Yes, "Jan", true, true, false},
    {"esc no", Way::Escape, "Yes", Button::No, "Jan", false, false, false},
    {"close box", Way::CloseBox, "Yes", Button::None, "Jan", true, true, false},
    {"blank name", Way::Save, "No", Button::None, "   ", false, false, false},
    {"placeholder", Way::Save, "No", Button::None, nullptr, false, false, false},
};

// What the dialog must tell the user on the way out, if anything.
void script(testsupport::ScriptedDialogs& dialogs, const Case& c) {
    // A question is due for Esc with SafetyOn at "Yes" and for nothing else; a save that is
    // refused, seen here as a Save case that does not close, gives an information box instead.
    if (c.way == Way::Escape && QString(c.safety) == "Yes") dialogs.expect(Kind::Question, c.answer);
    if (c.way == Way::Save && !c.closed) dialogs.expect(Kind::Information);
}

TEST_P(RecordDialogsTest, ContactDialogOutcomes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set anew in each round because the setting is global and would otherwise carry over from
        // the previous case.
        addin::modRegistry().SafetyOn = c.safety;
        auto contact = std::make_shared<Duruduz>();
        contact->setBlnNewContact(true);
        contact->setIntUser_Id(kOwn);
        addin::frmEditContact d;
        d.objContact = contact;
        d.LoadForm();
        d.ShowModeless();
        ASSERT_NE(d.findChild<QToolBar*>("Toolbar1"), nullptr);
        EXPECT_EQ(d.Text1[3]->text(), "New Duruduz Name");
        if (c.typedName) {
            d.Text1[3]->setText(QString::fromUtf8(c.typedName));
        }
        // The phone box is filled in every case, also the refused ones, so the record's phone
        // number shows afterwards whether the boxes were copied into it.
        d.Text1[8]->setText("020-1234567");
        {
            // The scripted answers cover just the exit; the scope ends before the checks and the
            // database work below.
            testsupport::ScriptedDialogs dialogs;
            script(dialogs, c);
            leave(d, c.way);
        }
        EXPECT_EQ(d.isVisible(), !c.closed);
        EXPECT_EQ(contact->blnEditCancelled(), c.cancelled);
        EXPECT_EQ(contact->strPhone() == "020-1234567", c.copied);
        if (c.copied) {
            EXPECT_EQ(contact->StrFullName(), QString::fromUtf8(c.typedName));
            // Contact_Id() is used only after this write, because a new contact has no row to look
            // up before it.
            ASSERT_TRUE(contact->Write_To_Recordset());
            auto rs = connection().execute("Select Fullname, Phone from Contacts where Contact_Id = " +
                                           QString::number(contact->Contact_Id()));
            ASSERT_FALSE(rs.eof());
            EXPECT_EQ(rs.field(0).toString(), QString::fromUtf8(c.typedName));
            EXPECT_EQ(rs.field(1).toString(), "020-1234567");
        }
    }
}

// Same table as for contacts, with the name in box 0 and the phone number in box 7; the window
// title starts out as the placeholder too.
TEST_P(RecordDialogsTest, CompanyDialogOutcomes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        addin::modRegistry().SafetyOn = c.safety;
        auto company = std::make_shared<Company>();
        company->setBlnNewCompany(true);
        company->setIntUser_Id(kOwn);
        addin::frmEditCompany d;
        d.objCompany = company;
        d.LoadForm();
        d.ShowModeless();
        EXPECT_EQ(d.Text1[0]->text(), "New Company Name");
        EXPECT_EQ(d.windowTitle(), "New Company Name");
        if (c.typedName) d.Text1[0]->setText(QString::fromUtf8(c.typedName));
        d.Text1[7]->setText("020-1234567");
        {
            testsupport::ScriptedDialogs dialogs;
            script(dialogs, c);
            leave(d, c.way);
            if (c.way == Way::Save && !c.closed) {
                // The size is asserted first, since reading seen()[0] from an empty list would be
                // undefined.
                ASSERT_EQ(dialogs.seen().size(), 1u);
                EXPECT_TRUE(dialogs.seen()[0].text.contains(addin::LoadResString(140)));
            }
        }
        EXPECT_EQ(d.isVisible(), !c.closed);
        EXPECT_EQ(company->blnEditCancelled(), c.cancelled);
        EXPECT_EQ(company->strTelefoonNummer() == "020-1234567", c.copied);
        if (c.copied) {
            ASSERT_TRUE(company->Write_To_Recordset());
            // A second object is filled from the row, so the comparison cannot be met by values
            // still held in the first one.
            Company back;
            back.setLng_Company_Id(company->lng_Company_Id());
            ASSERT_TRUE(back.Read_From_Recordset());
            EXPECT_EQ(back.strBedrijfsnaam(), QString::fromUtf8(c.typedName));
            EXPECT_EQ(back.strTelefoonNummer(), "020-1234567");
        }
    }
}

TEST_P(RecordDialogsTest, CompanyKeysAndBoxLimits) {
    addin::modRegistry().SafetyOn = "Yes";
    auto company = std::make_shared<Company>();
    company->setBlnNewCompany(true);
    addin::frmEditCompany d;
    d.objCompany = company;
    d.LoadForm();
    d.ShowModeless();
    testsupport::ScriptedDialogs dialogs;  // Alt+Esc asks nothing and changes nothing
    press(d, Qt::Key_Escape, Qt::AltModifier);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(company->blnEditCancelled());
    d.Text1[2]->setFocus();
    // Twelve characters are typed and the box keeps nine: "1234 AB 5" stays and "678" is dropped.
    QTest::keyClicks(d.Text1[2], "1234 AB 5678");
    EXPECT_EQ(d.Text1[2]->text(), "1234 AB 5");
    // The placeholder in other letters is a name.
    d.Text1[0]->setText("new company name");
    // Pictures are taken only when the variable names a folder, and before the save, which closes
    // the window.
    if (const QString shots = qEnvironmentVariable("TARN_SCREENSHOT_DIR"); !shots.isEmpty()) {
        d.grab().save(shots + "/maindata-company-dialog.png");
    }
    d.ToolbarClick("SaveAndClose");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(company->strBedrijfsnaam(), "new company name");
    EXPECT_EQ(company->strZakelijkPostCode(), "1234 AB 5");
}

TEST_P(RecordDialogsTest, ContactFullNameFollowsTheNameBoxesAndAnExistingContactIsShown) {
    auto contact = std::make_shared<Duruduz>();
    contact->setBlnNewContact(true);
    addin::frmEditContact d;
    d.objContact = contact;
    d.LoadForm();
    struct Step {
        int box;
        const char* text;
        const char* full;
    };
    // The steps build on each other. Trailing blanks of the whole name go, so "Vries " gives "Jan
    // Vries"; the leading blank of " de" stays and yields two spaces; a box with only blanks adds
    // nothing, not even a separator.
    for (const Step& s : {Step{0, "Jan", "Jan"}, Step{2, "Vries ", "Jan Vries"}, Step{1, " de", "Jan  de Vries"},
                          Step{1, "   ", "Jan Vries"}, Step{0, "", "Vries"}, Step{2, "", ""}}) {
        d.Text1[size_t(s.box)]->setText(s.text);
        EXPECT_EQ(d.Text1[3]->text(), s.full) << s.box << " " << s.text;
    }
    // An existing contact is read from its row into the boxes.
    const qint32 id = [&] {
        // This object ends with the lambda, so the dialog below can get the values only from the
        // row. The full name is deliberately not the one that the first and last name would
        // compose.
        Duruduz stored;
        stored.Read_Empty_Contact_Into_Object();
        stored.setBlnNewContact(true);
        stored.setStrFirstName("Piet");
        stored.setStrLastName("Bos");
        stored.setStrFullName("Dr. P. Bos");
        stored.setIntUser_Id(kOwn);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a lambda that returns the id.
        EXPECT_TRUE(stored.Write_To_Recordset());
        return stored.Contact_Id();
    }();
    auto existing = std::make_shared<Duruduz>();
    // Only the id is set; the names that show up in the boxes come from the dialog's loading.
    existing->setContact_Id(id);
    addin::frmEditContact e;
    e.objContact = existing;
    e.LoadForm();
    EXPECT_EQ(e.Text1[0]->text(), "Piet");
    if (const QString shots = qEnvironmentVariable("TARN_SCREENSHOT_DIR"); !shots.isEmpty()) {
        e.grab().save(shots + "/maindata-contact-dialog.png");
    }
    EXPECT_EQ(e.Text1[2]->text(), "Bos");
    EXPECT_EQ(e.Text1[3]->text(), existing->StrFullName());
    EXPECT_EQ(e.windowTitle(), addin::LoadResString(472) + ": " + existing->StrFullName());
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordDialogsTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
