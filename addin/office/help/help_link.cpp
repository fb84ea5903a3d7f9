#include "addin/office/help/help_link.h"

#include "addin/core/state/state.h"
#include "addin/office/templates/template_fields.h"
#include "platform/dde/client.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/windows.h"
#include "platform/dialogs/dialogs.h"
#include "platform/wordproc/application.h"

#include <QFileInfo>
#include <QThread>

namespace addin::office {

namespace {

HelpLinkTiming timing;

const platform::dde::Clock& clock() {
    return timing.clock ? *timing.clock : platform::dde::systemClock();
}

// Opens the help conversation, waiting up to the start time for a reader that is still
// starting; 0 when none answered.
qint32 initiateWithin(platform::wordproc::Application& word, int waitMs) {
    const qint64 until = clock().nowMs() + waitMs;
    while (true) {
        try {
            return word.ddeInitiate(kReaderService, kHelpTopic);
        } catch (const platform::dde::Error& error) {
            if (error.kind() != platform::dde::Error::Kind::NoServer || clock().nowMs() >= until) {
                return 0;
            }
        }
        QThread::msleep(ulong(std::max(1, timing.pollMs)));
    }
}

}  // namespace

void setHelpLinkTiming(const HelpLinkTiming& newTiming) {
    timing = newTiming;
}

quint32 FindWindowByCaption(const QString& text) {
    for (const platform::desktop::WindowInfo& window : platform::desktop::topLevelWindows()) {
        // Task windows: shown or not, but neither owned nor tool windows.
        if (window.owner == 0 && !window.toolWindow && window.caption.toUpper().contains(text)) {
            return window.handle;
        }
    }
    return 0;
}

int GetShowCommand(quint32 handle) {
    const auto window = handle ? platform::desktop::findWindow(handle) : std::nullopt;
    return window ? int(window->state) : 0;
}

void RestoreWindow(quint32 handle) {
    platform::desktop::restore(handle);
}

void ShowHelpPage(QWidget* /*window*/, const QString& page) {
    platform::wordproc::Application& app = word();
    const QString folder = libraryFolder();
    const QString manual = folder + "/" + kManualFile;
    const QString command = "Show " + manual + "|" + page;
    Publieken& state = publieken();

    quint32 handle = FindWindowByCaption(kManualCaption);
    bool started = false;
    if (handle == 0) {
        const QString program = folder + "/" + kReaderProgram;
        if (!QFileInfo(program).isExecutable()) {
            throw HelpLinkError(QStringLiteral("The manual reader %1 is missing").arg(program));
        }
        if (!QFileInfo::exists(manual)) {
            throw HelpLinkError(QStringLiteral("The manual %1 is missing").arg(manual));
        }
        const platform::desktop::Launched launched =
            platform::desktop::launch(program, {manual, "/Page=" + page}, platform::desktop::ShowState::Hidden);
        if (!launched) {
            throw HelpLinkError(launched.error);
        }
        started = true;
        handle = FindWindowByCaption(kManualCaption);
        state.HelpDdeChannel = initiateWithin(app, timing.startWaitMs);
    } else if (state.HelpDdeChannel == 0) {
        state.HelpDdeChannel = initiateWithin(app, 0);
    }

    bool sent = false;
    if (state.HelpDdeChannel != 0) {
        try {
            app.ddeExecute(state.HelpDdeChannel, command);
            sent = true;
        } catch (const platform::dde::Error&) {
            // A kept channel to a reader that has since ended: open a new one once.
        }
    }
    if (!sent && !started) {
        state.HelpDdeChannel = initiateWithin(app, 0);
        if (state.HelpDdeChannel != 0) {
            try {
                app.ddeExecute(state.HelpDdeChannel, command);
                sent = true;
            } catch (const platform::dde::Error&) {
                state.HelpDdeChannel = 0;
            }
        }
        if (!sent) {
            throw HelpLinkError(QStringLiteral("The manual reader (%1) does not answer").arg(kReaderService));
        }
    }
    if (GetShowCommand(handle) == int(platform::desktop::ShowState::Minimised)) {
        RestoreWindow(handle);
    }
}

void OpenHelpPage(QWidget* window, const QString& page) {
    try {
        ShowHelpPage(window, page);
    } catch (const HelpLinkError& error) {
        platform::dialogs::error(messageTitle(), error.message());
    } catch (const platform::wordproc::DocumentError& error) {
        platform::dialogs::error(messageTitle(), error.message());
    }
}

}  // namespace addin::office
