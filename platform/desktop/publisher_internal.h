#pragma once
// Between the publisher and the request side of one program.

#include <QString>

namespace platform::desktop::detail {

// Answers a request about one of this program's own windows, as its request server would.
bool answerLocally(const QString& command);

}  // namespace platform::desktop::detail
