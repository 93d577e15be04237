// Every platform call of a service run made to fail in turn, with each error it really
// gives: every run must still end as the service host's invariants say.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "fault_sweep.h"
#include "service_invariants.h"
#include "support/sim_main_application.h"

namespace {

struct Scenario {
    const char* name;
    void (*arrange)(sim::World&);
};
void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

// The children of the run play the main application; one for each fresh machine.
std::optional<support::SimMainApplication> g_mainApp;

// The host installed beside the main application; returns what every child it starts does.
main_app::Behaviour& ServiceInstalled(sim::World& w) {
    w.processes.modulePath = u"C:\\Program Files\\Tarn Vosk\\TarnVoskService.exe";
    w.processes.currentDirectory = u"C:\\Windows\\System32";
    g_mainApp.emplace();
    return g_mainApp->Behaviour();
}

const Scenario kScenarios[] = {
    {"normal_start_and_stop",
     [](sim::World& w) {
         ServiceInstalled(w).closeDelayMs = 1200;
         w.dispatcher.ScheduleControl(5500, os::kServiceControlInterrogate);
         w.dispatcher.ScheduleControl(10500, os::kServiceControlStop);
     }},
    // Terminated on the 33rd time-out; where the termination fails, it ends by itself a minute in.
    {"child_ignores_the_close_request",
     [](sim::World& w) {
         auto& mainApp = ServiceInstalled(w);
         mainApp.ignoreClose = true;
         mainApp.exitAfterMs = 60500;
         w.dispatcher.ScheduleControl(3500, os::kServiceControlStop);
     }},
    {"launch_failure",
     [](sim::World& w) {
         ServiceInstalled(w);
         w.processes.launchError = os::kErrorFileNotFound;
     }},
};

class ServiceSweep : public ::testing::TestWithParam<Scenario> {
protected:
    void TearDown() override {
        sim::Reset();
        g_mainApp.reset();
    }
};

void Report(const char* name, const sweep::Result& result, double seconds) {
    std::printf("[ sweep    ] %s: %zu runs, %llu calls without faults, %.2f s\n", name, result.runs,
                static_cast<unsigned long long>(result.faultFreeCalls), seconds);
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < result.broken.size() && i < kShown; ++i) ADD_FAILURE() << result.broken[i];
    if (result.broken.size() > kShown) ADD_FAILURE() << "... and " << result.broken.size() - kShown << " more";
}

TEST_P(ServiceSweep, EveryRunKeepsTheInvariants) {
    const auto started = std::chrono::steady_clock::now();
    const sweep::Result result = sweep::SweepEveryCall(GetParam().arrange, &service_invariants::RunHostAndCheck);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    Report(GetParam().name, result, took.count());
    EXPECT_GT(result.faultFreeCalls, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ServiceSweep, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the sweep found breaking an invariant, each with the call and error that showed it.
// The STOPPED report is held up half a second, as when the service thread loses the
// processor right after it, so main's last trace write would land first unless it waits.
struct FoundCase {
    const char* name;
    const Scenario& scenario;
    sim::Call call;
    std::uint64_t occurrence;
    os::Dword error;
};
void PrintTo(const FoundCase& c, std::ostream* out) { *out << c.name; }

const FoundCase kFound[] = {
    // main wrote 1 before ServiceMain's 114, 117 and 118: the trace ended at 118.
    {"return_event_not_created", kScenarios[0], sim::Call::CreateEventW, 1, 1450},
    {"wait_for_the_return_failed", kScenarios[2], sim::Call::WaitForSingleObject, 1, os::kErrorInvalidHandle},
};

class FoundBySweep : public ::testing::TestWithParam<FoundCase> {
protected:
    void TearDown() override {
        sim::Reset();
        g_mainApp.reset();
    }
};

TEST_P(FoundBySweep, KeepsTheInvariants) {
    const FoundCase& c = GetParam();
    const auto arrange = [&c](sim::World& w) {
        c.scenario.arrange(w);
        w.dispatcher.stoppedReportDelay = 500;
    };
    const sweep::Result result =
        sweep::RunWithFault(arrange, &service_invariants::RunHostAndCheck, c.call, c.occurrence, c.error);
    EXPECT_EQ(result.broken, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, FoundBySweep, ::testing::ValuesIn(kFound),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
