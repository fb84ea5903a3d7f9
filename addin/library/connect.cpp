/*
 * Ties the add-in to the word processor that hosts it: it puts four buttons on the menu bar,
 * routes their clicks to the add-in's windows and clears everything away at the end. The
 * constructor decides whether the add-in may run, and STOP_THIS_ADDIN carries that answer to the
 * connection callbacks. OnConnection creates the buttons and OnStartupComplete binds them, so the
 * two have to come in that order, with OnDisconnection last. Creating and binding are separate
 * steps because HookMenuBarButtons finds the buttons by caption and can be run again at any time.
 * The host application and the mail client references are shared through publieken().
 */
#include "addin/library/connect.h"

#include "addin/core/state/menu_bar_windows.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/library/connection_setup.h"
#include "addin/library/unload_forms.h"
#include "addin/office/events/word_events.h"
#include "addin/windows/base/form.h"
#include "addin/windows/synchronise/synchronise.h"
#include "platform/dialogs/dialogs.h"
#include "platform/mailclient/mailclient.h"
#include "platform/wordproc/application.h"

#include <algorithm>

namespace addin {

using platform::wordproc::CommandBar;
using platform::wordproc::CommandBarButton;

namespace {

int& liveCount() {
    static int count = 0;
    return count;
}

constexpr qint16 kTemplateListTop = 640;

}  // namespace

int Connect::liveObjects() {
    return liveCount();
}

// The search starts after the program name. The std::min keeps the start within the list when it
// is empty.
bool Connect::startedForAutomation(const QStringList& commandLine) {
    // A switch, never a file name that happens to hold the word.
    return std::any_of(commandLine.begin() + std::min<qsizetype>(1, commandLine.size()), commandLine.end(),
                       [](const QString& argument) {
                           return argument.compare("-Embedding", Qt::CaseInsensitive) == 0 ||
                                  argument.compare("/Embedding", Qt::CaseInsensitive) == 0;
                       });
}

// Two things stop the add-in: start-up has disabled it, or the word processor was started for
// automation. Only the second shows a message here.
Connect::Connect(const QStringList& commandLine) {
    ++liveCount();
    STOP_THIS_ADDIN = false;
    if (publieken().AddinDisabled) {
        STOP_THIS_ADDIN = true;  // start-up has told the user already
    } else if (startedForAutomation(commandLine)) {
        STOP_THIS_ADDIN = true;
        platform::dialogs::error(
            LoadResString(222) + " (Carrow and Tessel)",
            LoadResString(225) + "\r\n" + LoadResString(224) + " " + LoadResString(423) + "\r\n" + LoadResString(224));
    }
    // OnDisconnection returns at once for a stopped add-in, so a mail session that is already open
    // has to be released here.
    if (STOP_THIS_ADDIN && publieken().OutlookNamespace) {
        ReleaseOutlook();
    }
}

Connect::~Connect() {
    // The click lambdas hold this, so they must be cut before the object is gone.
    disconnectClicks();
    --liveCount();
}

void Connect::ReleaseOutlook() {
    Publieken& pub = publieken();
    // A mail client that was running before the add-in keeps running.
    if (!pub.OutlookAvailable && pub.OutlookApp) {
        try {
            pub.OutlookApp->quit();
        } catch (const std::exception&) {
            // The references go all the same.
        }
    }
    // The folder and the session go before the application they belong to.
    pub.OutlookContactsFolder.reset();
    pub.OutlookNamespace.reset();
    pub.OutlookApp.reset();
}

// Looked up at each call instead of kept, so the result is null whenever WordApp is not set.
// Callers have to test for that.
CommandBar* Connect::menuBar() const {
    return publieken().WordApp ? publieken().WordApp->commandBar("Menu Bar") : nullptr;
}

void Connect::OnConnection(platform::wordproc::Application& application, platform::wordproc::ConnectMode,
                           QVariantList&) {
    if (STOP_THIS_ADDIN) {
        return;
    }
    // Must be set before any button is touched, because menuBar() reaches the bar through it.
    publieken().WordApp = &application;
    events_ = std::make_unique<office::WordEvents>(application, [this] { HookMenuBarButtons(); });
    // Buttons left over from an earlier session would otherwise stand next to the new ones under
    // the same caption, and the lookup by caption could bind the wrong one.
    for (const char* tag : {"Cardora", "Duruduz", "Company", "Template"}) {
        RemoveButtonsByTag(tag);
    }
    AddMenuBarButtons();
    // The template click handlers place their lists with this width, so it is set before
    // OnStartupComplete binds the clicks.
    ButtonWidth = 920;
    // The word processor cannot take an error from its add-in: a database that fails here
    // is reported and the add-in goes on without a current contact or company.
    AddinForm::guarded([] { RestoreActiveRecords(); });
    // A known user gets the purge, a new user on the first run the starter templates, and a new
    // user on a later run neither.
    if (!publieken().NewUser) {
        PurgeOwnerFiles();
    } else if (publieken().FirstRun) {
        // Their rows are written too: a database that fails is reported like the above.
        AddinForm::guarded([] { InstallStarterTemplates(); });
    }
    // The fax program is started only off the NT family, and this system counts as one.
    UpdateMainCaption();
}

void Connect::OnStartupComplete(QVariantList&) {
    if (STOP_THIS_ADDIN) {
        events_.reset();
        RemoveMenuBarButtons();
        UnloadAllForms();
        return;
    }
    HookMenuBarButtons();
    if (publieken().NewUser) {
        ShowTimedMessage(2000, 470, 0, 0, 0, QString());
        // The first import fills the user's own data set, whichever set is in use.
        Publieken& state = publieken();
        const qint32 dataSet = state.CurrentUserId;
        // Only the opening of the window runs under the user's own id; the data set in use is put
        // back as soon as ShowModeless returns.
        state.CurrentUserId = state.OwnUserId;
        auto& window = DefaultInstance<frmSynchronise>::get();
        window.SynchroniseMode = "Import Contacts_Start";
        window.ShowModeless();
        state.CurrentUserId = dataSet;
    }
}

void Connect::OnAddInsUpdate(QVariantList&) {}
void Connect::OnBeginShutdown(QVariantList&) {}

// Windows and events go first, then the buttons, and WordApp is cleared after that, since
// RemoveMenuBarButtons still needs it to reach the bar.
void Connect::OnDisconnection(platform::wordproc::DisconnectMode, QVariantList&) {
    if (STOP_THIS_ADDIN) {
        return;
    }
    UnloadAllForms();
    events_.reset();
    RemoveMenuBarButtons();
    if (platform::wordproc::Application* word = publieken().WordApp) {
        try {
            word->ddeTerminateAll();  // the help channel to the reader among them
        } catch (const std::exception&) {
            // A conversation whose partner is gone is over already.
        }
    }
    publieken().HelpDdeChannel = 0;
    publieken().WordApp = nullptr;
    if (publieken().OutlookContactsFolder) {
        ReleaseOutlook();
    }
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
    // The captions double as keys: HookMenuBarButtons and RemoveMenuBarButtons look for the same
    // strings, so a caption changed here must change there too. Only the first button starts out
    // visible.
    const Button buttons[] = {{1, "&Cardora", "Cardora", true},
                              {2, LoadResString(190), "Duruduz", false},
                              {3, LoadResString(191), "Company", false},
                              {4, LoadResString(204), "Template", false}};
    for (const Button& b : buttons) {
        CommandBarButton* button = bar->add(CommandBarButton::kTypeButton, b.before, true);
        if (!button) continue;
        button->setStyle(3);
        button->setFaceId(607);
        button->setCaption(b.caption);
        button->setTag(b.tag);
        button->setVisible(b.visible);
    }
}

void Connect::disconnectClicks() {
    for (QMetaObject::Connection& click : clicks_) {
        QObject::disconnect(click);
        // Emptying the handle makes a second call harmless, as disconnecting an empty connection
        // does nothing.
        click = {};
    }
}

// Can be repeated freely: the old bindings are cut first, or one click would run its handler
// twice.
void Connect::HookMenuBarButtons() {
    disconnectClicks();
    CommandBar* bar = menuBar();
    if (!bar) {
        // Without a bar, the old pointers could refer to buttons that no longer exist.
        Maintenance_Button = Template_Contact = Template_Company = Template_File = nullptr;
        return;
    }
    Maintenance_Button = bar->controlByCaption("&Cardora");
    Template_Contact = bar->controlByCaption(LoadResString(190));
    Template_Company = bar->controlByCaption(LoadResString(191));
    Template_File = bar->controlByCaption(LoadResString(204));
    const std::array<std::pair<CommandBarButton*, void (Connect::*)()>, 4> handlers{{
        {Maintenance_Button, &Connect::Maintenance_Button_Click},
        {Template_Contact, &Connect::Template_Contact_Click},
        {Template_Company, &Connect::Template_Company_Click},
        {Template_File, &Connect::Template_File_Click},
    }};
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        // A button someone removed is simply not bound.
        if (CommandBarButton* button = handlers[i].first) {
            const auto handler = handlers[i].second;
            // The handler is captured by value, because the loop variable is gone by the time of
            // the click. The guard wraps each click, so that an error does not travel on into the
            // word processor.
            clicks_[i] = QObject::connect(button, &CommandBarButton::clicked,
                                          [this, handler] { AddinForm::guarded([&] { (this->*handler)(); }); });
        }
    }
}

void Connect::RemoveMenuBarButtons() {
    disconnectClicks();
    if (CommandBar* bar = menuBar()) {
        for (const QString& caption :
             {QString("&Cardora"), LoadResString(190), LoadResString(191), LoadResString(204)}) {
            if (CommandBarButton* button = bar->controlByCaption(caption)) bar->remove(button);
        }
    }
    Maintenance_Button = nullptr;
    Template_Contact = nullptr;
    Template_Company = nullptr;
    Template_File = nullptr;
}

// findControl returns one button at a time, so the search repeats until none is left. A removal
// that fails ends the loop, which would otherwise keep finding the same button.
void Connect::RemoveButtonsByTag(const QString& tag) {
    CommandBar* bar = menuBar();
    while (bar) {
        CommandBarButton* leftover = bar->findControl(tag);
        if (!leftover || !bar->remove(leftover)) break;
    }
}

void Connect::Maintenance_Button_Click() {
    menuBarWindows().showMenu();
    // The buttons may have changed while the menu was in use, so they are looked up and bound
    // afresh.
    HookMenuBarButtons();
}

void Connect::Template_Contact_Click() {
    menuBarWindows().showTemplateFields(100, kTemplateListTop, 1);
}

void Connect::Template_Company_Click() {
    // One button width further than the contact list: 920 + 100 = 1020. The list of
    // Template_File_Click opens at 2 * 920 + 100 = 1940.
    menuBarWindows().showTemplateFields(qint16(ButtonWidth + 100), kTemplateListTop, 2);
}

void Connect::Template_File_Click() {
    menuBarWindows().showTemplateFields(qint16(2 * ButtonWidth + 100), kTemplateListTop, 3);
}

}  // namespace addin
