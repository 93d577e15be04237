// Whole service runs: what "serviceProgress" records from process entry to exit.
#include <gtest/gtest.h>

#include <optional>

#include "service_fixture.h"

namespace {

constexpr os::Dword kStop = os::kServiceControlStop;

struct RunCase {
    const char* name;
    void (*arrange)(sim::World&, main_app::Behaviour& app);
    const char* progress;                  // runs of one code as "110x3"
    std::optional<os::Dword> stoppedWith;  // Win32 exit code of the one STOPPED report; nullopt: none
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class ServiceRun : public ServiceTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ServiceRun, LeavesTheWholeProgressSequence) {
    const RunCase& c = GetParam();
    c.arrange(world(), MainApp());

    EXPECT_EQ(RunHost(), 0);

    EXPECT_EQ(ProgressText(), c.progress);
    int stoppedReports = 0;
    for (const auto& report : Reports())
        if (report.status.currentState == os::kServiceStopped) ++stoppedReports;
    if (c.stoppedWith) {
        EXPECT_EQ(stoppedReports, 1);
        EXPECT_EQ(LastStatus().currentState, os::kServiceStopped) << "STOPPED is the last report";
        EXPECT_EQ(LastStatus().win32ExitCode, *c.stoppedWith);
    } else {
        EXPECT_EQ(stoppedReports, 0);
    }
    // One launch per service start, also when the child has crashed or been killed.
    EXPECT_EQ(world().processes.createCalls, c.stoppedWith ? 1 : 0) << "the main application is never started again";
}

// Launch at 0 ms, RUNNING at 1000 ms, then one-second time-outs at 2000, 3000, ...
// Controls and exits fall between time-outs so the order of events is fixed.
INSTANTIATE_TEST_SUITE_P(
    Table, ServiceRun,
    ::testing::Values(
        RunCase{"normal_run_and_stop",
                [](sim::World& w, main_app::Behaviour& app) {
                    w.dispatcher.ScheduleControl(10500, kStop);
                    app.closeDelayMs = 1200;
                },
                "0 100 101 102 103 104 106 107 108 109 110x10 111 112 113 114 117 118 1", 0},
        RunCase{"shutdown_is_handled_like_a_stop",
                [](sim::World& w, main_app::Behaviour& app) {
                    w.dispatcher.ScheduleControl(10500, os::kServiceControlShutdown);
                    app.closeDelayMs = 1200;
                },
                "0 100 101 102 103 104 106 107 108 109 110x10 111 112 113 114 117 118 1", 0},
        RunCase{"child_exits_five_seconds_after_the_stop",
                [](sim::World& w, main_app::Behaviour& app) {
                    w.dispatcher.ScheduleControl(3500, kStop);
                    app.closeDelayMs = 5000;
                },
                "0 100 101 102 103 104 106 107 108 109 110x3 111x5 112 113 114 117 118 1", 0},
        RunCase{"child_ignoring_the_stop_is_terminated_on_the_33rd_time_out",
                [](sim::World& w, main_app::Behaviour& app) {
                    w.dispatcher.ScheduleControl(3500, kStop);
                    app.ignoreClose = true;
                },
                "0 100 101 102 103 104 106 107 108 109 110x3 111x33 112 113 114 117 118 1", 0},
        RunCase{"failed_termination_is_waited_out",
                [](sim::World& w, main_app::Behaviour& app) {
                    w.dispatcher.ScheduleControl(3500, kStop);
                    app.ignoreClose = true;
                    w.processes.nextChild.terminable = false;
                    app.exitAfterMs = 50500;
                },
                "0 100 101 102 103 104 106 107 108 109 110x3 111x47 112 113 114 117 118 1", 0},
        RunCase{"failed_wait_is_taken_for_the_child_gone",
                [](sim::World& w, main_app::Behaviour& app) {
                    w.processes.nextChild.oneWaitFailsAfter = 3500;  // the wait begun at 4000
                    app.exitAfterMs = 6500;
                },
                "0 100 101 102 103 104 106 107 108 109 110x3 112 113 114 117 118 1", 0},
        RunCase{"child_exits_by_itself_while_running",
                [](sim::World&, main_app::Behaviour& app) {
                    app.exitAfterMs = 4500;
                    app.exitCode = 7;
                },
                "0 100 101 102 103 104 106 107 108 109 110x3 112 113 114 117 118 1", 0},
        RunCase{"child_crashes_while_running",
                [](sim::World& w, main_app::Behaviour&) {
                    w.processes.nextChild.exitAfter = 4500;  // a crash: not its own exit
                    w.processes.nextChild.exitCode = 0xC0000005;  // access violation
                },
                "0 100 101 102 103 104 106 107 108 109 110x3 112 113 114 117 118 1", 0},
        RunCase{"child_terminated_by_another_party_while_running",
                [](sim::World& w, main_app::Behaviour&) { w.processes.nextChild.terminatedAfter = 4500; },
                "0 100 101 102 103 104 106 107 108 109 110x3 112 113 114 117 118 1", 0},
        RunCase{"child_terminated_by_another_party_while_stopping",
                [](sim::World& w, main_app::Behaviour& app) {
                    w.dispatcher.ScheduleControl(3500, kStop);
                    app.ignoreClose = true;
                    w.processes.nextChild.terminatedAfter = 10500;
                },
                "0 100 101 102 103 104 106 107 108 109 110x3 111x7 112 113 114 117 118 1", 0},
        RunCase{"child_exiting_at_once_still_sees_running_first",
                [](sim::World& w, main_app::Behaviour&) {
                    w.processes.nextChild.exitAfter = 0;  // gone the moment it starts
                },
                "0 100 101 102 103 104 106 107 108 109 112 113 114 117 118 1", 0},
        RunCase{"current_folder_stands_in_for_a_failed_module_path",
                [](sim::World& w, main_app::Behaviour& app) {
                    w.processes.modulePath.reset();
                    app.exitAfterMs = 2500;
                },
                "0 100 101 102 103 105 106 107 108 109 110 112 113 114 117 118 1", 0},
        RunCase{"launch_fails",
                [](sim::World& w, main_app::Behaviour&) { w.processes.launchError = os::kErrorFileNotFound; },
                "0 100 101 102 103 104 106 107 115 116 118 1", 2},
        RunCase{"neither_module_path_nor_current_folder",
                [](sim::World& w, main_app::Behaviour&) {
                    w.processes.modulePath.reset();
                    w.processes.currentDirectory.reset();
                },
                "0 100 101 102 103 106 107 115 116 118 1", 2},
        RunCase{"handler_registration_fails",
                [](sim::World& w, main_app::Behaviour&) { w.dispatcher.failRegistration = true; },
                "0 100 1", std::nullopt},
        RunCase{"first_report_fails",
                [](sim::World& w, main_app::Behaviour&) { w.dispatcher.failFirstReport = true; },
                "0 100 101 1", std::nullopt},
        RunCase{"started_from_a_console",
                [](sim::World& w, main_app::Behaviour&) { w.dispatcher.startedFromConsole = true; },
                "0 2", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceTest, ChildIgnoringTheStopIsTerminatedOnceBetween32And33SecondsLater) {
    world().dispatcher.ScheduleControl(3500, kStop);
    MainApp().ignoreClose = true;
    RunHost();

    const auto child = world().processes.Last();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->terminateCalls, 1);
    EXPECT_EQ(child->exitCode, 1u);
    EXPECT_GT(child->exitedAt, 3500u + 32000u);
    EXPECT_LT(child->exitedAt, 3500u + 33000u);
    EXPECT_EQ(Reports().back().at, child->exitedAt) << "STOPPED once the child is gone";
}

TEST_F(ServiceTest, FailedTerminationIsNeverTriedAgain) {
    world().dispatcher.ScheduleControl(3500, kStop);
    MainApp().ignoreClose = true;
    MainApp().exitAfterMs = 50500;
    world().processes.nextChild.terminable = false;
    RunHost();

    const auto started = world().processes.Last();
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->terminateCalls, 1);
    EXPECT_EQ(started->exitedAt, 50500u);
    EXPECT_EQ(Reports().back().at, 50500u);
}

TEST_F(ServiceTest, RunsOnUnchangedWhenTheProductKeyIsOutOfReach) {
    world().registry.DenyAccess(ids::kProductKey);
    world().dispatcher.ScheduleControl(3500, kStop);
    MainApp().closeDelayMs = 1200;
    RunHost();

    std::vector<os::Dword> states;
    for (const auto& report : Reports()) states.push_back(report.status.currentState);
    EXPECT_EQ(states, (std::vector<os::Dword>{os::kServiceStartPending, os::kServiceRunning,
                                              os::kServiceStopPending, os::kServiceStopped}));
    EXPECT_TRUE(Progress().empty());
    EXPECT_FALSE(world().registry.KeyExists(ids::kProductKey));
}

}  // namespace
