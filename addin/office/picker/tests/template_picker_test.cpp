// The template picker on a real database and real template files: the list, accepting a
// row into a letter, the fast lookup and the help key.
#include "addin/core/db/database.h"
#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/office/lookup/fast_lookup.h"
#include "addin/office/picker/template_picker.h"
#include "addin/office/templates/documents.h"
#include "platform/ado/testing/odbc_test_env.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/host_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTest>

using namespace addin;
using namespace addin::office;
using platform::ado::Connection;
using platform::wordproc::Document;
using platform::wordproc::PropertyType;

namespace {

// Gives each test a user with id 3, an active contact and company, four template rows and one real
// template file. All of it hangs on the process-wide state, which is reset both before and after a
// test so that nothing carries over.
class TemplatePickerTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before the connection is used.
        if (IsSkipped()) return;
        resetState();
        // The empty deleter leaves the connection with the base fixture; dropping this shared
        // pointer must not destroy it.
        publieken().AdoConnection = std::shared_ptr<Connection>(&connection(), [](Connection*) {});
        publieken().CurrentUserId = 3;
        publieken().WordApp = &app_;
        // The name of a parameterised test holds a slash, as in "Test/backend". Replacing it gives
        // the single folder "picker-Test-backend", separate for each test and backend; the slashes
        // of the scratch path itself are kept.
        const QString root = testsupport::scratchDir() + "/picker-" + QString::fromStdString(
                                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '-');
        modRegistry().PersonalTemplatesFolder = root + "/Templates";
        modRegistry().UserDocumentsFolder = root + "/Documents";
        QDir().mkpath(root + "/Templates/3");
        QDir().mkpath(root + "/Documents/3");
        setLibraryFolder(root);
        auto contact = std::make_shared<records::Duruduz>();
        contact->setContact_Id(4);
        contact->setStrSalutation("Dear Ms Berg");
        auto company = std::make_shared<records::Company>();
        company->setLng_Company_Id(9);
        company->setStrBedrijfsnaam("Noordzee Visserij");
        publieken().CurrentContact = contact;
        publieken().CurrentCompany = company;
        // Rows 21 and 22 should be listed; 23 drops out as deleted and 24 as belonging to user 5.
        // Quote has the lower id and is inserted first, so finding Letter on top shows that the
        // order comes from the name.
        for (const auto& [id, name, user, deleted] : std::vector<std::tuple<int, QString, int, int>>{
                 {21, "Quote", 3, 0}, {22, "Letter", 3, 0}, {23, "Old letter", 3, 1}, {24, "Not mine", 5, 0}}) {
            connection().execute(QString("insert into Template_Definition (Template_Id, Template_Name, Deleted, User_Id) "
                                         "values (%1, '%2', %3, %4)")
                                     .arg(id)
                                     .arg(name)
                                     .arg(deleted ? "true" : "false")
                                     .arg(user));
        }
        // Three paragraphs: a salutation field, an empty one holding the StartTyping bookmark, and
        // a closing line with a company field.
        auto letter = Document::fromPackage(
            Document::packageWithBody("<w:p><w:r><w:t>\u00ABSalut\u00BB,</w:t></w:r></w:p><w:p><w:bookmarkStart w:id=\"0\" "
                                      "w:name=\"StartTyping\"/><w:bookmarkEnd w:id=\"0\"/></w:p><w:p><w:r><w:t "
                                      "xml:space=\"preserve\">With regards, \u00ABcName\u00BB</w:t></w:r></w:p>"),
            "22.doc");
        // The number matches the Template_Id of the Letter row, and the two "Db" properties repeat
        // the names of the fields in the body, Salut and cName.
        letter->setCustomProperty({"TemplateNumber", PropertyType::Number, 22, false});
        letter->setCustomProperty({"Db Salut", PropertyType::String, QString(), false});
        letter->setCustomProperty({"Db cName", PropertyType::String, QString(), false});
        letter->saveAs(TemplateFileName(22));
    }
    void TearDown() override {
        // The runner outlives the test, and the one set by the lookup test captures that test's
        // locals by reference, so it must be replaced before another test can call it.
        frmChooseTemplateInWord::modalRunner() = [](QDialog& dialog) { return dialog.exec(); };
        resetState();
        DatabaseTest::TearDown();
    }

    platform::wordproc::Application app_;
};

TEST_P(TemplatePickerTest, AcceptingATemplateMakesTheLetter) {
    platform::wordproc::HostWindow host(app_);
    host.show();
    frmChooseTemplateInWord picker;
    picker.show();
    // An assertion that stops the test, since item(0) and item(1) are null when the rows are
    // missing.
    ASSERT_EQ(picker.lst_Templates->count(), 2);
    EXPECT_EQ(picker.lst_Templates->item(0)->text(), "Letter");
    EXPECT_EQ(picker.lst_Templates->item(1)->text(), "Quote");
    EXPECT_EQ(picker.lst_Templates->currentRow(), 0);
    if (qEnvironmentVariableIsSet("TARN_TEST_SHOTS")) {
        picker.grab().save(qEnvironmentVariable("TARN_TEST_SHOTS") + "/picker.png");
    }
    // The key is delivered before keyClick returns, so the whole path from event filter to
    // finished letter has run by the next line. Row 0 is Letter, hence id 22.
    QTest::keyClick(picker.lst_Templates, Qt::Key_Return);
    EXPECT_EQ(picker.ChosenTemplateId, 22);
    EXPECT_FALSE(picker.isVisible());
    Document* letter = app_.activeDocument();
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->name(), "MERGEDOCUMENT1.DOC");
    EXPECT_EQ(letter->content(), "Dear Ms Berg,\r\rWith regards, Noordzee Visserij\r");
    // "Dear Ms Berg," takes positions 0 to 12 and its paragraph mark 13, so 14 is the start of the
    // empty paragraph where the bookmark stands.
    EXPECT_EQ(letter->selection().start(), 14);
    QApplication::processEvents();
    QApplication::processEvents();
    if (qEnvironmentVariableIsSet("TARN_TEST_SHOTS")) {
        host.grab().save(qEnvironmentVariable("TARN_TEST_SHOTS") + "/letter.png");
    }
}

TEST_P(TemplatePickerTest, TypedLettersOpenTheFastLookupAndF1TheManual) {
    frmChooseTemplateInWord picker;
    picker.show();
    QString started;
    QListWidget* searched = nullptr;
    // Stands in for showing the lookup: it records what the dialog was given and returns 0, which
    // is Rejected, without blocking. The cast to a reference throws if some other dialog is
    // opened.
    frmChooseTemplateInWord::modalRunner() = [&](QDialog& dialog) {
        auto& lookup = dynamic_cast<frmFastLookup&>(dialog);
        started = lookup.strLookupStart;
        searched = lookup.objLookupList;
        return 0;
    };
    // The runner would have stored the typed letter, so an empty string shows that it was not
    // called.
    QTest::keyClick(picker.lst_Templates, Qt::Key_Q);
    EXPECT_TRUE(started.isEmpty());  // the setting is off
    modRegistry().FastLookupOn = "Yes";
    QTest::keyClick(picker.lst_Templates, Qt::Key_Q);
    EXPECT_EQ(started, "q");
    EXPECT_EQ(searched, picker.lst_Templates);

    // No reader beside the add-in: the help key names what is missing.
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    // Sent to the picker and not to the list, so it reaches keyPressEvent without passing the
    // event filter.
    QTest::keyClick(&picker, Qt::Key_F1);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains("tarnview")) << dialogs.seen()[0].text.toStdString();
}

// Runs each test above once per backend, with the backend's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, TemplatePickerTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
