// Waiting for something another process does, bounded by real time.
#pragma once

#include <windows.h>

#include <chrono>

namespace e2e {

using std::chrono::milliseconds;

// Polls `done` until it holds or `bound` has passed; true when it held. The
// bound is generous on purpose: it only keeps a broken run from hanging.
template <typename Predicate>
bool WaitUntil(Predicate done, milliseconds bound, milliseconds poll = milliseconds(50)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::Sleep(static_cast<DWORD>(poll.count()));
    }
}

// Bounds used by the end-to-end tests: long enough for a slow Wine start.
inline constexpr milliseconds kStartBound{30000};
inline constexpr milliseconds kExitBound{60000};

}  // namespace e2e
