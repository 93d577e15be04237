// One service run under a flood of interrogate controls: the handler's reports and the
// supervisor's must stay whole and ordered, and the run must end as it would without them.
#include <gtest/gtest.h>

#include "service_fixture.h"

namespace {

constexpr int kInterrogates = 5000;
constexpr int kBurst = 100;                 // at each instant the supervisor reports or reads the state
constexpr sim::Millis kRunningAt = 1000;    // RUNNING, after the launch pause
constexpr sim::Millis kStopAt = 10500;
constexpr sim::Millis kChildGoneAt = 12700;  // the child takes 2.2 s to honour the close request

// Bursts at RUNNING, at every one-second time-out, with the stop and at STOPPED; the rest
// one every 3 ms over RUNNING and STOP_PENDING.
std::vector<sim::Millis> InterrogateTimes() {
    std::vector<sim::Millis> instants = {kRunningAt, kStopAt, kChildGoneAt};
    for (sim::Millis timeout = 2000; timeout < kChildGoneAt; timeout += 1000) instants.push_back(timeout);
    std::vector<sim::Millis> times;
    for (const sim::Millis at : instants) times.insert(times.end(), kBurst, at);
    for (sim::Millis at = kRunningAt + 1; times.size() < kInterrogates; at += 3) times.push_back(at);
    return times;
}

TEST_F(ServiceTest, ThousandsOfInterrogatesLeaveEveryReportWholeAndTheRunUnchanged) {
    auto& d = world().dispatcher;
    d.ScheduleControl(kStopAt, os::kServiceControlStop);  // first among the controls at its instant
    const auto times = InterrogateTimes();
    ASSERT_EQ(times.size(), std::size_t{kInterrogates});
    for (const sim::Millis at : times) d.ScheduleControl(at, os::kServiceControlInterrogate);
    MainApp().closeDelayMs = kChildGoneAt - kStopAt;

    EXPECT_EQ(RunHost(), 0);

    EXPECT_EQ(ProgressText(), "0 100 101 102 103 104 106 107 108 109 110x10 111x2 112 113 114 117 118 1")
        << "the supervisor's own steps are untouched";
    ASSERT_FALSE(Reports().empty());
    EXPECT_EQ(LastStatus().currentState, os::kServiceStopped) << "nothing reported after STOPPED";
    EXPECT_EQ(LastStatus().win32ExitCode, 0u);
    EXPECT_EQ(Reports().back().at, kChildGoneAt);

    std::vector<os::Dword> states, pendingCheckPoints;
    int stopped = 0, malformed = 0;
    std::size_t fromHandlerBeforeStopped = 0;
    for (const auto& r : Reports()) {
        const os::ServiceStatus& s = r.status;
        const bool pending = s.currentState == os::kServiceStartPending || s.currentState == os::kServiceStopPending;
        const os::Dword accepted = s.currentState == os::kServiceStartPending ? 0u : 5u;
        if (!r.succeeded || s.serviceType != 0x30u || s.controlsAccepted != accepted || s.win32ExitCode != 0 ||
            s.serviceSpecificExitCode != 0 || s.waitHint != 0 || (!pending && s.checkPoint != 0))
            ++malformed;
        if (pending) pendingCheckPoints.push_back(s.checkPoint);
        if (states.empty() || states.back() != s.currentState) states.push_back(s.currentState);
        if (s.currentState == os::kServiceStopped) ++stopped;
        if (!r.fromServiceThread && r.at < kChildGoneAt) ++fromHandlerBeforeStopped;
    }
    EXPECT_EQ(malformed, 0) << "fields filled by the rule, check point 0 for RUNNING and STOPPED";
    EXPECT_EQ(states, (std::vector<os::Dword>{os::kServiceStartPending, os::kServiceRunning,
                                              os::kServiceStopPending, os::kServiceStopped}));
    EXPECT_EQ(stopped, 1);

    // Each check point handed out once, in the order of the reports, none skipped.
    std::size_t firstOutOfOrder = pendingCheckPoints.size();
    for (std::size_t i = 0; i < pendingCheckPoints.size() && firstOutOfOrder == pendingCheckPoints.size(); ++i)
        if (pendingCheckPoints[i] != i + 1) firstOutOfOrder = i;
    EXPECT_EQ(firstOutOfOrder, pendingCheckPoints.size())
        << "check point " << (firstOutOfOrder < pendingCheckPoints.size() ? pendingCheckPoints[firstOutOfOrder] : 0)
        << " at pending report " << firstOutOfOrder + 1;

    // Every control before STOPPED reached the handler and was answered exactly once.
    std::size_t controlsBeforeStopped = 1;  // the stop
    for (const sim::Millis at : times)
        if (at < kChildGoneAt) ++controlsBeforeStopped;
    std::size_t deliveredBeforeStopped = 0;
    for (const auto& delivery : d.deliveries)
        if (delivery.delivered && delivery.control.at < kChildGoneAt) ++deliveredBeforeStopped;
    EXPECT_EQ(deliveredBeforeStopped, controlsBeforeStopped);
    EXPECT_EQ(fromHandlerBeforeStopped, controlsBeforeStopped);
    ASSERT_NE(world().processes.Last(), nullptr);
    EXPECT_EQ(world().processes.createCalls, 1);
    EXPECT_EQ(world().processes.Last()->terminateCalls, 0);
}

}  // namespace
