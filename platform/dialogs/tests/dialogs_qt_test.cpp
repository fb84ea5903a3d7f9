/*
 * Runs the Qt boxes for real and checks their replies. Since ask blocks until its box closes, a
 * test that acts on a box queues a single-shot timer first; it fires inside the box's own event
 * loop and finds the box through activeModalWidget. Tests on the QtDialogs fixture have
 * showQtDialog installed around them, while the ProgramDialogs test installs and restores its
 * handler itself. Where nothing clicks, the request's timeout closes the box.
 */
#include "platform/dialogs/dialogs_qt.h"

#include <gtest/gtest.h>

#include "platform/testsupport/test_env.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

using namespace platform::dialogs;

namespace {

// Installs the Qt boxes for one test and puts the test main's answerer back afterwards.
class QtDialogs : public testing::Test {
protected:
    // The handler replaced here is kept in previous_ until TearDown, so tests that run later get
    // the answerer they had before.
    void SetUp() override { previous_ = installQtDialogs(); }
    void TearDown() override { setHandler(previous_); }

private:
    Handler previous_;
};

}  // namespace

// Nobody clicks in this test: each case has to come back through the timer in runModal, with the
// default of its kind and without touching the other window.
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
        // Only the button and the text are compared.
        Reply expected;
    };
    // The rows cover the ways a default is found. Error with None falls back to Ok, the text
    // prompt with Ok returns its preset, and the folder prompt with Cancel returns no text
    // although it was given a start folder.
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
        // Allows for Qt's coarse timers, which may fire up to 5 % early: 150 ms can end after
        // about 142.5 ms.
        EXPECT_GE(clock.elapsed(), 140);
        EXPECT_EQ(reply.button, c.expected.button);
        EXPECT_EQ(reply.text, c.expected.text);
        // No modal box may be left over, or it would block the next case.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(other.isVisible());
    }
}

// A short message under a long caption: the box is wide enough for the caption, which a
// window manager would otherwise cut ("Perso… Title").
TEST_F(QtDialogs, BoxesAreWideEnoughForTheirCaption) {
    // Covers both ways of fitting: message boxes have a layout before they are shown, whereas an
    // input box gets its own only then and relies on the second call of fitCaption.
    for (Kind kind : {Kind::Information, Kind::Question, Kind::TextPrompt}) {
        SCOPED_TRACE(int(kind));
        Request request;
        request.kind = kind;
        request.caption = "Personal Dialog Title of a rather long company name";
        request.text = "Done";
        // The width is read at 200 ms, after the deferred fitting has run and well before the box
        // closes itself at 400 ms.
        request.timeoutMs = 400;
        int width = 0;
        QTimer::singleShot(200, [&width] {
            // Without a modal box the width stays 0 and the expectation below fails.
            if (QWidget* box = QApplication::activeModalWidget()) width = box->width();
        });
        ask(request);
        // Repeats the measurement of fitCaption, with the application's font instead of the box's.
        QFont bold = QApplication::font();
        bold.setBold(true);
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(request.caption) + kTitleBarExtras);
    }
}

// promptPassword sets no timeout, so the queued lambda is what closes this box.
TEST_F(QtDialogs, PasswordPromptHidesWhatIsTypedAndAnswersIt) {
    // Starts as the opposite of the expected mode, so a lambda that never ran cannot pass for a
    // hidden entry.
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    bool seen = false;
    // The captured locals are still alive when this runs, because promptPassword returns only
    // after the box has closed.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box) {
            return;  // the prompt then never closes and the test times out
        }
        seen = true;
        echo = box->textEchoMode();
        // Takes the place of typing; accept() then makes promptButton answer Ok, and the text is
        // returned.
        box->setTextValue("s3cret");
        box->accept();
    });
    EXPECT_EQ(promptPassword("Password", "Enter the password"), std::optional<QString>("s3cret"));
    EXPECT_TRUE(seen);
    EXPECT_EQ(echo, QLineEdit::Password);
}

TEST(ProgramDialogs, WithoutADisplayBoxesGoToStandardErrorAndAnswerTheirDefault) {
    // Stops the test at once if there is a display, since installProgramDialogs would then install
    // real boxes.
    ASSERT_FALSE(hasDisplay());  // the tests run on the offscreen platform
    const Handler previous = installProgramDialogs();
    // Should a box be shown after all, it would wait for a click: fail and close it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "a box waited for a click";
        if (QWidget* box = QApplication::activeModalWidget()) {
            // Closing the box ends its event loop, so ask returns and the run goes on with a
            // recorded failure instead of hanging.
            box->close();
        }
    });
    // One period for all cases together. The timer needs an event loop to fire, and a box that is
    // shown would provide one.
    watchdog.start(5000);
    struct Case {
        Kind kind;
        QString caption;
        QString text;
        bool yesNoCancel;
        Button defaultButton;
        Button expected;
    };
    // The last two rows pass Ok as default yet expect Cancel: answerUnattended ignores the default
    // for prompts, unlike a timed Qt prompt, which would answer Ok. Questions do keep their
    // default.
    const Case cases[] = {
        {Kind::Error, "Start-up", "The data source failed.", false, Button::Ok, Button::Ok},
        {Kind::Question, "Delete", "Delete it?", false, Button::No, Button::No},
        {Kind::Question, "Save", "Save first?", true, Button::Cancel, Button::Cancel},
        {Kind::TextPrompt, "Name", "Your name?", false, Button::Ok, Button::Cancel},
        {Kind::OpenFile, "Open", "Which file?", false, Button::Ok, Button::Cancel},
    };
    for (const Case& c : cases) {
        Request request;
        request.kind = c.kind;
        request.caption = c.caption;
        request.text = c.text;
        request.yesNoCancel = c.yesNoCancel;
        request.defaultButton = c.defaultButton;
        // Capturing starts just before the request and ends right after it, so the text found
        // belongs to this case alone.
        testing::internal::CaptureStderr();
        const Reply reply = ask(request);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(reply.button, c.expected) << c.caption.toStdString();
        EXPECT_NE(said.find(c.caption.toStdString()), std::string::npos) << said;
        EXPECT_NE(said.find(c.text.toStdString()), std::string::npos) << said;
    }
    watchdog.stop();
    // Reached after failed EXPECT checks too, as those do not leave the test.
    setHandler(previous);
}

TEST_F(QtDialogs, FileBoxAnswersTheChosenFilesWithTheirFolder) {
    const QString folder = testsupport::scratchDir();
    for (const char* name : {"a.txt", "b.txt"}) {
        QFile file(folder + "/" + name);
        // Opening for writing creates the file; its content does not matter, but it has to exist
        // because the request sets fileMustExist.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        bool multiple;
        QString typed;  // what the user types in the name box before accepting
        QStringList expected;
    };
    // Several names are typed in quotes and separated by a space, the form the box itself uses.
    // The reply has to hold full paths in the order typed.
    const Case cases[] = {
        {false, "a.txt", {folder + "/a.txt"}},
        {true, "\"a.txt\" \"b.txt\"", {folder + "/a.txt", folder + "/b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!box) return;  // the box then never closes and the test times out
            // The object name of the name field in Qt's own file dialog. A native dialog would
            // have no such child, so this relies on the DontUseNativeDialog option in filePrompt.
            auto* name = box->findChild<QLineEdit*>("fileNameEdit");
            // Rejecting lets ask return Cancel, so the expectations fail instead of the test
            // hanging.
            if (!name) return box->reject();
            name->setText(c.typed);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(box, "accept");
        });
        Request request;
        request.kind = Kind::OpenFile;
        request.initialText = folder;
        request.nameFilters = QStringList{"Texts (*.txt)", "All Files (*)"};
        request.multiple = c.multiple;
        request.fileMustExist = true;
        const Reply reply = ask(request);
        EXPECT_EQ(reply.button, Button::Ok);
        EXPECT_EQ(reply.files, c.expected);
    }
}

TEST_F(QtDialogs, ColourBoxKeepsTheCallersCustomColoursApart) {
    QTimer::singleShot(50, [] {
        auto* box = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!box) return;
        box->setCurrentColor(QColor(0, 0, 255));
        // Slot 1 was loaded with the request's second colour, green. Turning it yellow has to show
        // up in the reply, while slot 0 stays red.
        QColorDialog::setCustomColor(1, QColor(255, 255, 0));  // the user defines one
        box->accept();
    });
    Request request;
    request.kind = Kind::Colour;
    request.colour = QColor(10, 20, 30).rgba();
    request.customColours = {QColor(255, 0, 0).rgba(), QColor(0, 255, 0).rgba()};
    const Reply reply = ask(request);
    EXPECT_EQ(reply.button, Button::Ok);
    EXPECT_EQ(QColor::fromRgba(reply.colour), QColor(0, 0, 255));
    // Two colours went in, so two come back, not Qt's whole set. An ASSERT, because the next lines
    // index the list.
    ASSERT_EQ(reply.customColours.size(), 2);
    EXPECT_EQ(QColor::fromRgba(reply.customColours[0]), QColor(255, 0, 0));
    EXPECT_EQ(QColor::fromRgba(reply.customColours[1]), QColor(255, 255, 0));

    // A cancelled box answers no colour.
    QTimer::singleShot(50, [] {
        if (auto* box = QApplication::activeModalWidget()) static_cast<QDialog*>(box)->reject();
    });
    // Reuses the same request, so only the user's action differs from the run above.
    EXPECT_EQ(ask(request).button, Button::Cancel);
}
