#pragma once
// TWindowHook lets a component see the events of a windowed control before the control
// handles them. Hooks on one control run newest first; the first that marks an event
// handled stops it. What happens after a control handled an event is done through the
// matching Qt mechanism instead (size limits, fixed sizes, application state).

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace widgets {

class TWindowHook : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(QWidget* WinControl READ WinControl WRITE setWinControl)

public:
    using THookMessageEvent = std::function<void(QObject* sender, QEvent* message, bool& handled)>;

    explicit TWindowHook(QObject* owner = nullptr);
    ~TWindowHook() override;

    bool Active() const { return active_; }
    void setActive(bool active);
    // The hooked control; becomes empty by itself when the control is freed.
    QWidget* WinControl() const { return control_; }
    void setWinControl(QWidget* control);

    THookMessageEvent BeforeMessage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void detach();

    bool active_ = true;
    QPointer<QWidget> control_;
    bool attached_ = false;
};

}  // namespace widgets
