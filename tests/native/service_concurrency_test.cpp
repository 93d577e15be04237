// The supervisor and the control handler report from two threads at once.
#include <gtest/gtest.h>

#include "service_fixture.h"

namespace {

TEST_F(ServiceTest, MainTracesItsLastCodeOnlyAfterServiceMainHasReturned) {
    // The service thread loses the processor right after STOPPED; the dispatcher has returned by then.
    world().dispatcher.stoppedReportDelay = 2000;
    MainApp().exitAfterMs = 1500;
    RunHost();

    EXPECT_EQ(ProgressText(), "0 100 101 102 103 104 106 107 108 109 112 113 114 117 118 1");
    EXPECT_LT(world().dispatcher.dispatcherReturnedAt, world().dispatcher.serviceMainReturnedAt);
}

TEST_F(ServiceTest, MainWaitsForServiceMainOnlyForABoundedTime) {
    world().dispatcher.stoppedReportDelay = 60000;
    MainApp().exitAfterMs = 1500;
    RunHost();

    EXPECT_EQ(ProgressText(), "0 100 101 102 103 104 106 107 108 109 112 113 1 114 117 118");
}

// The platform's dispatcher holds a lock of its own around the handler, and
// SetServiceStatus(STOPPED) takes it too. Here the dispatcher has taken it for a control
// at 1400 when the child's exit at 1500 has ServiceMain report STOPPED; the handler runs
// at 1600, while that report is under way, and must not wait for it.
TEST_F(ServiceTest, ControlMeetingTheStoppedReportDoesNotDeadlock) {
    for (const os::Dword control : {os::kServiceControlInterrogate, os::kServiceControlStop}) {
        SCOPED_TRACE("control " + std::to_string(control));
        ResetWorld();
        auto& d = world().dispatcher;
        d.handlerEntryDelay = 200;
        d.ScheduleControl(1400, control);
        MainApp().exitAfterMs = 1500;
        RunHost();

        EXPECT_EQ(ProgressText(), "0 100 101 102 103 104 106 107 108 109 112 113 114 117 118 1");
        ASSERT_EQ(d.deliveries.size(), 1u);
        EXPECT_TRUE(d.deliveries[0].delivered);
        std::vector<os::Dword> states;
        for (const auto& report : Reports()) states.push_back(report.status.currentState);
        EXPECT_EQ(states, (std::vector<os::Dword>{os::kServiceStartPending, os::kServiceRunning,
                                                  os::kServiceStopped}))
            << "nothing from the handler once STOPPED is on its way";
        for (const auto& call : world().named.Calls())
            EXPECT_NE(call.op, sim::NamedObjectCall::Op::CreateFile) << "no close request";
        EXPECT_EQ(world().handles.OpenCount(), 0u);
    }
}

// Many interrogates land at the very instants the supervisor reports or reads the state
// (RUNNING at 1000, time-outs at 2000 and 4000, STOPPED at 6000), so both threads run at once.
TEST_F(ServiceTest, ReportsFromBothThreadsStayWholeOrderedAndEndAtStopped) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ResetWorld();
        auto& d = world().dispatcher;
        d.ScheduleControl(3500, os::kServiceControlStop);
        for (sim::Millis at : {500, 1000, 2000, 3500, 4000, 6000})
            for (int i = 0; i < 20; ++i) d.ScheduleControl(at, os::kServiceControlInterrogate);
        MainApp().closeDelayMs = 2500;
        RunHost();

        std::vector<os::Dword> states, pendingCheckPoints;
        int stopped = 0;
        for (const auto& r : Reports()) {
            EXPECT_TRUE(r.succeeded);
            EXPECT_EQ(r.status.serviceType, 0x30u);
            if (states.empty() || states.back() != r.status.currentState) states.push_back(r.status.currentState);
            const os::Dword state = r.status.currentState;
            if (state == os::kServiceStartPending || state == os::kServiceStopPending)
                pendingCheckPoints.push_back(r.status.checkPoint);
            else
                EXPECT_EQ(r.status.checkPoint, 0u);
            if (state == os::kServiceStopped) ++stopped;
        }
        EXPECT_EQ(states, (std::vector<os::Dword>{os::kServiceStartPending, os::kServiceRunning,
                                                  os::kServiceStopPending, os::kServiceStopped}));
        EXPECT_EQ(stopped, 1);
        EXPECT_EQ(LastStatus().currentState, os::kServiceStopped) << "nothing reported after STOPPED";
        for (std::size_t i = 0; i < pendingCheckPoints.size(); ++i)
            EXPECT_EQ(pendingCheckPoints[i], i + 1) << "each check point once, in order";
        EXPECT_GE(pendingCheckPoints.size(), 1u + 20u + 1u + 20u) << "START_PENDING, interrogates, the stop";
        sim::JoinServiceThread();
        EXPECT_EQ(world().handles.OpenCount(), 0u);
    }
}

}  // namespace
