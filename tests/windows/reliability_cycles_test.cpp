// The installed service started and stopped many times in a row: every cycle
// must end as the first one does, and the host must not grow from one to the next.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <numeric>
#include <string>
#include <vector>

#include "common/owned_handle.h"
#include "reliability_fixture.h"
#include "support/handle_count.h"
#include "support/registry.h"
#include "support/standin.h"
#include "support/wait.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// TV_RELIABILITY_CYCLES=N runs N cycles instead of the default (CI runs the default).
constexpr const wchar_t* kCyclesSetting = L"TV_RELIABILITY_CYCLES";
constexpr unsigned kDefaultCycles = 100;
// The first and the last this many cycles are compared for handle growth.
constexpr std::size_t kComparedCycles = 10;
// Every cycle has a host process of its own, so a handle lost within one run cannot pile
// up across cycles (the interrogation test counts within one run); this comparison
// catches a host that starts out heavier the more often the service has been started.
// Counts taken at the same point of a cycle still differ by a handle or so: the trace
// opens a registry key every second and Wine's own threads come and go.
constexpr DWORD kHandleNoise = 3;

// The cycle count from the setting; 0 when the setting is there but no count.
unsigned CyclesToRun() {
    wchar_t text[32];
    const DWORD n = ::GetEnvironmentVariableW(kCyclesSetting, text, 32);
    if (n == 0) return kDefaultCycles;
    if (n >= 32) return 0;
    wchar_t* end = nullptr;
    const unsigned long cycles = std::wcstoul(text, &end, 10);
    return *end == L'\0' && cycles <= 100000 ? static_cast<unsigned>(cycles) : 0;
}

DWORD MaxOf(std::vector<DWORD>::const_iterator from, std::vector<DWORD>::const_iterator to) {
    return *std::max_element(from, to);
}

// The leak checks mean something only if the count follows real handles.
TEST(HandleCount, FollowsTheHandlesAProcessOpensAndCloses) {
    constexpr DWORD kOpened = 10;
    const DWORD self = ::GetCurrentProcessId();
    const auto before = e2e::ProcessHandleCount(self);
    ASSERT_TRUE(before);
    std::vector<common::OwnedHandle> events;
    for (DWORD i = 0; i < kOpened; ++i) events.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const auto opened = e2e::ProcessHandleCount(self);
    events.clear();
    const auto closed = e2e::ProcessHandleCount(self);
    ASSERT_TRUE(opened && closed);
    // Other threads of the process may open or close one of their own meanwhile.
    EXPECT_GE(*opened, *before + kOpened);
    EXPECT_LE(*closed + kOpened, *opened);
}

class ServiceCycles : public e2e::ReliabilityTest {
protected:
    // One start and stop. Appends the host's handle count, taken once RUNNING is
    // visible and the stand-in is ready.
    void RunCycle(std::size_t cycle, std::vector<DWORD>& handleCounts) {
        e2e::DeleteHklmValue(e2e::kProductKey, e2e::kProgressValue);
        Start();
        if (HasFatalFailure()) return;
        const auto started = WhenRunning(cycle);
        ASSERT_TRUE(started);
        const e2e::HostProcess& host = started->host;
        const e2e::StandinRun& run = started->run;
        const auto handles = HandleCount(host);
        ASSERT_TRUE(handles);
        handleCounts.push_back(*handles);

        StopAndExpectTheStandinClosedByRequest(run);
        if (HasFatalFailure()) return;

        ASSERT_TRUE(HostEnds(host)) << "the service host " << host.pid << " outlived its STOPPED report";
        EXPECT_EQ(Progress(), std::optional<DWORD>(1));
        EXPECT_EQ(RunningStandins(), std::vector<DWORD>{});
        EXPECT_EQ(e2e::ReadStandinLog(folder_).size(), cycle + 1) << "one stand-in start per cycle";
    }
};

TEST_F(ServiceCycles, EveryStartAndStopEndsStoppedCleanAndTheHostDoesNotGrow) {
    const unsigned cycles = CyclesToRun();
    ASSERT_GT(cycles, 0u) << "TV_RELIABILITY_CYCLES must be a number of cycles";
    ASSERT_EQ(e2e::PlaceStandin(folder_), 0u);
    // The stand-in lingers a quarter second after the close request, as an application
    // saving its work would: a loaded machine could otherwise see it gone, and the service
    // STOPPED, before the stop control's own answer (STOP_PENDING) comes back.
    standin::Config config;
    config.closeDelayMs = 250;
    ASSERT_EQ(e2e::WriteStandinConfig(folder_, config), 0u);
    Install();
    if (HasFatalFailure()) return;

    std::vector<DWORD> handleCounts;
    std::vector<long long> cycleMs;
    for (std::size_t cycle = 0; cycle < cycles && !HasFailure(); ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle + 1) + " of " + std::to_string(cycles));
        const auto began = steady_clock::now();
        RunCycle(cycle, handleCounts);
        cycleMs.push_back(std::chrono::duration_cast<milliseconds>(steady_clock::now() - began).count());
    }

    std::string counts;
    for (DWORD count : handleCounts) counts += std::to_string(count) + " ";
    std::printf("[ info ] %zu cycles, %lld ms each on average (slowest %lld ms)\n", cycleMs.size(),
                cycleMs.empty() ? 0 : std::accumulate(cycleMs.begin(), cycleMs.end(), 0LL) /
                                          static_cast<long long>(cycleMs.size()),
                cycleMs.empty() ? 0 : *std::max_element(cycleMs.begin(), cycleMs.end()));
    std::printf("[ info ] service host handles per cycle: %s\n", counts.c_str());
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(handleCounts.size(), cycles);

    const std::size_t compared = std::min<std::size_t>(kComparedCycles, handleCounts.size() / 2);
    if (compared == 0) GTEST_SKIP() << "one cycle leaves nothing to compare";
    const DWORD early = MaxOf(handleCounts.begin(), handleCounts.begin() + compared);
    const DWORD late = MaxOf(handleCounts.end() - compared, handleCounts.end());
    std::printf("[ info ] most handles in the first %zu cycles: %lu, in the last %zu: %lu\n", compared,
                static_cast<unsigned long>(early), compared, static_cast<unsigned long>(late));
    EXPECT_LE(late, early + kHandleNoise) << "the service host holds more handles after " << cycles << " cycles";
}

}  // namespace
