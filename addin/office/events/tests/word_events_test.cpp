// The add-in's answers to the word processor's events on real documents and a real
// database: which closing documents are offered for filing or asked about, what a
// closing template does to the menu bar, and what quitting stores and shows.
#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/office/events/word_events.h"
#include "addin/office/filing/testing/office_test.h"
#include "addin/office/templates/template_fields.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>

using namespace addin;
using namespace addin::office;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::registry::Root;
using platform::wordproc::Application;
using platform::wordproc::CommandBarButton;
using platform::wordproc::Document;
using platform::wordproc::PropertyType;
using testsupport::ScriptedDialogs;

namespace {

class WordEventsTest : public addin::office::testing::OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        if (IsSkipped()) return;
        for (const QString& caption : {QString("&Cardora"), LoadResString(190), LoadResString(191), LoadResString(204)}) {
            app_.menuBar()->add(CommandBarButton::kTypeButton, 0, true)->setCaption(caption);
        }
    }
    CommandBarButton* button(const QString& caption) { return app_.menuBar()->controlByCaption(caption); }
};

struct CloseCase {
    const char* name;
    const char* file;
    bool templateNumber;
    QString filed;  // null: no "Db Filed"
    bool templateEditing;
    bool changed;
    Button answer;  // Button::None: no question expected
    bool filingWindow;
    bool savedAfter;
};

TEST_P(WordEventsTest, ClosingADocumentOffersFilingOnlyWhereItShould) {
    const CloseCase cases[] = {
        {"temporary file, any case", "letter.tmp.doc", true, "No", false, true, Button::None, false, false},
        {"TEMPORARY FILE", "LETTER.TMP.DOC", true, "No", false, true, Button::None, false, false},
        {"plain document", "plain.docx", false, QString(), false, true, Button::None, false, false},
        {"unfiled letter", "a.doc", true, "No", false, true, Button::None, true, true},
        {"unfiled unchanged letter", "a.doc", true, "No", false, false, Button::None, true, true},
        {"filed unchanged", "a.doc", true, "Yes", false, false, Button::None, false, true},
        {"filed changed, no", "a.doc", true, "Yes", false, true, Button::No, false, true},
        {"filed changed, yes", "a.doc", true, "Yes", false, true, Button::Yes, true, true},
        {"template under edit", "7.doc", true, QString(), true, true, Button::None, false, true},
        {"letter while a template is edited", "a.doc", true, "No", true, true, Button::None, true, true},
        {"plain document while a template is edited", "p.docx", false, QString(), true, true, Button::None, false,
         false},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        modRegistry().SafetyOn = "No";  // the question is asked all the same
        button("&Cardora")->setVisible(!c.templateEditing);
        for (int id : {190, 191, 204}) button(LoadResString(id))->setVisible(c.templateEditing);
        const QString path = root_ + "/" + c.file;
        {
            auto made = Document::fromPackage(Document::packageWithBody("<w:p/>"), path);
            if (c.templateNumber) made->setCustomProperty({kTemplateNumber, PropertyType::Number, 7, false});
            if (!c.filed.isNull()) made->setCustomProperty({kFiled, PropertyType::String, c.filed, false});
            made->saveAs(path);
        }
        Document* document = app_.openDocument(path);
        if (c.changed) document->setCustomProperty({"Edited", PropertyType::String, "yes", false});

        int hooks = 0;
        WordEvents events(app_, [&] { ++hooks; });
        bool savedAtClose = false;
        QObject::connect(&app_, &Application::documentBeforeClose, &events,
                         [&](Document* d, bool*) { savedAtClose = d->saved(); });
        ScriptedDialogs dialogs;
        if (c.answer != Button::None) dialogs.expect(Kind::Question, c.answer);
        addin::testing::ScriptedModal modal;
        QString shown;
        if (c.filingWindow) {
            modal.then([&](QDialog& d) {
                shown = d.objectName();
                QTest::keyClick(&d, Qt::Key_Escape);
            });
        }
        app_.closeDocument(document);
        EXPECT_EQ(app_.documentCount(), 0);
        EXPECT_EQ(shown, c.filingWindow ? "frmHistory" : "");
        EXPECT_EQ(savedAtClose, c.savedAfter);
        if (c.answer != Button::None) {
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_TRUE(dialogs.seen()[0].text.startsWith(LoadResString(237) + "\r\n" + LoadResString(238) + " ?"));
        }
        const bool temporary = QString(c.file).toUpper().endsWith(".TMP.DOC");
        EXPECT_EQ(hooks, temporary ? 0 : 1);
        const bool templateClosed = c.templateEditing && !c.filingWindow && c.templateNumber;
        EXPECT_EQ(button(LoadResString(204))->visible(), c.templateEditing && !templateClosed);
        EXPECT_EQ(button("&Cardora")->visible(), !c.templateEditing || templateClosed);
    }
}

TEST_P(WordEventsTest, QuittingStoresTheWorkModeAndSaysGoodbye) {
    struct Case {
        qint32 user;
        const char* showScreen;
        const char* workMode;
        bool goodbye;
    };
    const Case cases[] = {{-1, "Yes", "No", true}, {3, "Yes", "Yes", true}, {3, "No", "Yes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("user %1, screen %2").arg(c.user).arg(c.showScreen).toStdString());
        publieken().CurrentUserId = c.user;
        SetRegistryValue(QString(kSettingsKey) + "Misc", "Personal_Show_Screen", c.showScreen);
        WordEvents events(app_, {});
        addin::testing::ScriptedModal modal;
        QString message;
        if (c.goodbye) {
            modal.then([&](QDialog& d) {
                d.show();
                message = d.findChild<QLabel*>("Label1")->text();
                EXPECT_FALSE(d.findChild<QWidget*>("chk_start")->isVisibleTo(&d));
                d.accept();
            });
        }
        EXPECT_TRUE(app_.quit());
        EXPECT_EQ(GetRegistryValue(Root::CurrentUser, QString(kSettingsKey) + "Active", "Personal_Work_Mode", "?"),
                  c.workMode);
        EXPECT_EQ(message, c.goodbye ? "Thanks for using" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, WordEventsTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
