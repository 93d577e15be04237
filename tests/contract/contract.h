// A row of a contract table: what is arranged, the call made, and what Windows answers.
// The same tables run against the simulated Windows and against the real calls.
#pragma once

#include "platform/os_types.h"

namespace contract {

// What a call gave back: its result as a number (a BOOL, a LONG error code, a DWORD,
// a handle's emptiness) and the thread's last error after it, where the call sets one.
struct Outcome {
    long long result = 0;
    os::Dword lastError = 0;
    bool checkLastError = true;
    bool operator==(const Outcome&) const = default;
};

// Where Wine answers otherwise than Windows: what Wine gives instead, and where
// Windows' answer is documented.
struct WineDiffers {
    bool differs = false;
    Outcome underWine{};
    const char* windowsReference = "";
};

#if defined(_WIN32)
inline constexpr bool kRealPlatform = true;
#else
inline constexpr bool kRealPlatform = false;
#endif

// What this build must see: Windows' answer in the simulation, and Wine's where a row
// says Wine differs.
inline const Outcome& Expected(const Outcome& windows, const WineDiffers& wine) {
    return (kRealPlatform && wine.differs) ? wine.underWine : windows;
}

}  // namespace contract
