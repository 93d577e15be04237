// Every platform call of whole updates made to fail in turn, with each error it really
// gives: every run must still end as the updater's invariants say.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "Updater/stop_application.h"
#include "fault_sweep.h"
#include "updater_invariants.h"

namespace {

using update_scenario::Scenario;

const Scenario kScenarios[] = {
    {.name = "service_installation", .serviceRuns = true},
    {.name = "desktop_installation"},
    {.name = "partial_copy", .lockedFile = true},
    {.name = "unattended", .serviceRuns = true, .unattended = true},
    {.name = "elevated_with_a_shell", .serviceRuns = true, .elevated = true},
    {.name = "elevated_without_a_shell", .elevated = true, .withoutShell = true},
    {.name = "local_system_on_a_users_desktop", .serviceRuns = true, .localSystem = true},
};

// The updater's process, then its invariants against the drive as it found it.
std::vector<std::string> UpdateAndCheck(const Scenario& scenario) {
    sim::World& w = sim::world();
    updater_invariants::Facts facts{update_scenario::ReadDrive(w), scenario.unattended};
    facts.exitCode = update_scenario::RunUpdaterProcess();
    auto broken = updater_invariants::Check(w, facts);
    updater::ReleaseServiceHandles();  // what the process's end does with a pair still held
    return broken;
}

class UpdaterSweep : public ::testing::TestWithParam<Scenario> {
protected:
    void TearDown() override { sim::Reset(); }
};

void Report(const char* name, const sweep::Result& result, double seconds) {
    std::printf("[ sweep    ] %s: %zu runs, %llu calls without faults, %.2f s\n", name, result.runs,
                static_cast<unsigned long long>(result.faultFreeCalls), seconds);
    constexpr std::size_t kShown = 30;
    for (std::size_t i = 0; i < result.broken.size() && i < kShown; ++i) ADD_FAILURE() << result.broken[i];
    if (result.broken.size() > kShown) ADD_FAILURE() << "... and " << result.broken.size() - kShown << " more";
}

TEST_P(UpdaterSweep, EveryRunKeepsTheInvariants) {
    const Scenario& scenario = GetParam();
    const auto started = std::chrono::steady_clock::now();
    const sweep::Result result = sweep::SweepEveryCall(
        [&scenario](sim::World& w) { update_scenario::Arrange(w, scenario); },
        [&scenario] { return UpdateAndCheck(scenario); });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    Report(scenario.name, result, took.count());
    EXPECT_GT(result.faultFreeCalls, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, UpdaterSweep, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the sweep found breaking an invariant, each with the call and error that showed it.
struct FoundCase {
    const char* name;
    const Scenario& scenario;
    sim::Call call;
    std::uint64_t occurrence;
    os::Dword error;
};
void PrintTo(const FoundCase& c, std::ostream* out) { *out << c.name; }

// The occurrences count the log's listing of its own folder, which comes first: one
// FindFirstFileW, and three FindNextFileW ("..", the run's own log, the end).
const FoundCase kFound[] = {
    // A listing refused or broken off was taken for an empty folder: "Re-starting
    // application..." over an installation that had not been updated.
    {"package_listing_refused", kScenarios[1], sim::Call::FindFirstFileW, 2, os::kErrorAccessDenied},
    {"package_listing_not_found", kScenarios[1], sim::Call::FindFirstFileW, 2, os::kErrorPathNotFound},
    {"package_listing_broken_off", kScenarios[1], sim::Call::FindNextFileW, 5, os::kErrorAccessDenied},
    {"sub_folder_listing_refused", kScenarios[0], sim::Call::FindFirstFileW, 3, os::kErrorAccessDenied},
    {"listing_broken_off_unattended", kScenarios[3], sim::Call::FindNextFileW, 7, os::kErrorAccessDenied},
};

class FoundBySweep : public ::testing::TestWithParam<FoundCase> {
protected:
    void TearDown() override { sim::Reset(); }
};

TEST_P(FoundBySweep, KeepsTheInvariants) {
    const FoundCase& c = GetParam();
    const sweep::Result result =
        sweep::RunWithFault([&c](sim::World& w) { update_scenario::Arrange(w, c.scenario); },
                            [&c] { return UpdateAndCheck(c.scenario); }, c.call, c.occurrence, c.error);
    EXPECT_EQ(result.broken, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, FoundBySweep, ::testing::ValuesIn(kFound),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
