/*
 * Calls the hook clients and handlers of a form when it is shown, closed or destroyed, and takes
 * in the exceptions they throw. Client steps go through RunGuarded, which passes a failure to
 * HandleComponentException, so one failing client does not keep the others from their turn. The
 * handlers for errors and beeps are program-wide and can be replaced.
 */
#include "reader/widgets/form.h"

#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <stdexcept>

namespace widgets {

namespace {

std::function<void(std::exception_ptr)>& exceptionHandler() {
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}

std::function<void()>& beepHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void SetComponentExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    exceptionHandler() = std::move(handler);
}

void HandleComponentException(std::exception_ptr error) {
    try {
        if (exceptionHandler()) {
            exceptionHandler()(error);
            return;
        }
        QString text = QStringLiteral("Unknown error");
        try {
            // Rethrowing is how the type behind the pointer is found; for something not derived
            // from std::exception the default text stays.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        platform::dialogs::error(QCoreApplication::applicationName(), text);
    } catch (...) {
        // Reporting must never throw out of an event handler.
    }
}

void SetBeepHandler(std::function<void()> handler) {
    beepHandler() = std::move(handler);
}

void MessageBeep() {
    if (beepHandler()) {
        RunGuarded(beepHandler());
    } else {
        QApplication::beep();
    }
}

TForm::TForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

TForm::~TForm() {
    // Iterates over a copy, since a client may unregister itself or others during its step. The
    // last loop uses the live list, so those already removed get no formGone.
    const QList<TFormHookClient*> clients = clients_;
    for (TFormHookClient* client : clients) RunGuarded([&] { client->formDestroying(); });
    if (OnDestroy) RunGuarded(OnDestroy);
    for (TFormHookClient* client : clients_) client->formGone();
    clients_.clear();
}

void TForm::addHookClient(TFormHookClient* client) {
    if (!clients_.contains(client)) clients_.append(client);
}

void TForm::removeHookClient(TFormHookClient* client) {
    clients_.removeAll(client);
}

void TForm::setVisible(bool visible) {
    // Showing a form that is already visible does not run the show steps again.
    if (visible && !isVisible()) {
        const QList<TFormHookClient*> clients = clients_;
        for (TFormHookClient* client : clients) RunGuarded([&] { client->formShowing(); });
        if (OnShow) RunGuarded(OnShow);
    }
    QWidget::setVisible(visible);
}

void TForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    // A handler that fails keeps the form open.
    if (OnCloseQuery && !RunGuarded([&] { OnCloseQuery(canClose); })) canClose = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    // The clients run after the form has agreed, so a refused close saves nothing through them.
    const QList<TFormHookClient*> clients = clients_;
    for (TFormHookClient* client : clients) RunGuarded([&] { client->formCloseAccepted(); });
    event->accept();
}

}  // namespace widgets
