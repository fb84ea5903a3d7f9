#include "addin/office/help/help_link.h"

#include "addin/core/state/state.h"
#include "addin/office/templates/template_fields.h"
#include "platform/dde/client.h"
#include "platform/desktop/launch.h"
#include "platform/desktop/windows.h"
#include "platform/dialogs/dialogs.h"
#include "platform/wordproc/application.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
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

HelpFiles FindHelpFiles() {
    const QString library = libraryFolder();
    QStringList folders{library};
    // An installed add-in lies in <prefix>/lib/duruduz (or <prefix>/lib); the reader in
    // <prefix>/bin.
    for (const char* up : {"/../bin", "/../../bin"}) {
        const QString bin = QDir::cleanPath(library + up);
        if (!folders.contains(bin)) folders << bin;
    }
    HelpFiles found;
    for (const QString& folder : folders) {
        const QFileInfo program(folder + "/" + kReaderProgram);
        if (program.isFile() && program.isExecutable()) {
            found.reader = program.absoluteFilePath();
            break;
        }
    }
    if (found.reader.isEmpty()) found.reader = QStandardPaths::findExecutable(kReaderProgram);
    if (found.reader.isEmpty()) {
        QStringList places = folders;
        places << QStringLiteral("PATH");
        throw HelpLinkError(QStringLiteral("The manual reader %1 is missing (looked in %2)")
                                .arg(library + "/" + kReaderProgram, places.join(", ")));
    }
    // The manual: beside the add-in, else beside the reader (a link to the reader is
    // followed to the folder it was built or installed in).
    QStringList manuals{library + "/" + kManualFile, QFileInfo(found.reader).absolutePath() + "/" + kManualFile,
                        QFileInfo(QFileInfo(found.reader).canonicalFilePath()).absolutePath() + "/" + kManualFile};
    manuals.removeDuplicates();
    for (const QString& manual : manuals) {
        if (QFileInfo(manual).isFile()) {
            found.manual = QFileInfo(manual).absoluteFilePath();
            break;
        }
    }
    if (found.manual.isEmpty()) {
        throw HelpLinkError(
            QStringLiteral("The manual %1 is missing (looked in %2)").arg(manuals.first(), manuals.join(", ")));
    }
    return found;
}

void ShowHelpPage(QWidget* /*window*/, const QString& page) {
    platform::wordproc::Application& app = word();
    Publieken& state = publieken();

    quint32 handle = FindWindowByCaption(kManualCaption);
    bool started = false;
    QString manual;
    if (handle == 0) {
        const HelpFiles files = FindHelpFiles();
        manual = files.manual;
        const platform::desktop::Launched launched = platform::desktop::launch(
            files.reader, {files.manual, "/Page=" + page}, platform::desktop::ShowState::Hidden);
        if (!launched) {
            throw HelpLinkError(launched.error);
        }
        started = true;
        handle = FindWindowByCaption(kManualCaption);
        state.HelpDdeChannel = initiateWithin(app, timing.startWaitMs);
    } else {
        // A running reader was started by this link or by the user: the manual it shows
        // is the one found beside the add-in or the reader; when none is found now, the
        // one in the add-in's folder is named as before.
        try {
            manual = FindHelpFiles().manual;
        } catch (const HelpLinkError&) {
            manual = libraryFolder() + "/" + kManualFile;
        }
        if (state.HelpDdeChannel == 0) state.HelpDdeChannel = initiateWithin(app, 0);
    }
    const QString command = "Show " + manual + "|" + page;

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
    if (!sent && started) {
        // Started hidden and not reached: it is shown on the page of its command line, or,
        // when it has no window to show, the user hears of it.
        if (handle == 0) handle = FindWindowByCaption(kManualCaption);
        if (handle == 0 || platform::desktop::restore(handle) != platform::desktop::Answer::Done) {
            throw HelpLinkError(
                QStringLiteral("The manual reader was started but does not answer (%1)").arg(kReaderService));
        }
        return;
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
