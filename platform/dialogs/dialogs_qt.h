#pragma once
// The program's answerer for platform::dialogs: task-modal Qt boxes.

#include "platform/dialogs/dialogs.h"

namespace platform::dialogs {

// Shows the request as a modal Qt box and answers what the user chose. A request with
// a timeout closes its own box after that time and answers its default button.
Reply showQtDialog(const Request& request);

// Makes showQtDialog the handler of every request; answers the previous handler.
Handler installQtDialogs();

}  // namespace platform::dialogs
