#pragma once
// The add-in object the word processor creates: decides once whether the add-in is
// active, puts its buttons on the word processor's menu bar while connected and takes
// them away again. The windows behind the buttons come with the office integration.

#include "platform/wordproc/addin_contract.h"

#include <QPointer>
#include <memory>

namespace platform::wordproc {
class CommandBar;
class CommandBarButton;
}  // namespace platform::wordproc

namespace addin::office {
class WordEvents;
}

namespace addin {

class Connect : public platform::wordproc::AddinInstance {
public:
    // The add-in's initialise event. commandLine is the word processor's.
    explicit Connect(const QStringList& commandLine);
    ~Connect() override;

    void OnConnection(platform::wordproc::Application& application, platform::wordproc::ConnectMode mode,
                      QVariantList& custom) override;
    void OnStartupComplete(QVariantList& custom) override;
    void OnAddInsUpdate(QVariantList& custom) override;
    void OnBeginShutdown(QVariantList& custom) override;
    void OnDisconnection(platform::wordproc::DisconnectMode mode, QVariantList& custom) override;

    bool STOP_THIS_ADDIN = false;
    qint16 ButtonWidth = 0;
    QPointer<platform::wordproc::CommandBarButton> Maintenance_Button;
    QPointer<platform::wordproc::CommandBarButton> Template_Contact;
    QPointer<platform::wordproc::CommandBarButton> Template_Company;
    QPointer<platform::wordproc::CommandBarButton> Template_File;

    void HookMenuBarButtons();
    void RemoveMenuBarButtons();

    // Live add-in objects of this library (for DllCanUnloadNow).
    static int liveObjects();

private:
    platform::wordproc::CommandBar* menuBar() const;
    void AddMenuBarButtons();
    void RemoveButtonsByTag(const QString& tag);
    static void ReleaseOutlook();

    // The word processor's application events while connected.
    std::unique_ptr<office::WordEvents> events_;
};

}  // namespace addin
