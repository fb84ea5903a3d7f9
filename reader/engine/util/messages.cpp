/*
 * Thin wrappers over the platform dialogs that fix the title for each kind of message; the
 * question goes out with an empty title and its answer is returned unchanged.
 */
#include "reader/engine/util/messages.h"

namespace engine {

void ShowInformation(const QString& text) {
    platform::dialogs::information(QStringLiteral("Information"), text);
}

void ShowWarning(const QString& text) {
    platform::dialogs::warning(QStringLiteral("Warning!"), text);
}

void ShowError(const QString& text) {
    platform::dialogs::error(QStringLiteral("Error!"), text);
}

platform::dialogs::Button AskYesNo(const QString& text) {
    return platform::dialogs::question(QString(), text, false, platform::dialogs::Button::Yes);
}

}  // namespace engine
