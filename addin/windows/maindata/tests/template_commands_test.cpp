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
#include "platform/wordproc/testing/docx_readers.h"

#include <gtest/gtest.h>

#include <QFile>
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
                dialog.txt_TemplateName->setFocus();
                QTest::keyClick(dialog.txt_TemplateName, Qt::Key_Escape);
                break;
            case Leave::CloseBox:
                dialog.close();
                break;
        }
    };
}

class TemplateCommandsTest : public DataWindowTest {
protected:
    void SetUp() override {
        DataWindowTest::SetUp();
        if (IsSkipped()) return;
        host_.emplace();
        setActiveValue("Personal_Work_Mode", "Yes");
        addin::modRegistry().SafetyOn = "No";
        // "Letter" and a deleted "Old", whose name is free again.
        for (const char* row : {"'Letter', false", "'Old', true"}) {
            exec(QString("Insert into Template_Definition (Template_Name, Deleted, User_Id) Values(") + row + ", 5)");
        }
        exec("Update Template_Definition set Template_Id = Id");
        letter_ = qint32(scalar("Select Template_Id from Template_Definition where Template_Name = 'Letter'"));
    }
    void TearDown() override {
        delete window_;
        window_ = nullptr;
        host_.reset();
        DataWindowTest::TearDown();
    }
    frmData& templatesPage() {
        frmData& w = open();
        w.ShowListPage(w.lst_Templates);
        return w;
    }
    QStringList names() {
        QStringList result;
        auto rows = connection().execute("Select Template_Name from Template_Definition where not deleted order by Id");
        for (; !rows.eof(); rows.moveNext()) result << rows["Template_Name"].toString();
        return result;
    }

    std::optional<WordProcessor> host_;
    qint32 letter_ = 0;
};

TEST_P(TemplateCommandsTest, TheDialogsOutcomeDecidesWhatIsStored) {
    struct Case {
        const char* what;
        bool isNew;
        const char* typed;
        Leave leave;
        int messages;      // refusals
        QStringList rows;  // the templates not deleted afterwards
    };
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
        exec("Update Template_Definition set Template_Name = 'Letter' where Template_Id = " + QString::number(letter_));
        exec("Delete from Template_Definition where Template_Id <> " + QString::number(letter_) +
             " and Template_Name <> 'Old'");
        frmData& w = templatesPage();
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
            w.List_KeyDown(w.lst_Templates, 13, 0);
        }
        EXPECT_EQ(names(), c.rows);
        QStringList listed = texts(w.lst_Templates);
        listed.sort();
        QStringList expected = c.rows;
        expected.sort();
        EXPECT_EQ(listed, expected);
        // Nothing was opened: the user's document stays, no template file was made.
        EXPECT_EQ(host_->word->documentCount(), 1);
        EXPECT_TRUE(host_->normalButtons());
        EXPECT_TRUE(w.isVisible());
        host_->word->closeDocument(host_->word->activeDocument());
        delete window_;
        window_ = nullptr;
    }
    EXPECT_TRUE(QDir(host_->folder + "/Templates/5").entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, TemplateCommandsTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
