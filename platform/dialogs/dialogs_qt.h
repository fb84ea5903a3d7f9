#pragma once
// The program's answerer for platform::dialogs: task-modal Qt boxes.

#include "platform/dialogs/dialogs.h"

namespace platform::dialogs {

// Shows the request as a modal Qt box and answers what the user chose. A request with
// a timeout closes its own box after that time and answers its default button. Every box
// is at least as wide as its caption in a bold face plus kTitleBarExtras pixels, so that
// a window manager shows the caption whole.
Reply showQtDialog(const Request& request);
inline constexpr int kTitleBarExtras = 160;

// Makes showQtDialog the handler of every request; answers the previous handler.
Handler installQtDialogs();

// True when windows can be seen: a GUI application on a platform other than
// "offscreen" or "minimal".
bool hasDisplay();

// The programs' boxes: Qt boxes when there is a display. Without one no box is shown,
// since nobody could click it: each request goes to standard error and is answered with
// its default (answerUnattended). Answers the previous handler.
Handler installProgramDialogs();

// Before the application object exists: when neither DISPLAY nor WAYLAND_DISPLAY is set
// and no platform was chosen, chooses "offscreen" and says so on standard error, so the
// program runs (and its boxes answer themselves) instead of aborting.
void useOffscreenWithoutDisplay(const char* program);

}  // namespace platform::dialogs
