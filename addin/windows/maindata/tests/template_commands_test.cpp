// The templates page: naming, renaming and opening templates in the word processor, and
// a letter made from a template edited there.
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/office/templates/documents.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "addin/windows/maindata/data_window.h"
#include "addin/windows/maindata/tests/window_fixture.h"
#include "addin/windows/templates/edit_template.h"
#include "addin/windows/templates/template_fields_window.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/document.h"
#include "platform/wordproc/host_window.h"
#include "platform/wordproc/testing/docx_readers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest/QTest>

using addin::frmData;
using addin::frmEditTemplate;
using addin::LoadResString;
using addin::PopupMenu;
using addin::publieken;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::wordproc::Document;

namespace {

using namespace maindata_testing;

// How the template dialog is left.
enum class Leave { Save, EditInWord, DontSave, Escape, CloseBox };

// Returns a step that runs later, when the dialog has opened, so the name is moved into the lambda
// and does not depend on the caller's string. The cast to a reference throws if some other dialog
// turns up.
addin::testing::ScriptedModal::Step nameTemplate(QString typed, Leave leave) {
    return [typed = std::move(typed), leave](QDialog& d) {
        auto& dialog = dynamic_cast<frmEditTemplate&>(d);
        dialog.txt_TemplateName->setText(typed);
        switch (leave) {
            case Leave::Save:
                dialog.ToolbarClick("SaveAndClose");
                break;
            case Leave::EditInWord:
                dialog.ToolbarClick("EditTemplateInWord");
                break;
            case Leave::DontSave:
                dialog.ToolbarClick("DontSaveAndClose");
                break;
            case Leave::Escape:
                // Focus goes to the name box first, so Esc is pressed where a user who has just
                // typed would press it, and must get from there to the dialog.
                dialog.txt_TemplateName->setFocus();
                QTest::keyClick(dialog.txt_TemplateName, Qt::Key_Escape);
                break;
            case Leave::CloseBox:
                dialog.close();
                break;
        }
    };
}

// Puts a word processor and two template rows under the data window. host_ is optional because it
// can be built only after the base SetUp() has reset the add-in state, and must go before the base
// TearDown().
class TemplateCommandsTest : public DataWindowTest {
protected:
    void SetUp() override {
        DataWindowTest::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be checked
        // again before the database is touched.
        if (IsSkipped()) return;
        // Comes after the base SetUp(), since the constructor writes WordApp and the template
        // folders into the state that is reset there.
        host_.emplace();
        // The base SetUp() removes the registry key this value lives under, so writing it earlier
        // would lose it.
        setActiveValue("Personal_Work_Mode", "Yes");
        addin::modRegistry().SafetyOn = "No";
        // "Letter" and a deleted "Old", whose name is free again.
        for (const char* row : {"'Letter', false", "'Old', true"}) {
            exec(QString("Insert into Template_Definition (Template_Name, Deleted, User_Id) Values(") + row + ", 5)");
        }
        // The rows went in without a template number; it can be copied from Id only once the
        // database has given that out.
        exec("Update Template_Definition set Template_Id = Id");
        // A company, so that closing the window stores a selection without a word.
        company("Alfa", kOwn);
        letter_ = qint32(scalar("Select Template_Id from Template_Definition where Template_Name = 'Letter'"));
    }
    void TearDown() override {
        // The window goes first, while WordApp still points to a live word processor. The pointer
        // is cleared because the base TearDown() deletes it again, which is harmless only for
        // null. After a skip both members are empty and this does nothing.
        delete window_;
        window_ = nullptr;
        host_.reset();
        DataWindowTest::TearDown();
    }
    // Opens a new window on each call and overwrites window_, so a test that calls it in a loop
    // has to delete the old window first.
    frmData& templatesPage() {
        frmData& w = open();
        w.ShowListPage(w.lst_Templates);
        return w;
    }
    // "New template" from the list's right-button menu; the name dialog is left as given.
    void newTemplate(frmData& w, const QString& name, Leave leave) {
        addin::testing::ScriptedModal modal;
        modal.then(nameTemplate(name, leave));
        MenuUser menus;
        menus.choose = "NewTemplate";
        w.List_MouseDown(w.lst_Templates, 2, 5, 5);
    }
    QStringList names() {
        QStringList result;
        // Ordered by Id, so the result lists the templates in the order they were made and can be
        // compared without sorting.
        auto rows = connection().execute("Select Template_Name from Template_Definition where not deleted order by Id");
        for (; !rows.eof(); rows.moveNext()) result << rows["Template_Name"].toString();
        return result;
    }

    std::optional<WordProcessor> host_;
    qint32 letter_ = 0;
};

// Leaves the name dialog in each way for a new and for an existing template, and checks that rows,
// list and word processor agree. Each round starts from the single live template "Letter".
TEST_P(TemplateCommandsTest, TheDialogsOutcomeDecidesWhatIsStored) {
    struct Case {
        const char* what;
        bool isNew;
        const char* typed;
        Leave leave;
        int messages;      // refusals
        QStringList rows;  // the templates not deleted afterwards
    };
    // The placeholder, a blank name and a name in use are each refused with one message, and the
    // duplicate shows that the Word button is held to the same rule as Save. Keeping a template's
    // own name on a rename does not count as a duplicate.
    const Case cases[] = {
        {"new", true, "Brief O'Neil \xC2\xBB", Leave::Save, 0, {"Letter", "Brief O'Neil \xC2\xBB"}},
        {"new placeholder", true, "New template name", Leave::Save, 1, {"Letter"}},
        {"new duplicate", true, "Letter", Leave::EditInWord, 1, {"Letter"}},
        {"new empty", true, " ", Leave::Save, 1, {"Letter"}},
        {"new dropped", true, "Fresh", Leave::DontSave, 0, {"Letter"}},
        {"new escape", true, "Fresh", Leave::Escape, 0, {"Letter"}},
        {"new close box", true, "Fresh", Leave::CloseBox, 0, {"Letter"}},
        {"rename", false, "Brief O'Neil \xC2\xBB", Leave::Save, 0, {"Brief O'Neil \xC2\xBB"}},
        {"rename own name", false, "Letter", Leave::Save, 0, {"Letter"}},
        {"rename empty", false, "", Leave::Save, 1, {"Letter"}},
        {"rename close box", false, "Other", Leave::CloseBox, 0, {"Letter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous round: a rename is turned back to "Letter", and a row made by a
        // "new" case is removed. The deleted "Old" is kept by its name.
        exec("Update Template_Definition set Template_Name = 'Letter' where Template_Id = " + QString::number(letter_));
        exec("Delete from Template_Definition where Template_Id <> " + QString::number(letter_) +
             " and Template_Name <> 'Old'");
        frmData& w = templatesPage();
        // An unsaved document of the user's stands open, so that a command which opened or closed
        // something would change the count checked below.
        host_->word->addDocument()->replaceRange({0, 0}, "unsaved work");
        testsupport::ScriptedDialogs dialogs;
        for (int i = 0; i < c.messages; ++i) dialogs.expect(Kind::Information);
        addin::testing::ScriptedModal modal;
        modal.then(nameTemplate(QString::fromUtf8(c.typed), c.leave));
        if (c.isNew) {
            MenuUser menus;
            menus.choose = "NewTemplate";
            w.List_MouseDown(w.lst_Templates, 2, 5, 5);
        } else {
            // Renaming goes through the list's key handler with 13, the code of the Enter key,
            // where a new template goes through the right-button menu.
            w.List_KeyDown(w.lst_Templates, 13, 0);
        }
        EXPECT_EQ(names(), c.rows);
        QStringList listed = texts(w.lst_Templates);
        // Both sides are sorted because the order of the list box is not what this test is about.
        listed.sort();
        QStringList expected = c.rows;
        expected.sort();
        EXPECT_EQ(listed, expected);
        // Nothing was opened: the user's document stays, no template file was made.
        EXPECT_EQ(host_->word->documentCount(), 1);
        EXPECT_TRUE(host_->normalButtons());
        EXPECT_TRUE(w.isVisible());
        // Leaves the word processor without documents, so that the next round's count of one is
        // again its own document.
        host_->word->closeDocument(host_->word->activeDocument());
        // Deleted here because the next templatesPage() would overwrite the pointer, and cleared
        // so that TearDown() does not delete it twice.
        delete window_;
        window_ = nullptr;
    }
    // Checked once after the loop: the folder belongs to this test alone, so a file from any of
    // the cases would still be there.
    EXPECT_TRUE(QDir(host_->folder + "/Templates/5").entryList(QDir::Files).isEmpty());
}

TEST_P(TemplateCommandsTest, ANewTemplateTakesTheIdOfItsOwnRowAndMakesNoFile) {
    frmData& w = templatesPage();
    // Read before the new template is made, because afterwards two rows carry the name "Old" and
    // only the deleted flag tells them apart.
    const qint64 deletedId = scalar("Select Template_Id from Template_Definition where Template_Name = 'Old'");
    newTemplate(w, "Old", Leave::Save);
    const qint64 id = scalar("Select Id from Template_Definition where Template_Name = 'Old' and not deleted");
    // The new row's number equals its own Id, though a deleted row of the same name has a number
    // that could have been taken over.
    EXPECT_EQ(scalar("Select Template_Id from Template_Definition where Id = " + QString::number(id)), id);
    EXPECT_NE(id, deletedId);
    EXPECT_EQ(scalar("Select Template_Id from Template_Definition where Template_Name = 'Old' and deleted"), deletedId);
    const auto listed = w.lst_Templates->findItems("Old", Qt::MatchExactly);
    ASSERT_EQ(listed.size(), 1);
    // The list item must carry the new number as its data, not that of the deleted namesake.
    EXPECT_EQ(listed.first()->data(duruduz::kItemDataRole).toLongLong(), id);
    // Saving the name alone makes no document; the file is left for the first time the template is
    // edited.
    EXPECT_FALSE(QFile::exists(addin::office::TemplateFileName(qint32(id))));
    EXPECT_EQ(host_->word->documentCount(), 0);
}

TEST_P(TemplateCommandsTest, ANewTemplateNeverTakesTheNumberOfADocumentThatIsThere) {
    // Documents under the next numbers, as a starter template or a purged row leaves them.
    const qint32 last = qint32(scalar("Select max(Id) from Template_Definition"));
    QStringList planted;
    // With Ids 1 and 2 in the table, last is 2 and files are planted for numbers 1 to 5. The
    // number a new row would get next is thus taken, as are the two after it.
    for (qint32 n = last - 1; n <= last + 3; ++n) {
        planted << addin::office::TemplateFileName(n);
        QDir().mkpath(QFileInfo(planted.last()).path());
        QFile file(planted.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone's letter");
    }
    frmData& w = templatesPage();
    // Left with the Word button, so that a document is opened and its file name can be compared
    // with the number.
    newTemplate(w, "Offer", Leave::EditInWord);
    const qint64 id = scalar("Select Template_Id from Template_Definition where Template_Name = 'Offer'");
    // Going on from the example, the new template has to end up above 5, past the whole planted
    // run.
    EXPECT_GT(id, last + 3);
    const auto listed = w.lst_Templates->findItems("Offer", Qt::MatchExactly);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first()->data(duruduz::kItemDataRole).toLongLong(), id);
    // The new template's document is its own file; the others are as they were.
    ASSERT_EQ(host_->word->documentCount(), 1);
    EXPECT_EQ(host_->word->activeDocument()->fullName(), addin::office::TemplateFileName(qint32(id)));
    for (const QString& path : planted) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, because opening the new template must not have written to a file
        // that was already there.
        EXPECT_EQ(file.readAll(), "someone's letter") << path.toStdString();
    }
}

// Opening a template for editing takes the place of the user's own document. The first two cases
// must leave everything as it was, once because the user declines and once because the file cannot
// be read; the third makes the missing file and opens it.
TEST_P(TemplateCommandsTest, EditingOpensTheTemplateOnlyWhenNothingIsLostOrDamaged) {
    const QString file = addin::office::TemplateFileName(letter_);
    struct Case {
        const char* what;
        const char* fileContent;  // nullptr: no file
        // The boxes that come up, in order, each with the answer given to it.
        std::vector<std::pair<Kind, Button>> asked;
        bool opened;
    };
    for (const Case& c : {Case{"unsaved work kept", nullptr, {{Kind::Question, Button::No}}, false},
                          Case{"damaged file", "not a package", {{Kind::Error, Button::Ok}}, false},
                          Case{"missing file made", nullptr, {{Kind::Question, Button::Yes}}, true}}) {
        SCOPED_TRACE(c.what);
        // Clears what an earlier round may have left, so that a case without content really starts
        // without a file.
        QFile::remove(file);
        if (c.fileContent) {
            // The file object ends with this block, which flushes and closes it before the
            // template is opened.
            QFile damaged(file);
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write(c.fileContent);
        }
        frmData& w = templatesPage();
        // Kept to show that a failed opening puts the caption back.
        const QString caption = host_->word->caption();
        Document* work = host_->word->addDocument();
        work->replaceRange({0, 0}, "unsaved work");
        testsupport::ScriptedDialogs dialogs;
        for (const auto& [kind, answer] : c.asked) dialogs.expect(kind, answer);
        addin::testing::ScriptedModal modal;
        // The name stays the same, so the only effect of the dialog is the request to edit.
        modal.then(nameTemplate("Letter", Leave::EditInWord));
        // As the user double-clicks: a failure ends the handler with a message.
        QTest::mouseDClick(w.lst_Templates->viewport(), Qt::LeftButton, {},
                           w.lst_Templates->visualItemRect(w.lst_Templates->item(0)).center());
        if (c.fileContent) {
            // The error has to name the file, so the user can tell which template is damaged.
            EXPECT_TRUE(dialogs.seen().at(0).text.contains(file)) << dialogs.seen().at(0).text.toStdString();
        }
        if (!c.opened) {
            EXPECT_EQ(host_->word->documentCount(), 1);
            // The pointer is compared and not just the count: the very same document must still be
            // the active one.
            EXPECT_EQ(host_->word->activeDocument(), work);
            EXPECT_TRUE(host_->normalButtons());
            EXPECT_EQ(host_->word->caption(), caption);
            EXPECT_TRUE(w.isVisible());
            // A case that opens nothing cleans up here, since the next one again expects exactly
            // one document and a new window. The case that opens the template comes last and
            // leaves this to TearDown().
            host_->word->closeDocument(work);
            delete window_;
            window_ = nullptr;
            continue;
        }
        // Still one document: after Yes the unsaved work was closed and the template took its
        // place.
        ASSERT_EQ(host_->word->documentCount(), 1);
        Document* opened = host_->word->activeDocument();
        EXPECT_EQ(opened->fullName(), file);
        // The two properties tie the document to its template row and mark it as a template. They
        // are checked here in memory and below in the file.
        EXPECT_EQ(opened->customPropertyValue("TemplateNumber").toInt(), letter_);
        EXPECT_EQ(opened->customPropertyValue("Db IsTemplate").toString(), "Yes");
        EXPECT_TRUE(host_->editingButtons());
        EXPECT_EQ(host_->word->caption(), " (" + LoadResString(208) + ")");
        EXPECT_FALSE(w.isVisible());
        // python-docx reads the file from disk, so this fails if the properties were set on the
        // open document but not saved.
        const auto reading = platform::wordproc::testing::readWithPythonDocx(file);
        ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
        EXPECT_EQ(reading.properties.value("TemplateNumber"), QString::number(letter_));
        EXPECT_EQ(reading.properties.value("Db IsTemplate"), "Yes");
    }
}

TEST_P(TemplateCommandsTest, ALetterFromATemplateEditedInTheWordProcessor) {
    // The fixture's contact and company, made current as the menu window does.
    exec(
        "Insert into Contacts (Contact_Id, Firstname, Lastname, Fullname, Phone, User_Id, Deleted) values "
        "(0, 'Anna', 'O''Hara', 'Anna O''Hara', '+31 20 555', 5, false)");
    // Numbers the contact from its Id, which is known only after the insert. It is the one contact
    // in the table, so no condition is needed here or in the next query.
    exec("Update Contacts set Contact_Id = Id");
    const qint32 anna = qint32(scalar("Select Contact_Id from Contacts"));
    // The name contains the same closing mark that ends a field in the template, so merging must
    // not take it for the end of one. The ë checks the encoding.
    const qint32 acme = company("Acme \xC2\xBB Zo\xC3\xABt", kOwn, anna);
    link(anna, acme);

    frmData& w = templatesPage();
    newTemplate(w, "Round trip", Leave::EditInWord);
    const qint32 id = qint32(scalar("Select Template_Id from Template_Definition where Template_Name = 'Round trip'"));
    // scalar() gives -1 when no row matches, so this also catches a template that was never
    // stored.
    ASSERT_GT(id, 0);
    ASSERT_TRUE(host_->editingButtons());
    Document* edited = host_->word->activeDocument();
    ASSERT_NE(edited, nullptr);

    // In the word processor's window: text, fields from both lists, the start position.
    platform::wordproc::HostWindow shown(*host_->word);
    shown.show();
    // Picks one entry from one of the field window's lists: `which` says the list, `item` the
    // string whose text is the menu key. The empty step lets the field window pass without doing
    // anything to it.
    auto field = [&](qint16 which, qint16 item, const QString& shot = {}) {
        MenuUser fields;
        fields.choose = LoadResString(item);
        fields.shot = shot;
        fields.backdrop = &shown;
        addin::testing::ScriptedModal fieldWindow;
        fieldWindow.then([](QDialog&) {});
        // The three lists open side by side: 100, 1020 and 1940 for lists 1, 2 and 3.
        addin::ShowTemplateFields(qint16(100 + 920 * (which - 1)), 640, which);
    };
    // Setting the text replaces the selection and leaves it selected, so without the collapse each
    // piece would overwrite the one before.
    auto type = [&](const QString& text) {
        auto& selection = host_->word->selection();
        selection.setText(text);
        selection.collapseToEnd();
    };
    type("Dear ");
    field(1, 181, "template_editing_contact_fields");
    type(" of ");
    field(2, 192);
    type(", phone ");
    field(1, 186);
    type(". Regards");
    const QString typed = edited->content();
    // Fields stand in the text as names between double angle marks; the final \r is the paragraph
    // end.
    EXPECT_EQ(typed, "Dear \u00ABlName\u00BB of \u00ABcName\u00BB, phone \u00ABPhone\u00BB. Regards\r");
    // The letter's cursor goes before "Regards".
    const int before = int(typed.indexOf("Regards"));
    // An empty range, start and end alike, so nothing is selected that the next command could
    // replace.
    host_->word->selection().setRange(before, before);
    field(3, 207);
    field(3, 205, "template_editing_commands");
    EXPECT_TRUE(host_->normalButtons());
    const QString file = addin::office::TemplateFileName(id);
    QFile templateFile(file);
    ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
    const QByteArray templateBytes = templateFile.readAll();
    // Closed because the same object is opened again at the end, and opening an open QFile fails.
    templateFile.close();

    // The merge takes its values from the current records, so these are loaded first; the id is
    // set before reading because it says which row to read.
    publieken().CurrentContact->setContact_Id(anna);
    publieken().CurrentContact->Read_From_Recordset();
    publieken().CurrentCompany->setLng_Company_Id(acme);
    publieken().CurrentCompany->Read_From_Recordset();
    qint32 number = 0;
    addin::office::NewDocumentFromTemplate(number, id);
    Document* letter = host_->word->activeDocument();
    // The template's text with lName, cName and Phone replaced by the values of the two rows
    // inserted above.
    const QString merged = "Dear O'Hara of Acme \u00BB Zo\u00EBt, phone +31 20 555. Regards";
    EXPECT_EQ(letter->content(), merged + "\r");
    const auto start = letter->bookmarkRange("StartTyping");
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(letter->selection().range(), *start);
    // The start position has to move with the merged text: 40 characters stand before "Regards" in
    // the template, but 46 in the letter, where the three values are longer together than their
    // field names.
    EXPECT_EQ(letter->text({0, start->start}).toStdString(), merged.left(merged.indexOf("Regards")).toStdString());
    // Saved before the readers below, which work from the file and not from the open document.
    letter->save();
    if (qEnvironmentVariableIsSet("TARN_TEST_SHOTS")) {
        QApplication::processEvents();
        shown.grab().save(qEnvironmentVariable("TARN_TEST_SHOTS") + "/letter_from_template.png");
    }

    // Read by programs we did not write.
    const auto reading = platform::wordproc::testing::readWithPythonDocx(letter->fullName());
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    EXPECT_EQ(reading.paragraphs, QStringList{merged});
    EXPECT_EQ(reading.properties.value("TemplateNumber"), QString::number(id));
    // The letter keeps a property for each field used, next to the number of its template.
    for (const char* key : {"Db lName", "Db cName", "Db Phone"}) EXPECT_TRUE(reading.properties.contains(key)) << key;
    EXPECT_EQ(reading.bookmarks, QStringList{"StartTyping"});
    const QString out = host_->folder + "/converted";
    const QString failure = platform::wordproc::testing::convertWithLibreOffice({letter->fullName()}, "txt:Text", out);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The converter names its output after the letter, with the last extension exchanged for txt.
    QFile text(out + "/" + QFileInfo(letter->fullName()).completeBaseName() + ".txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString converted = QString::fromUtf8(text.readAll());
    EXPECT_TRUE(converted.contains(merged)) << converted.toStdString();
    // Only the opening mark is looked for, since the closing one is rightly there as part of the
    // company's name.
    EXPECT_FALSE(converted.contains("\u00AB"));

    // The template itself is as it was saved.
    ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
    // Making and saving a letter must not write back to the template it came from.
    EXPECT_EQ(templateFile.readAll(), templateBytes);
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateCommandsTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
