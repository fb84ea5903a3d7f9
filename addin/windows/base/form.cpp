#include "addin/windows/base/form.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/window_routines.h"
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <exception>

namespace addin {
namespace {

ModalRunner& currentRunner() {
    static ModalRunner runner;
    return runner;
}

// Switches the field colours on focus for every control it watches.
class FieldFocusFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            auto* widget = static_cast<QWidget*>(watched);
            AddinForm::guarded([&] {
                if (event->type() == QEvent::FocusIn) {
                    FieldGotFocus(widget);
                } else {
                    FieldLostFocus(widget);
                }
            });
        }
        return false;
    }
};

FieldFocusFilter* fieldFocusFilter() {
    static auto* filter = new FieldFocusFilter;  // lives as long as the program
    return filter;
}

bool isInside(const QObject* object, const QWidget* window) {
    for (; object; object = object->parent()) {
        if (object == window) return true;
    }
    return false;
}

}  // namespace

ModalRunner setModalRunner(ModalRunner runner) {
    ModalRunner previous = std::move(currentRunner());
    currentRunner() = std::move(runner);
    return previous;
}

int runModal(QDialog& dialog) {
    // The add-in window this one was opened from: the active one, else its owner.
    QPointer<AddinForm> opener = qobject_cast<AddinForm*>(QApplication::activeWindow());
    if (!opener || opener == &dialog) opener = qobject_cast<AddinForm*>(dialog.parentWidget());
    const int result = currentRunner() ? currentRunner()(dialog) : dialog.exec();
    // The opener is the active window again: its activation runs, whatever kind of
    // window was shown (a lookup or an about box as much as another add-in window).
    if (opener && opener != &dialog && opener->isVisible()) {
        opener->Activate();
    }
    return result;
}

void watchFieldFocus(QWidget* window) {
    if (!window) return;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (IsFieldControl(child)) {
            child->installEventFilter(fieldFocusFilter());
        }
    }
}

AddinForm::AddinForm(QWidget* parent) : QDialog(parent) {}

// Handlers are not called from here: the derived window is already gone.
AddinForm::~AddinForm() {
    if (modalLoop_) modalLoop_->exit();
}

void AddinForm::guarded(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        try {
            platform::dialogs::error(messageTitle(), QString::fromUtf8(error.what()));
        } catch (...) {
        }
    } catch (...) {
        try {
            platform::dialogs::error(messageTitle(), QStringLiteral("Unexpected error"));
        } catch (...) {
        }
    }
}

void AddinForm::onListClick(QListWidget* list, std::function<void()> handler) {
    QObject::connect(list, &QListWidget::currentRowChanged, list,
                     [handler = std::move(handler)](int) { guarded(handler); });
}

void AddinForm::LoadForm() {
    if (loaded_) return;
    loaded_ = true;
    guarded([this] { Form_Load(); });
}

void AddinForm::ShowModeless() {
    LoadForm();
    if (isVisible()) {
        // Shown again while open: the window comes to the front and is activated anew.
        raise();
        activateWindow();
        Activate();
        return;
    }
    show();
}

int AddinForm::ShowModal() {
    LoadForm();
    QPointer<AddinForm> opener = qobject_cast<AddinForm*>(QApplication::activeWindow());
    if (!opener || opener == this) opener = qobject_cast<AddinForm*>(parentWidget());
    opener_ = opener;
    setModal(true);
    ++modalDepth_;
    const int result = runModal(*this);
    --modalDepth_;
    opener_ = nullptr;
    if (deletePending_ && modalDepth_ == 0) deleteLater();
    return result;
}

void AddinForm::Hide() {
    hideWindow();
}

void AddinForm::hideWindow() {
    if (!inShowEvent_) {
        hide();
        return;
    }
    // Hidden while Qt is still showing it: the platform window would be made visible
    // (and, for a modal one, block every other window) after this returns, with no
    // widget left to paint it or take its close box. The hide waits for the show.
    QMetaObject::invokeMethod(
        this, [this] { hide(); }, Qt::QueuedConnection);
}

void AddinForm::firstActivate() {
    if (activatedOnce_ || !isVisible()) return;
    activatedOnce_ = true;
    Activate();
}

bool AddinForm::Unload(UnloadMode mode) {
    if (unloading_) return true;
    bool stay = false;
    guarded([&] { stay = !Form_QueryUnload(mode); });
    if (stay) return false;
    unloading_ = true;
    guarded([this] { Form_Unload(); });
    hideWindow();
    loaded_ = false;
    activatedOnce_ = false;
    unloading_ = false;
    if (releaseDefault_) {
        auto release = std::move(releaseDefault_);
        releaseDefault_ = nullptr;
        release();
        if (modalDepth_ > 0) {
            deletePending_ = true;
        } else {
            deleteLater();
        }
    }
    return true;
}

int AddinForm::exec() {
    // QDialog::exec() shows the window before it makes its loop, so a window hidden during
    // its own show (Form_Activate did the work and unloaded) left a loop nothing would end.
    QPointer<AddinForm> guard(this);
    const bool deleteOnClose = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    const bool wasShowModal = testAttribute(Qt::WA_ShowModal);
    setAttribute(Qt::WA_ShowModal, true);
    setResult(Rejected);
    show();  // the first activation runs at its end (setVisible)
    if (guard && isVisible()) {
        QEventLoop loop;
        modalLoop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (guard) modalLoop_ = nullptr;
    }
    if (!guard) return Rejected;
    setAttribute(Qt::WA_ShowModal, wasShowModal);
    const int answer = result();
    if (deleteOnClose) delete this;
    return answer;
}

void AddinForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A minimised window is hidden by the window system; only a real hide ends the show.
    if (modalLoop_ && !event->spontaneous()) modalLoop_->exit();
}

void AddinForm::Activate() {
    guarded([this] { Form_Activate(); });
}

void AddinForm::CancelKey() {
    Unload(UnloadMode::ControlMenu);
}

void AddinForm::watchChildren() {
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
    watchFieldFocus(this);
}

void AddinForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    inShowEvent_ = true;
    LoadForm();
    watchChildren();
    inShowEvent_ = false;
}

void AddinForm::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Never inside Qt's show itself: the first activation runs once the window stands on
    // the screen (and, when modal, blocks the others), whoever showed it.
    if (visible) firstActivate();
}

void AddinForm::closeEvent(QCloseEvent* event) {
    if (unloading_) {
        event->accept();
        return;
    }
    // The close box is the cancel key; the window decides whether and how it goes.
    event->ignore();
    guarded([this] { CancelKey(); });
}

void AddinForm::reject() {
    guarded([this] { CancelKey(); });
}

bool AddinForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) child->installEventFilter(this);
    } else if (event->type() == QEvent::KeyPress && isInside(watched, this)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The window sees each key once, where it was sent: not again while a key that
        // its control ignored travels up through the parents.
        QWidget* focus = QApplication::focusWidget();
        const bool sentHere = watched == focus || (watched == this && (!focus || !isInside(focus, this)));
        if (!sentHere) return false;
        bool consumed = false;
        guarded([&] { consumed = Form_KeyDown(key); });
        return consumed;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace addin
