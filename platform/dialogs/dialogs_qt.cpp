/*
 * Shows a Request as a real Qt box. showQtDialog picks a function by kind; each builds its box on
 * the stack, fills it from the request, runs it through runModal and turns the outcome into a
 * Reply. A timeout and a cancel both end the box as rejected, so the timedOut flag set by runModal
 * is what tells them apart. useOffscreenWithoutDisplay belongs before the application object is
 * made, hasDisplay and installProgramDialogs after it.
 */
#include "platform/dialogs/dialogs_qt.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace platform::dialogs {
namespace {

// Mapped case by case because the numbers differ: Button::Ok is 1, while Qt's Ok is the flag
// 0x400, so a cast would name the wrong button.
QMessageBox::StandardButton toStandard(Button button) {
    switch (button) {
        case Button::Ok:
            return QMessageBox::Ok;
        case Button::Cancel:
            return QMessageBox::Cancel;
        case Button::Yes:
            return QMessageBox::Yes;
        case Button::No:
            return QMessageBox::No;
        case Button::None:
            break;
    }
    return QMessageBox::NoButton;
}

// The way back from toStandard. Anything else, NoButton included, becomes None, which messageBox
// replaces with its fallback.
Button fromStandard(int button) {
    switch (button) {
        case QMessageBox::Ok:
            return Button::Ok;
        case QMessageBox::Cancel:
            return Button::Cancel;
        case QMessageBox::Yes:
            return Button::Yes;
        case QMessageBox::No:
            return Button::No;
        default:
            return Button::None;
    }
}

// Makes the box wide enough for its caption: a window manager cuts a caption wider than
// the title bar ("Perso… Title"), and a short message makes a narrow box. Title bars
// commonly use a bold face of the application's size, beside an icon and three buttons.
void fitCaption(QDialog& box, bool shown = false) {
    if (box.windowTitle().isEmpty()) return;
    QFont font = box.font();
    font.setBold(true);
    // A caption 300 pixels wide in the bold face asks for 300 + 160 = 460 pixels.
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    // Message and input boxes size themselves to their layouts when shown: a spacer
    // carries the width there; other boxes take a minimum width.
    auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // rowCount() is the index of the first free row, so the spacer lands below the existing
        // content, and spanning all columns keeps it from widening a single one. The layout owns
        // the spacer from here on; only the branch without a layout has to delete it.
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (QLayout* layout = box.layout()) {
        layout->addItem(spacer);
    } else {
        delete spacer;
        // An input box lays itself out only when shown: it is fitted once it is.
        if (!shown) QTimer::singleShot(0, &box, [&box] { fitCaption(box, true); });
    }
    // The larger value wins, so a minimum width set earlier is never reduced.
    box.setMinimumWidth(std::max(box.minimumWidth(), width));
}

// Runs the box modally for the whole program; with a timeout a timer owned by the box
// closes exactly this box (never another window) and `timedOut` tells so.
int runModal(QDialog& box, int timeoutMs, bool& timedOut) {
    // Has to be set before exec() shows the box, since Qt ignores a change of modality on a
    // visible window.
    box.setWindowModality(Qt::ApplicationModal);
    fitCaption(box);
    timedOut = false;
    if (timeoutMs > 0) {
        auto* timer = new QTimer(&box);
        timer->setSingleShot(true);
        // Writes through a reference to the caller's local flag, so that frame has to live for as
        // long as the box can still process events.
        QObject::connect(timer, &QTimer::timeout, &box, [&box, &timedOut] {
            timedOut = true;
            // Ends exec() with the same result as a user's cancel, which is why the flag is raised
            // as well.
            box.done(QDialog::Rejected);
        });
        timer->start(timeoutMs);
    }
    return box.exec();
}

Reply messageBox(const Request& request) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    // The answer when the box ends without a button that fromStandard knows: Ok for notices,
    // replaced below for questions.
    Button fallback = Button::Ok;
    switch (request.kind) {
        case Kind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Kind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case Kind::Question: {
            box.setIcon(QMessageBox::Question);
            QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
            if (request.yesNoCancel) {
                buttons |= QMessageBox::Cancel;
            }
            // Comes before setEscapeButton, which looks its button up among those the box already
            // has.
            box.setStandardButtons(buttons);
            // The close box means Cancel where there is one, No otherwise.
            box.setEscapeButton(request.yesNoCancel ? QMessageBox::Cancel : QMessageBox::No);
            fallback = request.yesNoCancel ? Button::Cancel : Button::No;
            break;
        }
        default:
            box.setIcon(QMessageBox::Information);
            break;
    }
    if (request.kind != Kind::Question) {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Without a default, a question prefers Yes and a notice Ok. The same value serves as the
    // Enter button and as the answer on a timeout.
    const Button preferred = request.defaultButton == Button::None
                                 ? (request.kind == Kind::Question ? Button::Yes : Button::Ok)
                                 : request.defaultButton;
    // The lookup gives null for a button the box does not offer, such as Cancel on a plain Yes/No
    // question; Qt then picks the default button itself.
    if (QAbstractButton* button = box.button(toStandard(preferred))) {
        box.setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    bool timedOut = false;
    runModal(box, request.timeoutMs, timedOut);
    // A timeout clicks no button, so clickedButton() has nothing to tell here.
    if (timedOut) {
        return {preferred, {}};
    }
    const Button chosen = fromStandard(box.standardButton(box.clickedButton()));
    return {chosen == Button::None ? fallback : chosen, {}};
}

// A prompt's answer: its default when it timed out (Cancel unless said otherwise).
Button promptButton(const Request& request, int result, bool timedOut) {
    // Checked before the result, which is Rejected after a timeout. A text prompt with default Ok
    // that times out therefore answers Ok, and textPrompt returns whatever the field holds, the
    // preset if nobody typed.
    if (timedOut) {
        return request.defaultButton == Button::None ? Button::Cancel : request.defaultButton;
    }
    return result == QDialog::Accepted ? Button::Ok : Button::Cancel;
}

Reply textPrompt(const Request& request) {
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(request.caption);
    box.setLabelText(request.text);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(request.kind == Kind::PasswordPrompt ? QLineEdit::Password : QLineEdit::Normal);
    box.setTextValue(request.initialText);
    bool timedOut = false;
    const int result = runModal(box, request.timeoutMs, timedOut);
    const Button button = promptButton(request, result, timedOut);
    // Text typed before a cancel is not passed on; the reply then carries an empty string.
    return {button, button == Button::Ok ? box.textValue() : QString()};
}

Reply folderPrompt(const Request& request) {
    // This box has no label for the request's text, so the text serves as the title when there is
    // no caption.
    QFileDialog box(QApplication::activeWindow(), request.caption.isEmpty() ? request.text : request.caption,
                    request.initialText);
    box.setFileMode(QFileDialog::Directory);
    box.setOption(QFileDialog::ShowDirsOnly, true);
    box.setOption(QFileDialog::DontUseNativeDialog, true);  // a box of our own, so a timeout can close it
    bool timedOut = false;
    const int result = runModal(box, request.timeoutMs, timedOut);
    const Button button = promptButton(request, result, timedOut);
    QString folder;
    if (button == Button::Ok) {
        const QStringList chosen = box.selectedFiles();
        // An empty selection falls back to the start folder.
        folder = chosen.isEmpty() ? request.initialText : chosen.first();
    }
    return {button, folder};
}

Reply filePrompt(const Request& request) {
    QFileDialog box(QApplication::activeWindow(), request.caption, request.initialText);
    box.setOption(QFileDialog::DontUseNativeDialog, true);
    if (request.kind == Kind::SaveFile) {
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
        // Qt's option is worded the other way round, hence the negation: a request that leaves
        // confirmOverwrite at false gets no overwrite question.
        box.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        box.setAcceptMode(QFileDialog::AcceptOpen);
        // multiple outranks fileMustExist: ExistingFiles accepts existing files only, whatever the
        // other flag says.
        box.setFileMode(request.multiple ? QFileDialog::ExistingFiles
                                         : (request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    }
    if (!request.nameFilters.isEmpty()) {
        box.setNameFilters(request.nameFilters);
        // Clamps the index to the list: with two filters, 5 becomes 1 and -1 becomes 0. The check
        // for an empty list above is needed, as the upper limit would otherwise be -1.
        const int selected = qBound(0, request.selectedFilter, int(request.nameFilters.size()) - 1);
        box.selectNameFilter(request.nameFilters.at(selected));
    }
    bool timedOut = false;
    const int result = runModal(box, request.timeoutMs, timedOut);
    const Button button = promptButton(request, result, timedOut);
    Reply reply{button, {}};
    if (button == Button::Ok) {
        reply.files = box.selectedFiles();
    }
    return reply;
}

// The box works on Qt's one set of custom colours: the request's are put there before
// the run and read back after it, so each caller keeps its own.
Reply colourPrompt(const Request& request) {
    const int count = QColorDialog::customCount();
    // Bounded by both Qt's slots and the request's list: two colours fill slots 0 and 1 and leave
    // the others as they were.
    for (int i = 0; i < count && i < request.customColours.size(); ++i) {
        QColorDialog::setCustomColor(i, QColor::fromRgba(request.customColours.at(i)));
    }
    QColorDialog box(QColor::fromRgba(request.colour), QApplication::activeWindow());
    box.setWindowTitle(request.caption);
    box.setOption(QColorDialog::DontUseNativeDialog, true);
    bool timedOut = false;
    const int result = runModal(box, request.timeoutMs, timedOut);
    Reply reply{promptButton(request, result, timedOut), {}};
    if (reply.button == Button::Ok) {
        reply.colour = box.selectedColor().rgba();
    }
    // Runs whatever the button was, so custom colours changed in a box that was then cancelled
    // still reach the caller. The same bounds as above make the list no longer than the request's.
    for (int i = 0; i < count && i < request.customColours.size(); ++i) {
        reply.customColours.append(QColorDialog::customColor(i).rgba());
    }
    return reply;
}

}  // namespace

Reply showQtDialog(const Request& request) {
    switch (request.kind) {
        case Kind::TextPrompt:
        case Kind::PasswordPrompt:
            return textPrompt(request);
        case Kind::FolderPrompt:
            return folderPrompt(request);
        case Kind::OpenFile:
        case Kind::SaveFile:
            return filePrompt(request);
        case Kind::Colour:
            return colourPrompt(request);
        // Information, Warning, Error and Question end up here.
        default:
            return messageBox(request);
    }
}

bool hasDisplay() {
    // The cast fails both when no application object exists and when it is not a widget
    // application, which could not show these boxes.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

Handler installProgramDialogs() {
    return hasDisplay() ? setHandler(showQtDialog) : setHandler(answerUnattended);
}

void useOffscreenWithoutDisplay(const char* program) {
    // An empty variable counts as unset, and one filled variable is enough to leave the platform
    // choice to Qt. Qt reads QT_QPA_PLATFORM while the application object is constructed, so
    // setting it later has no effect.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::fprintf(stderr, "%s: no display; running without windows, messages go to standard error\n", program);
    }
}

// Does not ask hasDisplay, so the boxes can also be run on the offscreen platform, as a test
// needs.
Handler installQtDialogs() {
    return setHandler(showQtDialog);
}

}  // namespace platform::dialogs
