#include "addin/library/connect.h"

#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/office/events/word_events.h"
#include "platform/dialogs/dialogs.h"
#include "platform/wordproc/application.h"

#include <algorithm>

namespace addin {

using platform::registry::Root;
using platform::wordproc::CommandBar;
using platform::wordproc::CommandBarButton;

namespace {
int& liveCount() {
    static int count = 0;
    return count;
}
}  // namespace

int Connect::liveObjects() {
    return liveCount();
}

Connect::Connect(const QStringList& commandLine) {
    ++liveCount();
    STOP_THIS_ADDIN = false;
    if (publieken().AddinDisabled) {
        STOP_THIS_ADDIN = true;  // start-up has told the user already
    } else if (std::any_of(commandLine.begin() + std::min<qsizetype>(1, commandLine.size()), commandLine.end(),
                           [](const QString& argument) {
                               return argument.compare("-Embedding", Qt::CaseInsensitive) == 0 ||
                                      argument.compare("/Embedding", Qt::CaseInsensitive) == 0;
                           })) {
        // Started by another program to serve it (a switch, not a file name that
        // happens to hold the word).
        STOP_THIS_ADDIN = true;
        platform::dialogs::error(
            LoadResString(222) + " (Carrow and Tessel)",
            LoadResString(225) + "\r\n" + LoadResString(224) + " " + LoadResString(423) + "\r\n" + LoadResString(224));
    }
    if (STOP_THIS_ADDIN) {
        ReleaseOutlook();
    }
}

Connect::~Connect() {
    --liveCount();
}

void Connect::ReleaseOutlook() {
    Publieken& pub = publieken();
    pub.OutlookContactsFolder.reset();
    pub.OutlookNamespace.reset();
    pub.OutlookApp.reset();
}

CommandBar* Connect::menuBar() const {
    return publieken().WordApp ? publieken().WordApp->commandBar("Menu Bar") : nullptr;
}

void Connect::OnConnection(platform::wordproc::Application& application, platform::wordproc::ConnectMode,
                           QVariantList&) {
    if (STOP_THIS_ADDIN) {
        return;
    }
    publieken().WordApp = &application;
    events_ = std::make_unique<office::WordEvents>(application, [this] { HookMenuBarButtons(); });
    for (const char* tag : {"Cardora", "Duruduz", "Company", "Template"}) {
        RemoveButtonsByTag(tag);
    }
    AddMenuBarButtons();
    ButtonWidth = 920;
    const QString active = QString(kSettingsKey) + "Active";
    if (GetRegistryValue(Root::CurrentUser, active, "Personal_Work_Mode", "No") == "No") {
        publieken().CurrentUserId = -1;
    }
    UpdateMainCaption();
}

void Connect::OnStartupComplete(QVariantList&) {
    if (STOP_THIS_ADDIN) {
        RemoveMenuBarButtons();
        return;
    }
    HookMenuBarButtons();
}

void Connect::OnAddInsUpdate(QVariantList&) {}
void Connect::OnBeginShutdown(QVariantList&) {}

void Connect::OnDisconnection(platform::wordproc::DisconnectMode, QVariantList&) {
    if (STOP_THIS_ADDIN) {
        return;
    }
    events_.reset();
    RemoveMenuBarButtons();
    publieken().WordApp = nullptr;
    ReleaseOutlook();
}

void Connect::AddMenuBarButtons() {
    CommandBar* bar = menuBar();
    if (!bar) {
        return;
    }
    struct Button {
        int before;
        QString caption;
        const char* tag;
        bool visible;
    };
    const Button buttons[] = {{1, "&Cardora", "Cardora", true},
                              {2, LoadResString(190), "Duruduz", false},
                              {3, LoadResString(191), "Company", false},
                              {4, LoadResString(204), "Template", false}};
    for (const Button& b : buttons) {
        CommandBarButton* button = bar->add(CommandBarButton::kTypeButton, b.before, true);
        button->setStyle(3);
        button->setFaceId(607);
        button->setCaption(b.caption);
        button->setTag(b.tag);
        button->setVisible(b.visible);
    }
}

void Connect::HookMenuBarButtons() {
    CommandBar* bar = menuBar();
    if (!bar) {
        return;
    }
    Maintenance_Button = bar->controlByCaption("&Cardora");
    Template_Contact = bar->controlByCaption(LoadResString(190));
    Template_Company = bar->controlByCaption(LoadResString(191));
    Template_File = bar->controlByCaption(LoadResString(204));
}

void Connect::RemoveMenuBarButtons() {
    if (CommandBar* bar = menuBar()) {
        for (const QString& caption :
             {QString("&Cardora"), LoadResString(190), LoadResString(191), LoadResString(204)}) {
            bar->remove(bar->controlByCaption(caption));
        }
    }
    Maintenance_Button = nullptr;
    Template_Contact = nullptr;
    Template_Company = nullptr;
    Template_File = nullptr;
}

void Connect::RemoveButtonsByTag(const QString& tag) {
    CommandBar* bar = menuBar();
    while (bar && bar->remove(bar->findControl(tag))) {
    }
}

}  // namespace addin
