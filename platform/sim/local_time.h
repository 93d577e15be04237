// The simulated machine's local time: a date and time of day that the virtual clock
// moves on. No time zones, no changes of the clock: the set-up says what the local
// time was when the clock stood at 0.
#pragma once

#include "platform/os_types.h"
#include "platform/sim/clock.h"

namespace sim {

class LocalTime {
public:
    // Set-up: the local time at clock 0 (dayOfWeek is worked out, not read).
    void Set(const os::SystemTime& atClockZero);
    // The local time when the clock reads now.
    os::SystemTime At(Millis now) const;

private:
    Millis atZero_ = Millis{1797690605} * 1000;  // 2026-12-19 14:30:05.000, since 1970-01-01
};

}  // namespace sim
