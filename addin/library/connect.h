#pragma once
// The add-in object the word processor creates: decides once whether the add-in is
// active, puts its four buttons on the word processor's menu bar while connected, brings
// back the previous run's contact and company, gives a new installation its starter
// templates and a new user the import of the mail client's contacts, and undoes all of it
// when the word processor lets it go.
//
// The buttons open the menu window ("&Cardora") and the template field editor (the other
// three, shown while a template is edited) through menuBarWindows().

#include "platform/wordproc/addin_contract.h"

#include <QMetaObject>
#include <QPointer>
#include <array>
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
    // The add-in's initialise event. commandLine is the word processor's, program first.
    explicit Connect(const QStringList& commandLine);
    ~Connect() override;

    void OnConnection(platform::wordproc::Application& application, platform::wordproc::ConnectMode mode,
                      QVariantList& custom) override;
    void OnStartupComplete(QVariantList& custom) override;
    void OnAddInsUpdate(QVariantList& custom) override;
    void OnBeginShutdown(QVariantList& custom) override;
    void OnDisconnection(platform::wordproc::DisconnectMode mode, QVariantList& custom) override;

    bool STOP_THIS_ADDIN = false;
    qint16 ButtonWidth = 0;  // twips; places each template list under its button
    QPointer<platform::wordproc::CommandBarButton> Maintenance_Button;
    QPointer<platform::wordproc::CommandBarButton> Template_Contact;
    QPointer<platform::wordproc::CommandBarButton> Template_Company;
    QPointer<platform::wordproc::CommandBarButton> Template_File;

    // Binds the four members to the buttons on the menu bar now, and their clicks to the
    // handlers below.
    void HookMenuBarButtons();
    // Deletes the four buttons (those already gone are passed over).
    void RemoveMenuBarButtons();

    void Maintenance_Button_Click();
    void Template_Contact_Click();
    void Template_Company_Click();
    void Template_File_Click();

    // Whether the command line asks the word processor to serve another program: an
    // "-Embedding" or "/Embedding" switch in any letter case after the program name.
    static bool startedForAutomation(const QStringList& commandLine);

    // Live add-in objects of this library (for DllCanUnloadNow).
    static int liveObjects();

private:
    platform::wordproc::CommandBar* menuBar() const;
    void AddMenuBarButtons();
    void RemoveButtonsByTag(const QString& tag);
    void disconnectClicks();
    // Lets go of the mail client; asks it to end when the add-in started it.
    static void ReleaseOutlook();

    // The word processor's application events while connected.
    std::unique_ptr<office::WordEvents> events_;
    std::array<QMetaObject::Connection, 4> clicks_;
};

}  // namespace addin
