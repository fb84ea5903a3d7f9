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
