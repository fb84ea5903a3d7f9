#pragma once
// Top-level windows of this user's programs, as they published them (publisher.h), and
// requests to them. A request goes to the window's program and waits for its answer up
// to a time-out; a program that does not answer in time counts as hung, and its windows
// stay listed. A window of this very program is served directly.

#include "platform/dde/clock.h"
#include "platform/desktop/window_entry.h"

#include <optional>
#include <vector>

namespace platform::desktop {

// Every published window of a running program, the most recently activated first.
std::vector<WindowInfo> topLevelWindows();
std::optional<WindowInfo> findWindow(quint32 handle);
// The visible window activated last, or 0.
quint32 foregroundWindow();

enum class Answer {
    Done,     // the program did what was asked
    Refused,  // the program does not know the window (any more)
    Gone,     // no such window, or its program has ended
    Hung,     // the program did not answer within the time-out
};

inline constexpr int kDefaultRequestTimeoutMs = 5000;

// Whether the window's program answers at all.
Answer ping(quint32 handle, int timeoutMs, const dde::Clock& clock = dde::systemClock());
// Shows the window, leaving a minimised state for what it was before, and brings it to
// the front.
Answer restore(quint32 handle, int timeoutMs = kDefaultRequestTimeoutMs, const dde::Clock& clock = dde::systemClock());
// Brings the window to the front and activates it; its show state stays.
Answer raise(quint32 handle, int timeoutMs = kDefaultRequestTimeoutMs, const dde::Clock& clock = dde::systemClock());
Answer setShowState(quint32 handle, ShowState state, int timeoutMs = kDefaultRequestTimeoutMs,
                    const dde::Clock& clock = dde::systemClock());

}  // namespace platform::desktop
