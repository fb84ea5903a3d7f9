/*
 * Supplies the default clock from steady_clock, so setting the system's date or time neither
 * stretches nor cuts short a time-out.
 */
#include "platform/dde/clock.h"

#include <chrono>

namespace platform::dde {
namespace {

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace platform::dde
