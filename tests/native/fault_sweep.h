// Every failure point of a run tried in turn: the run once without faults, then once for
// every counted platform call N with each error that call really gives, until a run makes
// fewer than N calls. Each run starts from a fresh simulated machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/world.h"

namespace sweep {

// One whole run: the program's process from entry to end, then its invariants checked.
// Returns what it broke, one line each; empty when the run kept every invariant.
using WholeRun = std::function<std::vector<std::string>()>;

struct Result {
    std::size_t runs = 0;             // with the fault-free one
    std::uint64_t faultFreeCalls = 0;  // counted calls of the fault-free run
    std::vector<std::string> broken;  // "<fault>: <what was broken>", in run order
};

// arrange sets the machine up before each run; the sweep arms the fault after it.
Result SweepEveryCall(const std::function<void(sim::World&)>& arrange, const WholeRun& run);

// One run with the occurrence-th call of one kind failing with error, for the cases the
// sweep found; the same description as the sweep's.
Result RunWithFault(const std::function<void(sim::World&)>& arrange, const WholeRun& run, sim::Call call,
                    std::uint64_t occurrence, os::Dword error);

// "call 17 (CopyFileW #3) failed with 32", or "no fault" when nothing was injected.
std::string DescribeFault(const sim::World& w);

// A run of simulated time longer than this never ends: the clock stops it.
inline constexpr sim::Millis kRunTimeLimit = 10 * 60 * 1000;

}  // namespace sweep
