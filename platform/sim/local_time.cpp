#include "platform/sim/local_time.h"

#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

constexpr Millis kDay = 86400000;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (from 1970 on).
Millis DaysFromCivil(int year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int era = year / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<Millis>(era * 146097 + static_cast<int>(dayOfEra) - 719468);
}

}  // namespace

void LocalTime::Set(const os::SystemTime& t) {
    atZero_ = DaysFromCivil(t.year, t.month, t.day) * kDay +
              ((Millis{t.hour} * 60 + t.minute) * 60 + t.second) * 1000 + t.milliseconds;
}

os::SystemTime LocalTime::At(Millis now) const {
    const Millis total = atZero_ + now;
    const Millis days = total / kDay;
    Millis rest = total % kDay;
    // The inverse of DaysFromCivil.
    const Millis z = days + 719468;
    const Millis era = z / 146097;
    const Millis dayOfEra = z - era * 146097;
    const Millis yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const Millis dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const Millis mp = (5 * dayOfYear + 2) / 153;
    const Millis day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const Millis month = mp < 10 ? mp + 3 : mp - 9;
    const Millis year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    os::SystemTime t{};
    t.year = static_cast<os::Word>(year);
    t.month = static_cast<os::Word>(month);
    t.day = static_cast<os::Word>(day);
    t.dayOfWeek = static_cast<os::Word>((days + 4) % 7);  // 1970-01-01 was a Thursday
    t.milliseconds = static_cast<os::Word>(rest % 1000);
    rest /= 1000;
    t.second = static_cast<os::Word>(rest % 60);
    rest /= 60;
    t.minute = static_cast<os::Word>(rest % 60);
    t.hour = static_cast<os::Word>(rest / 60);
    return t;
}

}  // namespace sim

namespace os {

void GetLocalTime(SystemTime* time) {
    auto lock = sim::Lock();
    *time = sim::world().localTime.At(sim::world().clock.Now());
}

}  // namespace os
