// Interrogation through the real service manager over a whole run: while RUNNING,
// while a slow stand-in keeps the stop pending, and after STOPPED.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "reliability_fixture.h"
#include "support/platform.h"
#include "support/standin.h"
#include "support/wait.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kInterrogationsWhileRunning = 300;
// The stand-in takes this long from the close request to its exit: several seconds of
// STOP_PENDING to interrogate. Counted from the request, not from its start, so that
// however long the interrogations while RUNNING take on a loaded machine, the stand-in
// is still there when the stop comes.
constexpr unsigned kCloseTakesMs = 5000;
constexpr milliseconds kPendingPoll{100};
constexpr DWORD kHandleNoise = 3;  // as in the cycle test: the trace's key, Wine's threads
// START_PENDING takes check point 1; the stop's STOP_PENDING the next one.
constexpr DWORD kStopCheckPoint = 2;

std::string Expected(DWORD state, DWORD checkPoint, DWORD error) {
    return e2e::Describe(e2e::ControlAnswer{error, state, checkPoint, 0});
}

e2e::ControlAnswer InterrogateOnce() {
    return e2e::Answer(e2e::ControlServiceByName(e2e::kServiceName, SERVICE_CONTROL_INTERROGATE));
}

using InterrogationE2E = e2e::ReliabilityTest;

TEST_F(InterrogationE2E, RunningAnswersRunningPendingStopCountsOnAndStoppedRefuses) {
    ASSERT_EQ(e2e::PlaceStandin(folder_), 0u);
    standin::Config config;
    config.closeDelayMs = kCloseTakesMs;
    ASSERT_EQ(e2e::WriteStandinConfig(folder_, config), 0u);
    InstallAndStart();
    if (HasFatalFailure()) return;
    const auto started = WhenRunning();
    ASSERT_TRUE(started);
    const e2e::HostProcess& host = started->host;
    const e2e::StandinRun& run = started->run;
    const auto handlesBefore = HandleCount(host);
    ASSERT_TRUE(handlesBefore);

    const auto began = steady_clock::now();
    std::vector<std::string> running;
    for (int i = 0; i < kInterrogationsWhileRunning; ++i) running.push_back(e2e::Describe(InterrogateOnce()));
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - began).count();
    std::printf("[ info ] %d interrogations while RUNNING took %lld ms\n", kInterrogationsWhileRunning,
                static_cast<long long>(took));
    EXPECT_EQ(running, std::vector<std::string>(kInterrogationsWhileRunning, Expected(SERVICE_RUNNING, 0, 0)));
    const auto handlesAfter = HandleCount(host);
    ASSERT_TRUE(handlesAfter);
    std::printf("[ info ] service host handles before the interrogations %lu, after %lu\n",
                static_cast<unsigned long>(*handlesBefore), static_cast<unsigned long>(*handlesAfter));
    EXPECT_LE(*handlesAfter, *handlesBefore + kHandleNoise) << "a handle left behind per control";

    const auto stop = e2e::ControlServiceByName(e2e::kServiceName, SERVICE_CONTROL_STOP);
    ASSERT_EQ(e2e::Describe(e2e::Answer(stop)), Expected(SERVICE_STOP_PENDING, kStopCheckPoint, 0));

    // Interrogated until the stand-in's slow close lets the service stop.
    std::vector<std::string> pending;
    e2e::ControlAnswer last;
    const bool stopped = e2e::WaitUntil(
        [&] {
            last = InterrogateOnce();
            if (last.state != SERVICE_STOP_PENDING) return true;
            pending.push_back(e2e::Describe(last));
            return false;
        },
        e2e::kExitBound, kPendingPoll);
    ASSERT_TRUE(stopped) << "still STOP_PENDING; last answer: " << e2e::Describe(last);
    EXPECT_EQ(last.state, static_cast<DWORD>(SERVICE_STOPPED)) << e2e::Describe(last);
    std::printf("[ info ] %zu interrogations while STOP_PENDING\n", pending.size());
    ASSERT_GE(pending.size(), 2u) << "the stop was not pending long enough to compare answers";
    std::vector<std::string> expectedPending;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // Wine's manager refuses every control while a stop is pending (1061,
        // ERROR_SERVICE_CANNOT_ACCEPT_CTRL) and answers with the status it holds, so the
        // handler's re-reports with a fresh check point cannot be seen there. Windows
        // passes the interrogation on and each answer carries the next check point.
        if (e2e::RunningUnderWine())
            expectedPending.push_back(Expected(SERVICE_STOP_PENDING, kStopCheckPoint, ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
        else
            expectedPending.push_back(Expected(SERVICE_STOP_PENDING, kStopCheckPoint + 1 + static_cast<DWORD>(i), 0));
    }
    EXPECT_EQ(pending, expectedPending);

    // STOPPED: the manager refuses controls (ERROR_SERVICE_NOT_ACTIVE, Wine as Windows).
    for (DWORD control : {SERVICE_CONTROL_INTERROGATE, SERVICE_CONTROL_STOP, SERVICE_CONTROL_INTERROGATE}) {
        SCOPED_TRACE("control " + std::to_string(control));
        EXPECT_EQ(e2e::ControlServiceByName(e2e::kServiceName, control).error,
                  static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    }
    ASSERT_TRUE(HostEnds(host));
    const auto final = e2e::QueryServiceByName(e2e::kServiceName);
    ASSERT_TRUE(final);
    EXPECT_EQ(final->dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(final->dwWin32ExitCode, 0u);
    EXPECT_EQ(final->dwCheckPoint, 0u);

    const auto ended = e2e::FindRun(folder_, run.pid);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->messages, std::vector<std::string>{standin::kCloseMessageHex}) << "the one close request, answered slowly";
    EXPECT_EQ(ended->closedBy, std::optional<std::string>("mailslot"));
    EXPECT_EQ(ended->exitCode, std::optional<unsigned>(0));
    EXPECT_EQ(Progress(), std::optional<DWORD>(1));
}

}  // namespace
