#include "fault_sweep.h"

#include <algorithm>

namespace sweep {
namespace {

struct Arming {
    std::function<void(sim::Faults&)> arm;
    std::string note;
};

// One run on a fresh machine; what it broke goes into result, under the fault's description.
void RunOnce(const std::function<void(sim::World&)>& arrange, const WholeRun& run, const Arming& arming,
             Result& result) {
    sim::World& w = sim::Reset();
    arrange(w);
    {
        auto lock = sim::Lock();
        w.clock.SetLimit(kRunTimeLimit);
        w.clock.SetNote(arming.note);
        if (arming.arm) arming.arm(w.faults);
    }
    const std::vector<std::string> broken = run();
    ++result.runs;
    for (const auto& line : broken) result.broken.push_back(DescribeFault(w) + ": " + line);
}

}  // namespace

std::string DescribeFault(const sim::World& w) {
    const auto& injected = w.faults.Injected();
    if (!injected) return "no fault";
    const auto& made = w.faults.Made();
    const auto occurrence = std::count(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(injected->callNumber),
                                       injected->call);
    return "call " + std::to_string(injected->callNumber) + " (" + sim::CallName(injected->call) + " #" +
           std::to_string(occurrence) + ") failed with " + std::to_string(injected->error);
}

Result SweepEveryCall(const std::function<void(sim::World&)>& arrange, const WholeRun& run) {
    Result result;
    RunOnce(arrange, run, {}, result);
    result.faultFreeCalls = sim::world().faults.Count();
    for (std::uint64_t n = 1;; ++n) {
        const auto arming = [n](std::size_t errorIndex) {
            return Arming{[n, errorIndex](sim::Faults& f) { f.FailCall(n, errorIndex); },
                          "fault at call " + std::to_string(n) + ", error " + std::to_string(errorIndex)};
        };
        RunOnce(arrange, run, arming(0), result);
        const auto& injected = sim::world().faults.Injected();
        if (!injected) break;  // the run made fewer than n calls
        const std::size_t errors = sim::RealErrors(injected->call).size();
        for (std::size_t e = 1; e < errors; ++e) RunOnce(arrange, run, arming(e), result);
    }
    return result;
}

Result RunWithFault(const std::function<void(sim::World&)>& arrange, const WholeRun& run, sim::Call call,
                    std::uint64_t occurrence, os::Dword error) {
    Result result;
    RunOnce(arrange, run,
            {[=](sim::Faults& f) { f.FailKind(call, occurrence, error); },
             std::string(sim::CallName(call)) + " #" + std::to_string(occurrence) + " failing with " +
                 std::to_string(error)},
            result);
    if (!sim::world().faults.Injected()) result.broken.push_back("the fault was never reached");
    return result;
}

}  // namespace sweep
