#pragma once
// The add-in's side of the word processor's application events: a closing letter the
// add-in produced is offered for filing, a closing template gives the menu bar back to
// the "&Cardora" button, every open, new document, switch and close re-binds the
// menu-bar buttons, and quitting stores the work mode and says goodbye.

#include <QObject>
#include <functional>

namespace platform::wordproc {
class Application;
class Document;
}  // namespace platform::wordproc

namespace addin::office {

class WordEvents : public QObject {
    Q_OBJECT
public:
    // Listens to the application's events until destroyed. `hookMenuBarButtons` re-binds
    // the add-in's menu-bar buttons.
    WordEvents(platform::wordproc::Application& application, std::function<void()> hookMenuBarButtons);
    ~WordEvents() override;

    void DocumentBeforeClose(platform::wordproc::Document* document, bool* cancel);
    void Quit();

private:
    platform::wordproc::Application& application_;
    std::function<void()> hook_;
};

}  // namespace addin::office
