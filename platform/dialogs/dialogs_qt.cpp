#include "platform/dialogs/dialogs_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace platform::dialogs {
namespace {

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

// Runs the box modally for the whole program; with a timeout a timer owned by the box
// closes exactly this box (never another window) and `timedOut` tells so.
int runModal(QDialog& box, int timeoutMs, bool& timedOut) {
    box.setWindowModality(Qt::ApplicationModal);
    timedOut = false;
    if (timeoutMs > 0) {
        auto* timer = new QTimer(&box);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, &box, [&box, &timedOut] {
            timedOut = true;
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
    const Button preferred = request.defaultButton == Button::None
                                 ? (request.kind == Kind::Question ? Button::Yes : Button::Ok)
                                 : request.defaultButton;
    if (QAbstractButton* button = box.button(toStandard(preferred))) {
        box.setDefaultButton(qobject_cast<QPushButton*>(button));
    }
    bool timedOut = false;
    runModal(box, request.timeoutMs, timedOut);
    if (timedOut) {
        return {preferred, {}};
    }
    const Button chosen = fromStandard(box.standardButton(box.clickedButton()));
    return {chosen == Button::None ? fallback : chosen, {}};
}

// A prompt's answer: its default when it timed out (Cancel unless said otherwise).
Button promptButton(const Request& request, int result, bool timedOut) {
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
    return {button, button == Button::Ok ? box.textValue() : QString()};
}

Reply folderPrompt(const Request& request) {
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
        folder = chosen.isEmpty() ? request.initialText : chosen.first();
    }
    return {button, folder};
}

}  // namespace

Reply showQtDialog(const Request& request) {
    switch (request.kind) {
        case Kind::TextPrompt:
        case Kind::PasswordPrompt:
            return textPrompt(request);
        case Kind::FolderPrompt:
            return folderPrompt(request);
        default:
            return messageBox(request);
    }
}

bool hasDisplay() {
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
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::fprintf(stderr, "%s: no display; running without windows, messages go to standard error\n", program);
    }
}

Handler installQtDialogs() {
    return setHandler(showQtDialog);
}

}  // namespace platform::dialogs
