// Watches the service host's "serviceProgress" value from outside, stamping each
// change it is told of on the shared clock: when the host reached a step, seen
// through the registry's change notification (so a little later than it was
// written, never earlier).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/owned_handle.h"

namespace bench {

class ProgressWatch {
public:
    // Watching starts at once; `error` is set when it cannot.
    explicit ProgressWatch(DWORD& error);
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;
    ~ProgressWatch();

    // The first stamp after `after` at which one of `codes` was read.
    std::optional<std::uint64_t> FirstSeen(std::initializer_list<DWORD> codes, std::uint64_t after) const;

private:
    struct Seen {
        DWORD code;
        std::uint64_t at;
    };
    void Watch();
    void Record();

    HKEY key_ = nullptr;
    common::OwnedHandle changed_;
    common::OwnedHandle stop_;
    mutable std::mutex lock_;
    std::vector<Seen> seen_;
    std::thread thread_;
};

}  // namespace bench
