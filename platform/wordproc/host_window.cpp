#include "platform/wordproc/host_window.h"

#include "platform/wordproc/application.h"

#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>

namespace platform::wordproc {

HostWindow::HostWindow(Application& application, QWidget* parent) : QMainWindow(parent), application_(application) {
    setObjectName("HostWindow");
    auto* page = new QPlainTextEdit(this);
    page->setObjectName("Document");
    setCentralWidget(page);
    resize(760, 520);
    auto applyCaption = [this](const QString& caption) {
        setWindowTitle(caption.isEmpty() ? defaultCaption() : caption);
    };
    applyCaption(application.caption());
    connect(&application, &Application::captionChanged, this, applyCaption);
    // Buttons change in batches; one rebuild after the batch is enough.
    connect(application.menuBar(), &CommandBar::changed, this, &HostWindow::rebuildMenuBar, Qt::QueuedConnection);
    rebuildMenuBar();
}

void HostWindow::rebuildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->clear();
    CommandBar* commands = application_.menuBar();
    for (int i = 1; i <= commands->count(); ++i) {
        QPointer<CommandBarButton> button = commands->control(i);
        if (!button || !button->visible()) {
            continue;
        }
        QAction* action = bar->addAction(button->caption());
        action->setObjectName(button->tag());
        connect(action, &QAction::triggered, button, [button] {
            if (button) {
                button->execute();
            }
        });
    }
}

}  // namespace platform::wordproc
