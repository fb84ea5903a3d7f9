#pragma once
// The reader's message boxes: task-modal, no owner window.

#include "platform/dialogs/dialogs.h"

#include <QString>

namespace engine {

void ShowInformation(const QString& text);  // caption "Information"
void ShowWarning(const QString& text);      // caption "Warning!"
void ShowError(const QString& text);        // caption "Error!"
// A yes/no question with an empty caption; answers the button pressed.
platform::dialogs::Button AskYesNo(const QString& text);

}  // namespace engine
