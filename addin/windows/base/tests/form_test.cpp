/*
 * Checks how an AddinForm loads, activates, refuses or accepts an unload, ends a modal show,
 * routes keys and colours its fields. The probe windows write their events to one shared journal,
 * which SetUp empties, so a test can compare the order of events as a single list. Modal shows go
 * through a ScriptedModal where a test installs one and through a real event loop in the test
 * without a runner. The default frmProbe can outlive a test body, so TearDown unloads it.
 */
#include "addin/windows/base/form.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/colors.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/testsupport/test_env.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using addin::AddinForm;
using addin::DefaultInstance;
using addin::testing::ScriptedModal;
using platform::dialogs::Kind;

namespace {

// One list for all windows, so events of an opener and its child keep their order relative to each
// other.
QStringList& journal() {
    static QStringList lines;
    return lines;
}

// Records its life cycle in the journal.
class frmProbe : public AddinForm {
public:
    // The form is the Qt parent and deletes the box.
    QLineEdit* txtName = new QLineEdit(this);
    // While set, Form_QueryUnload answers false and the window refuses to go.
    bool keepOpen = false;
    bool eatF5 = false;
    QStringList keys;

protected:
    void Form_Load() override { journal() << "load"; }
    void Form_Activate() override { journal() << "activate"; }
    bool Form_QueryUnload(UnloadMode mode) override {
        // The mode is part of the entry: in these tests an unload by code gives "query 1", Escape
        // and the close box "query 0".
        journal() << QString("query %1").arg(int(mode));
        return !keepOpen;
    }
    void Form_Unload() override { journal() << "unload"; }
    bool Form_KeyDown(QKeyEvent* key) override {
        // Noted before the answer is decided, so a consumed key is in the list as well.
        keys << QKeySequence(key->key()).toString();
        return eatF5 && key->key() == Qt::Key_F5;
    }
};

// Does its work while it is being shown and then hides or unloads itself.
class frmSelfClosing : public AddinForm {
public:
    std::function<void(frmSelfClosing&)> onActivate;

protected:
    void Form_Activate() override {
        // Calling an empty std::function would throw, and several cases leave it empty.
        if (onActivate) onActivate(*this);
    }
};

class frmChild : public AddinForm {
protected:
    void Form_Activate() override { journal() << "child activate"; }
};

class AddinFormTest : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    void TearDown() override {
        // exists() is asked first because get() would create and load a new instance just to
        // unload it.
        if (DefaultInstance<frmProbe>::exists()) {
            // A test that failed halfway may have left the refusal on, which would carry the
            // window into the next test.
            DefaultInstance<frmProbe>::get().keepOpen = false;
            DefaultInstance<frmProbe>::unload();
        }
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(AddinFormTest, DefaultInstanceLivesFromFirstUseToUnload) {
    frmProbe& first = DefaultInstance<frmProbe>::get();
    // get() alone loads the window; it has not been shown yet, so there is no "activate".
    EXPECT_EQ(journal(), QStringList{"load"});
    first.ShowModeless();
    first.hide();
    first.show();  // shown again: no second Load or first-show Activate
    EXPECT_EQ(journal(), (QStringList{"load", "activate"}));

    first.keepOpen = true;
    EXPECT_FALSE(DefaultInstance<frmProbe>::unload());
    EXPECT_TRUE(DefaultInstance<frmProbe>::exists());
    first.keepOpen = false;
    EXPECT_TRUE(DefaultInstance<frmProbe>::unload());
    EXPECT_FALSE(DefaultInstance<frmProbe>::exists());
    // Two queries but one "unload": the first query was refused by keepOpen, the second was
    // granted.
    EXPECT_EQ(journal(), (QStringList{"load", "activate", "query 1", "query 1", "unload"}));

    journal().clear();
    DefaultInstance<frmProbe>::get();  // a fresh instance loads again
    EXPECT_EQ(journal(), QStringList{"load"});
}

TEST_F(AddinFormTest, ModalShowIsScriptedAndActivatesItsOpenerAfterwards) {
    frmProbe& opener = DefaultInstance<frmProbe>::get();
    opener.ShowModeless();
    // The child below is built without a parent, so the opener is made the active window before
    // the modal show starts.
    QApplication::setActiveWindow(&opener);
    journal().clear();

    frmChild child;
    ScriptedModal script;
    script.then([](QDialog& dialog) {
        journal() << "script";
        dialog.accept();
    });
    EXPECT_EQ(child.ShowModal(), QDialog::Accepted);
    // The child activates while the runner shows it, then the step runs, and the opener's
    // "activate" follows once the show has ended.
    EXPECT_EQ(journal(), (QStringList{"child activate", "script", "activate"}));
}

TEST_F(AddinFormTest, HideEndsAModalShowAndKeepsTheMembers) {
    frmProbe& form = DefaultInstance<frmProbe>::get();
    ScriptedModal script;
    script.then([](QDialog& dialog) {
        static_cast<frmProbe&>(dialog).txtName->setText("Jansen");
        static_cast<frmProbe&>(dialog).Hide();
    });
    // Hide() does not accept, so the Rejected that the runner set before showing the window
    // stands.
    EXPECT_EQ(form.ShowModal(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    // get() answers the same instance; a newly created one would have an empty box.
    EXPECT_EQ(DefaultInstance<frmProbe>::get().txtName->text(), "Jansen");
}

// The first two cases close the window from its own activation, the last two once the event loop
// handles the timer. Both kinds must end the show with the stated result.
TEST_F(AddinFormTest, AModalShowWithoutARunnerEndsWhenTheWindowGoes) {
    const struct {
        const char* name;
        std::function<void(frmSelfClosing&)> duringShow;  // from its own activation
        std::function<void(frmSelfClosing&)> fromLoop;    // once the modal loop runs
        int result;
    } cases[] = {
        {"hidden during its own show", [](frmSelfClosing& f) { f.Hide(); }, nullptr, QDialog::Rejected},
        {"unloaded during its own show", [](frmSelfClosing& f) { f.Unload(); }, nullptr, QDialog::Rejected},
        {"accepted from the loop", nullptr, [](frmSelfClosing& f) { f.accept(); }, QDialog::Accepted},
        {"hidden from the loop", nullptr, [](frmSelfClosing& f) { f.Hide(); }, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmSelfClosing form;
        form.onActivate = c.duringShow;
        // A zero timer fires when events are next processed. With the form as its context object
        // it is dropped if the form is destroyed first.
        if (c.fromLoop) QTimer::singleShot(0, &form, [&] { c.fromLoop(form); });
        // A loop that waits for a window that is already gone fails, and is ended here by
        // showing and hiding the window once more.
        bool hung = false;
        // Local to the iteration: once the show has returned, the timer is destroyed and cannot
        // fire into a later case.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            hung = true;
            // Cleared so that the rescue show does not run the case's own closing action again.
            form.onActivate = nullptr;
            form.show();
            form.hide();
        });
        watchdog.start(3000);
        EXPECT_EQ(form.ShowModal(), c.result);
        QApplication::processEvents();
        EXPECT_FALSE(hung);
        EXPECT_TRUE(form.isHidden());
        // Nothing is left blocking the other windows, nor a platform window with no
        // widget behind it.
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        // A missing platform window passes too; one that still exists must be invisible.
        EXPECT_FALSE(form.windowHandle() && form.windowHandle()->isVisible());
    }
}

TEST_F(AddinFormTest, AModelessWindowThatGoesDuringItsOwnShowLeavesNoWindowBehind) {
    const struct {
        const char* name;
        std::function<void(frmSelfClosing&)> duringShow;
    } cases[] = {
        {"hidden", [](frmSelfClosing& f) { f.Hide(); }},
        {"unloaded", [](frmSelfClosing& f) { f.Unload(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmSelfClosing form;
        // Guards the expectation inside the callback: if the window never activated, that check
        // would not run and the case would pass unnoticed.
        bool activated = false;
        form.onActivate = [&](frmSelfClosing& f) {
            activated = true;
            // The window is on the screen while it works.
            EXPECT_TRUE(f.windowHandle() && f.windowHandle()->isVisible());
            c.duringShow(f);
        };
        form.ShowModeless();
        QApplication::processEvents();
        EXPECT_TRUE(activated);
        EXPECT_TRUE(form.isHidden());
        EXPECT_FALSE(form.windowHandle() && form.windowHandle()->isVisible());
    }
}

TEST_F(AddinFormTest, EveryModalShowFromAWindowActivatesItAgain) {
    const struct {
        const char* name;
        std::function<void(QWidget& opener)> show;
    } cases[] = {
        {"a plain dialog through the runner",
         [](QWidget& opener) {
             // A plain QDialog has no AddinForm code of its own, so the opener's activation must
             // come from runModal.
             QDialog lookup(&opener);
             addin::runModal(lookup);
         }},
        {"the opener shown again while open", [](QWidget& opener) { static_cast<frmProbe&>(opener).ShowModeless(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmProbe& opener = DefaultInstance<frmProbe>::get();
        opener.ShowModeless();
        journal().clear();
        ScriptedModal script;
        // Only the case with "runner" in its name opens a dialog. A step queued for the other case
        // would stay unused and fail the test when the script is destroyed.
        if (std::string(c.name).find("runner") != std::string::npos) {
            script.then([](QDialog& d) { d.accept(); });
        }
        c.show(opener);
        // Exactly one entry. The second case differs from a bare show(), which in the first test
        // adds no second "activate".
        EXPECT_EQ(journal(), QStringList{"activate"});
        // The next case then starts with a new instance; the entries this adds are cleared there
        // before anything is compared.
        DefaultInstance<frmProbe>::unload();
    }
}

TEST_F(AddinFormTest, EscapeAndTheCloseBoxAreTheCancelKey) {
    const struct {
        const char* name;
        std::function<void(QDialog&)> cancel;
    } cases[] = {
        {"escape", [](QDialog& d) { QTest::keyClick(static_cast<frmProbe&>(d).txtName, Qt::Key_Escape); }},
        {"close box", [](QDialog& d) { d.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal().clear();
        frmProbe& form = DefaultInstance<frmProbe>::get();
        form.keepOpen = true;  // the window refuses: it stays
        ScriptedModal script;
        script.then([&](QDialog& d) {
            // The first attempt meets the refusal and must leave the window up; the second, after
            // keepOpen is cleared, must close it.
            c.cancel(d);
            EXPECT_TRUE(d.isVisible());
            static_cast<frmProbe&>(d).keepOpen = false;
            c.cancel(d);
        });
        form.ShowModal();
        // Cancelling unloads the default instance rather than hiding it, so from here the checks
        // use the journal and no longer touch form.
        EXPECT_FALSE(DefaultInstance<frmProbe>::exists());
        EXPECT_EQ(journal().filter("query").size(), 2);
        EXPECT_TRUE(journal().contains("query 0"));
    }
}

TEST_F(AddinFormTest, KeysReachTheWindowFirstAndOnce) {
    frmProbe& form = DefaultInstance<frmProbe>::get();
    form.eatF5 = true;
    form.ShowModeless();
    form.txtName->setFocus();
    QApplication::setActiveWindow(&form);
    QTest::keyClicks(form.txtName, "ab");
    QTest::keyClick(form.txtName, Qt::Key_F5);  // a key the box ignores travels up: seen once
    // Letters are listed as key codes, hence "A" and "B" for the typed "ab", while the box
    // receives the text itself.
    EXPECT_EQ(form.keys, (QStringList{"A", "B", "F5"}));
    EXPECT_EQ(form.txtName->text(), "ab");

    // A consumed key never reaches the control.
    form.eatF5 = false;
    form.keys.clear();
    QTest::keyClick(form.txtName, Qt::Key_C);
    EXPECT_EQ(form.txtName->text(), "abc");
}

TEST_F(AddinFormTest, ListClickFollowsSelectionByCodeAndHandlerErrorsStayInside) {
    QListWidget list;
    list.addItems({"one", "two"});
    QStringList clicks;
    AddinForm::onListClick(&list, [&] {
        clicks << list.currentItem()->text();
        // Thrown after the text was added, so "two" is in clicks although the handler failed.
        if (list.currentRow() == 1) throw std::runtime_error("Record locked");
    });
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error);
    // No mouse is involved: changing the row by code must call the handler as well.
    list.setCurrentRow(0);
    list.setCurrentRow(1);  // throws: reported, not thrown at the caller
    EXPECT_EQ(clicks, (QStringList{"one", "two"}));
    // Stops the test here if no dialog came, as the next line reads the first entry.
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text, "Record locked");
}

TEST_F(AddinFormTest, FieldsTakeTheEditColoursWhileFocused) {
    frmProbe& form = DefaultInstance<frmProbe>::get();
    // Added after the form has loaded, so the test also covers a field that did not exist at load
    // time.
    auto* other = new QLineEdit(&form);
    form.ShowModeless();
    QApplication::setActiveWindow(&form);
    const QColor edit = addin::colorFromStored(addin::modRegistry().EditBackColor);
    const QColor normal = addin::colorFromStored(addin::modRegistry().NormalBackColor);
    // With equal colours the checks below would pass whatever the focus did.
    ASSERT_NE(edit, normal);
    form.txtName->setFocus();
    // Lets the focus change be handled before the palette is read.
    QApplication::processEvents();
    EXPECT_EQ(form.txtName->palette().color(QPalette::Active, QPalette::Base), edit);
    other->setFocus();
    QApplication::processEvents();
    // Losing the focus must restore the normal colour, not just colour the new field.
    EXPECT_EQ(form.txtName->palette().color(QPalette::Active, QPalette::Base), normal);
    EXPECT_EQ(other->palette().color(QPalette::Active, QPalette::Base), edit);
}
