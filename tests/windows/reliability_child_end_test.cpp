// The main application ending under a RUNNING service without being asked to:
// the service stops cleanly and does not start it again.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/owned_handle.h"
#include "reliability_fixture.h"
#include "support/standin.h"
#include "support/wait.h"

namespace {

// Long enough after the start for RUNNING (reported a second after the launch) to be seen first.
constexpr unsigned kCrashAfterMs = 5000;
constexpr unsigned kAccessViolation = 0xC0000005;
constexpr UINT kKilledExitCode = 99;

struct ChildEnd {
    const char* name;
    standin::Config config;
    bool killedFromOutside;  // the test terminates it once it is ready
    // What its log tells of its end: nothing for a terminated stand-in.
    std::optional<std::string> closedBy;
    std::optional<unsigned> exitCode;
};

standin::Config CrashingConfig() {
    standin::Config config;
    config.exitAfterMs = kCrashAfterMs;
    config.exitCode = kAccessViolation;
    return config;
}

const ChildEnd kChildEnds[] = {
    {"CrashesWithAnAccessViolation", CrashingConfig(), false, "timer", kAccessViolation},
    {"IsTerminatedFromOutside", standin::Config{}, true, std::nullopt, std::nullopt},
};

class ChildEndE2E : public e2e::ReliabilityTest, public ::testing::WithParamInterface<ChildEnd> {};

TEST_P(ChildEndE2E, ServiceStopsWithExitCode0AndDoesNotStartItAgain) {
    const ChildEnd& end = GetParam();
    ASSERT_EQ(e2e::PlaceStandin(folder_), 0u);
    ASSERT_EQ(e2e::WriteStandinConfig(folder_, end.config), 0u);
    InstallAndStart();
    if (HasFatalFailure()) return;
    const auto started = WhenRunning();
    ASSERT_TRUE(started);
    const e2e::HostProcess& host = started->host;
    const e2e::StandinRun& run = started->run;

    if (end.killedFromOutside) {
        common::OwnedHandle child(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, run.pid));
        ASSERT_TRUE(child) << "error " << ::GetLastError();
        ASSERT_TRUE(::TerminateProcess(child.get(), kKilledExitCode)) << "error " << ::GetLastError();
        ASSERT_EQ(::WaitForSingleObject(child.get(), static_cast<DWORD>(e2e::kExitBound.count())), WAIT_OBJECT_0);
    }

    ASSERT_TRUE(e2e::WaitForServiceState(e2e::kServiceName, SERVICE_STOPPED, e2e::kExitBound));
    EXPECT_EQ(Win32ExitCode(), 0u);
    ASSERT_TRUE(HostEnds(host)) << "the service host outlived its STOPPED report";
    EXPECT_EQ(Progress(), std::optional<DWORD>(1));

    const auto runs = e2e::ReadStandinLog(folder_);
    ASSERT_EQ(runs.size(), 1u) << "started again after its end";
    EXPECT_EQ(runs.front().messages, std::vector<std::string>{}) << "nobody asked it to close";
    EXPECT_EQ(runs.front().closedBy, end.closedBy);
    EXPECT_EQ(runs.front().exitCode, end.exitCode);
    EXPECT_EQ(RunningStandins(), std::vector<DWORD>{});
}

INSTANTIATE_TEST_SUITE_P(UnderARunningService, ChildEndE2E, ::testing::ValuesIn(kChildEnds),
                         [](const ::testing::TestParamInfo<ChildEnd>& info) { return info.param.name; });

}  // namespace
