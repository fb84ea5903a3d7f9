#pragma once
// TForm: the base class of windows whose components take part in their show, close and
// destroy steps (placement is restored on show, saved on close and on destruction).
// Components register as hook clients; the form's own handlers (OnShow, OnCloseQuery,
// OnDestroy) run in the order the components expect: on show the clients run first, on
// close the form decides first, on destruction the clients run while the whole widget
// (geometry, children) still exists.

#include <QList>
#include <QWidget>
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

}  // namespace widgets
