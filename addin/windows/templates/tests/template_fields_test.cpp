// The template field editor on a template open in the word processor: the lists it
// drops, the placeholders they type, the start position, saving and dropping.
#include "addin/core/menus/popup_menu.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/office/events/word_events.h"
#include "addin/office/templates/documents.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "addin/windows/maindata/tests/window_fixture.h"
#include "addin/windows/templates/template_fields_window.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/testing/docx_readers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>

using addin::LoadResString;
using addin::PopupMenu;
using addin::publieken;
using platform::dialogs::Kind;
using platform::wordproc::Application;
using platform::wordproc::CommandBarButton;
using platform::wordproc::CustomProperty;
using platform::wordproc::Document;
using platform::wordproc::PropertyType;
using platform::wordproc::TextRange;

namespace {

using maindata_testing::kOwn;

// Chooses the item with the text, or nothing; remembers what the menu offered.
class ChooseItem {
public:
    // Replaces the runner that shows popup menus, so no menu waits for a user. The runner captures
    // this object, so it must be gone before the object is; the destructor sees to that by putting
    // the previous runner back. Menu items count from 1 and 0 means nothing was chosen, which is
    // what an empty text returns.
    explicit ChooseItem(QString text) : text_(std::move(text)) {
        previous_ = PopupMenu::setRunner([this](PopupMenu& menu, QPoint, int) {
            // Captions are appended, so two menus run under one ChooseItem leave both lists in
            // offered, one after the other.
            for (int i = 1; i <= menu.count(); ++i) offered << menu.caption(i);
            return text_.isEmpty() ? 0 : menu.find(text_);
        });
    }
    ~ChooseItem() { PopupMenu::setRunner(std::move(previous_)); }
    QStringList offered;

private:
    QString text_;
    PopupMenu::Runner previous_;
};

// Adds a running word processor to the window fixture. It sits in an optional so that it starts
// after the base SetUp has decided whether to skip, and ends before the base TearDown.
class TemplateFieldsTest : public maindata_testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        host_.emplace();
        word_ = host_->word.get();
        cardora_ = host_->cardora;
        folder_ = host_->folder + "/Templates";
        // Puts the buttons in the state of a template being edited, so a later check for the
        // normal buttons proves that something switched them back.
        addin::SetTemplateEditingButtons(true);
    }
    void TearDown() override {
        // Does nothing after a skipped SetUp, when the optional is still empty. After it word_ and
        // cardora_ must not be used, as they only point into the host.
        host_.reset();
        WindowTest::TearDown();
    }

    // A template under edit: "Dear Sir," then "Body", cursor after "Dear ".
    Document* openTemplate(bool withNumber = true) {
        const QString path = folder_ + "/fixture.docx";
        const QString P = "<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>";
        // Writes the file first and then opens it through the application, so the document under
        // test has a real path and is counted among the open ones. Each call writes the same path
        // again.
        Document::fromPackage(Document::packageWithBody(P.arg("Dear Sir,") + P.arg("Body")), path)->saveAs(path);
        Document* document = word_->openDocument(path);
        // The number 7 is the one the tests pass to TemplateFileName to find the saved file.
        if (withNumber) document->setCustomProperty({"TemplateNumber", PropertyType::Number, 7, false});
        // Positions count characters from 0, and "Dear " takes 0 to 4. A range with equal ends is
        // a bare cursor.
        document->selection().setRange(5, 5);
        return document;
    }

    // A template button's click: the field editor for the list.
    void runList(qint16 which) {
        // The scripted step does nothing to the dialog it is given; the choice itself comes from
        // the ChooseItem the test holds, which must therefore exist before this call.
        addin::testing::ScriptedModal modal;
        modal.then([](QDialog&) {});
        // Lists 1, 2 and 3 are asked for at 100, 1020 and 1940, each 920 further on. The editor's
        // default instance must be gone once the call returns.
        addin::ShowTemplateFields(qint16(100 + 920 * (which - 1)), 640, which);
        EXPECT_FALSE(addin::DefaultInstance<addin::frmTemplateFields>::exists());
    }

    // Asks for the wanted state directly instead of negating the other one, so buttons that are in
    // neither state fail both ways.
    void expectEditingButtons(bool editing) { EXPECT_TRUE(editing ? host_->editingButtons() : host_->normalButtons()); }

    std::optional<maindata_testing::WordProcessor> host_;
    Application* word_ = nullptr;
    CommandBarButton* cardora_ = nullptr;
    QString folder_;
};

TEST_P(TemplateFieldsTest, AFieldTypesItsPlaceholderAndTheCursorStandsAfterIt) {
    struct Case {
        qint16 which;
        qint16 item;
        const char* typed;
    };
    // Items are chosen by their resource text, not by position. For 1stName the placeholder is 7
    // letters and 2 guillemets, so the cursor must stand at 5 + 9 = 14, just before "Sir,".
    for (const Case& c : {Case{1, 179, "1stName"}, Case{1, 186, "Phone"}, Case{2, 199, "cPhone"}, Case{1, 188, "Fax"},
                          Case{2, 200, "cFax"}, Case{2, 203, "Country"}, Case{1, 189, "Email"}}) {
        SCOPED_TRACE(c.typed);
        Document* document = openTemplate();
        ChooseItem choose(LoadResString(c.item));
        runList(c.which);
        const QString placeholder = QString("\u00AB") + c.typed + "\u00BB";
        EXPECT_EQ(document->content(), "Dear " + placeholder + "Sir,\rBody\r");
        EXPECT_EQ(document->selection().range(), (TextRange{5 + int(placeholder.size()), 5 + int(placeholder.size())}));
        EXPECT_EQ(choose.offered.size(), 12);
        // The next round writes and opens the same path, so this document has to be closed first.
        word_->closeDocument(document);
    }
}

TEST_P(TemplateFieldsTest, DismissingTheListChangesNothing) {
    Document* document = openTemplate();
    // Opening the fixture also sets a property and the selection. Marking it saved here means a
    // later false could only come from the dismissed list.
    document->setSaved(true);
    ChooseItem dismiss({});
    runList(3);
    EXPECT_EQ(dismiss.offered, (QStringList{LoadResString(207), LoadResString(205), LoadResString(206)}));
    EXPECT_EQ(document->content(), "Dear Sir,\rBody\r");
    EXPECT_TRUE(document->saved());
    EXPECT_EQ(word_->documentCount(), 1);
    expectEditingButtons(true);
}

TEST_P(TemplateFieldsTest, TheStartPositionMovesAndOtherBookmarksStay) {
    Document* document = openTemplate();
    // "Dear Sir," and its paragraph mark fill 0 to 9, so 10 to 14 is the word "Body".
    document->addBookmark("Signature", {10, 14});
    ChooseItem choose(LoadResString(207));
    runList(3);
    // The first run marks position 5, the second 12, in the middle of Signature. One StartTyping
    // in the names shows that the bookmark was moved, not added twice.
    document->selection().setRange(12, 12);
    runList(3);
    EXPECT_EQ(document->bookmarkNames(), (QStringList{"Signature", "StartTyping"}));
    EXPECT_EQ(document->bookmarkRange("StartTyping"), (TextRange{12, 12}));
    EXPECT_EQ(document->bookmarkRange("Signature"), (TextRange{10, 14}));
}

TEST_P(TemplateFieldsTest, SaveWritesTheTemplateFileAndGivesTheMenuBarBack) {
    // Watched, not compared by address: a new document may take the closed one's address.
    QPointer<Document> document = openTemplate();
    // A caption left over from editing, so that the empty caption checked below shows saving
    // cleared it.
    word_->setCaption(" (Define / edit template)");
    {
        ChooseItem choose(LoadResString(181));
        runList(1);
    }
    {
        ChooseItem choose(LoadResString(205));
        runList(3);
    }
    const QString file = addin::office::TemplateFileName(7);
    // Stops the test here if the file is missing, since the checks at the end read it.
    ASSERT_TRUE(QFile::exists(file));
    // The last document closed: one new blank document stands in its place.
    ASSERT_EQ(word_->documentCount(), 1);
    EXPECT_TRUE(document.isNull());
    EXPECT_EQ(word_->activeDocument()->content(), "\r");
    EXPECT_EQ(word_->caption(), "");
    expectEditingButtons(false);
    // Reads the file back with python-docx, a reader independent of the code that wrote it. The
    // placeholder must stand where the cursor was, between "Dear " and "Sir,".
    const auto reading = platform::wordproc::testing::readWithPythonDocx(file);
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    EXPECT_EQ(reading.paragraphs, (QStringList{"Dear \u00ABlName\u00BBSir,", "Body"}));
    EXPECT_EQ(reading.properties.value("TemplateNumber"), "7");
    // Typing the field also leaves a custom property named after it; only its presence is checked,
    // not its value.
    EXPECT_TRUE(reading.properties.contains("Db lName"));
}

TEST_P(TemplateFieldsTest, DontSaveDropsTheTemplateAndANonTemplateIsNotSaved) {
    QPointer<Document> document = openTemplate();
    {
        ChooseItem choose(LoadResString(206));
        runList(3);
    }
    EXPECT_FALSE(QFile::exists(addin::office::TemplateFileName(7)));
    EXPECT_EQ(word_->documentCount(), 1);
    EXPECT_TRUE(document.isNull());
    expectEditingButtons(false);

    // A document without a template number: a message, and it stays open unsaved.
    addin::SetTemplateEditingButtons(true);
    Document* plain = openTemplate(false);
    // Makes the document modified, so that saved() staying false shows the refused save did not
    // mark it as saved.
    plain->replaceRange({0, 0}, "x");
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);
    ChooseItem choose(LoadResString(205));
    runList(3);
    // The message must name the property that the document lacks.
    EXPECT_TRUE(dialogs.seen().at(0).text.contains("TemplateNumber"));
    EXPECT_EQ(word_->activeDocument(), plain);
    EXPECT_FALSE(plain->saved());
    EXPECT_FALSE(QFile::exists(addin::office::TemplateFileName(7)));
    expectEditingButtons(true);
}

TEST_P(TemplateFieldsTest, ClosingTheTemplateOtherwiseAlsoGivesTheMenuBarBack) {
    // Listens to the application for as long as it lives, so it is created before the document is
    // opened and closed. Here the template goes through closeDocument rather than the field list,
    // and no blank document takes its place.
    addin::office::WordEvents events(*word_, {});
    Document* document = openTemplate();
    document->replaceRange({0, 0}, "x");
    word_->closeDocument(document, Application::PromptToSaveChanges);  // asks nothing: a template is not saved so
    EXPECT_EQ(word_->documentCount(), 0);
    expectEditingButtons(false);
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateFieldsTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
