// One clock that every process on the machine reads alike: the system time in
// 100-ns units since 1601 (FILETIME), as precise as the platform offers. Stamps
// taken by two processes can be subtracted.
#pragma once

#include <cstdint>

namespace common {

std::uint64_t PreciseNow();

// Milliseconds from `earlier` to `later`, negative when `later` comes first.
double MillisecondsBetween(std::uint64_t earlier, std::uint64_t later);

}  // namespace common
