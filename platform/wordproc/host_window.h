#pragma once
// The host program's main window: a document area under a menu bar that shows the
// buttons of the application's "Menu Bar" command bar, titled with its caption.

#include <QMainWindow>

namespace platform::wordproc {

class Application;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(Application& application, QWidget* parent = nullptr);

    static QString defaultCaption() { return QStringLiteral("Word Processor"); }

private:
    void rebuildMenuBar();

    Application& application_;
};

}  // namespace platform::wordproc
