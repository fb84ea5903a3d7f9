#pragma once
// The clock that time-outs are measured on. Programs use the system's monotonic clock;
// tests pass a clock of their own so that no outcome depends on how fast the machine is.

#include <QtGlobal>

namespace platform::dde {

class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;  // monotonic milliseconds
};

// The system's monotonic clock.
const Clock& systemClock();

}  // namespace platform::dde
