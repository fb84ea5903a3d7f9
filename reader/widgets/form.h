#pragma once
// TForm: the base class of windows whose components take part in their show, close and
// destroy steps (placement is restored on show, saved on close and on destruction).
// Components register as hook clients; the form's own handlers (OnShow, OnCloseQuery,
// OnDestroy) run in the order the components expect: on show the clients run first, on
// close the form decides first, on destruction the clients run while the whole widget
// (geometry, children) still exists.

#include <QList>
#include <QWidget>
#include <exception>
#include <functional>

namespace widgets {

class TForm;

class TFormHookClient {
public:
    virtual ~TFormHookClient() = default;
    virtual void formShowing() {}
    virtual void formCloseAccepted() {}
    virtual void formDestroying() {}
    // The form is gone; the client must not touch it again.
    virtual void formGone() {}
};

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~TForm() override;

    std::function<void()> OnShow;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnDestroy;

    void addHookClient(TFormHookClient* client);
    void removeHookClient(TFormHookClient* client);

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QList<TFormHookClient*> clients_;
};

// Reports an exception of a component's event handling to the application's handler
// (by default a message box with its text), so that it never leaves the event.
void HandleComponentException(std::exception_ptr error);
void SetComponentExceptionHandler(std::function<void(std::exception_ptr)> handler);

// Runs one step of a component's event handling; whatever it throws goes to the
// application's handler. Answers whether the step ran through.
template <typename Step>
bool RunGuarded(Step&& step) {
    try {
        step();
        return true;
    } catch (...) {
        HandleComponentException(std::current_exception());
        return false;
    }
}

// A short warning sound (a refused key, a change to a read-only value). Tests and
// programs without sound replace what it does.
void MessageBeep();
void SetBeepHandler(std::function<void()> handler);

}  // namespace widgets
