#include "platform/dialogs/dialogs_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

using namespace platform::dialogs;

namespace {

// Installs the Qt boxes for one test and puts the test main's answerer back afterwards.
class QtDialogs : public testing::Test {
protected:
    void SetUp() override { previous_ = installQtDialogs(); }
    void TearDown() override { setHandler(previous_); }

private:
    Handler previous_;
};

}  // namespace

TEST_F(QtDialogs, TimedBoxesCloseThemselvesAndAnswerTheirDefault) {
    // Another window of the program stays open: the timeout closes its own box only.
    QDialog other;
    other.setWindowTitle("Other window");
    other.show();

    struct Case {
        Kind kind;
        bool withCancel;
        Button defaultButton;
        QString initial;
        Reply expected;
    };
    const Case cases[] = {
        {Kind::Information, false, Button::Ok, {}, {Button::Ok, {}}},
        {Kind::Error, false, Button::None, {}, {Button::Ok, {}}},
        {Kind::Question, false, Button::No, {}, {Button::No, {}}},
        {Kind::Question, true, Button::Cancel, {}, {Button::Cancel, {}}},
        {Kind::TextPrompt, false, Button::Ok, "preset", {Button::Ok, "preset"}},
        {Kind::PasswordPrompt, false, Button::Cancel, {}, {Button::Cancel, {}}},
        {Kind::FolderPrompt, false, Button::Cancel, "/tmp", {Button::Cancel, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Request request;
        request.kind = c.kind;
        request.caption = "Timed";
        request.text = "Closes by itself";
        request.yesNoCancel = c.withCancel;
        request.defaultButton = c.defaultButton;
        request.initialText = c.initial;
        request.timeoutMs = 150;
        QElapsedTimer clock;
        clock.start();
        const Reply reply = ask(request);
        EXPECT_GE(clock.elapsed(), 140);
        EXPECT_EQ(reply.button, c.expected.button);
        EXPECT_EQ(reply.text, c.expected.text);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(other.isVisible());
    }
}

TEST_F(QtDialogs, PasswordPromptHidesWhatIsTypedAndAnswersIt) {
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    bool seen = false;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;  // the prompt then never closes and the test times out
        }
        seen = true;
        echo = box->textEchoMode();
        box->setTextValue("s3cret");
        box->accept();
    });
    EXPECT_EQ(promptPassword("Password", "Enter the password"), std::optional<QString>("s3cret"));
    EXPECT_TRUE(seen);
    EXPECT_EQ(echo, QLineEdit::Password);
}

TEST(ProgramDialogs, WithoutADisplayBoxesGoToStandardErrorAndAnswerTheirDefault) {
    ASSERT_FALSE(hasDisplay());  // the tests run on the offscreen platform
    const Handler previous = installProgramDialogs();
    // Should a box be shown after all, it would wait for a click: fail and close it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "a box waited for a click";
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    watchdog.start(5000);
    struct Case {
        Request request;
        Button expected;
    };
    const Case cases[] = {
        {{Kind::Error, "Start-up", "The data source failed.", {}, false, Button::Ok, 0}, Button::Ok},
        {{Kind::Question, "Delete", "Delete it?", {}, false, Button::No, 0}, Button::No},
        {{Kind::Question, "Save", "Save first?", {}, true, Button::Cancel, 0}, Button::Cancel},
        {{Kind::TextPrompt, "Name", "Your name?", "preset", false, Button::Ok, 0}, Button::Cancel},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        const Reply reply = ask(c.request);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(reply.button, c.expected) << c.request.caption.toStdString();
        EXPECT_NE(said.find(c.request.caption.toStdString()), std::string::npos) << said;
        EXPECT_NE(said.find(c.request.text.toStdString()), std::string::npos) << said;
    }
    watchdog.stop();
    setHandler(previous);
}
