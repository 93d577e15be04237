// A month of service time in simulated seconds: the service host RUNNING for 30 days,
// interrogated every few seconds, then stopped. Whatever it holds open at the end of a
// day must be what it held at the end of the first, the trace must keep being written,
// and the stop at the end must work and keep its timing as on the first day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "service_fixture.h"

namespace {

constexpr sim::Millis kSecond = 1000;
constexpr sim::Millis kDay = 86400 * kSecond;
constexpr int kDays = 30;
constexpr sim::Millis kRunningAt = 1000;  // after the launch pause
// Between the supervisor's one-second time-outs, so each day holds the same number of them.
constexpr sim::Millis kInterrogateEvery = 5 * kSecond;
constexpr sim::Millis kFirstInterrogate = kRunningAt + kInterrogateEvery + 500;
constexpr sim::Millis kStopAt = kDays * kDay + 250;
// The child ignores the close request: terminated at the 33rd one-second time-out after the stop.
constexpr sim::Millis kTerminatedAt = kDays * kDay + 33 * kSecond;

// What is live at the end of a day, and what the day did.
struct Day {
    // Live at the end of the day: each must equal the first day's.
    std::size_t handles = 0, keyHandles = 0, processHandles = 0, threadHandles = 0;
    std::size_t namedObjects = 0, views = 0, processesStarted = 0, processesRunning = 0;
    std::size_t clockWaiters = 0, clockScheduled = 0;
    // Done during the day.
    std::size_t progressWrites = 0, registryCalls = 0, handlerReports = 0;
    std::string trace;  // the day's "serviceProgress" writes, as ProgressText gives them

    auto Live() const {
        return std::vector<std::size_t>{handles,          keyHandles,       processHandles, threadHandles,
                                        namedObjects,     views,            processesStarted,
                                        processesRunning, clockWaiters,     clockScheduled};
    }
};

const char* const kLiveNames[] = {"handles",           "key handles",   "process handles", "thread handles",
                                  "named objects",     "mapped views",  "processes started",
                                  "processes running", "clock waiters", "clock actions pending"};

class ServiceMonthTest : public ServiceTest {
protected:
    // Runs under the world lock when the clock reaches the end of day `number`, then
    // schedules the next day's end, so that its own action is never among those it counts.
    void EndOfDay(int number) {
        auto& w = world();
        Day day;
        day.handles = w.handles.OpenCount();
        day.keyHandles = w.handles.OpenCount(sim::Kind::Key);
        day.processHandles = w.handles.OpenCount(sim::Kind::Process);
        day.threadHandles = w.handles.OpenCount(sim::Kind::Thread);
        day.namedObjects = w.named.ObjectCount();
        day.views = w.named.OpenViews();
        day.processesStarted = w.processes.started.size();
        day.processesRunning = static_cast<std::size_t>(w.processes.RunningCount());
        day.clockWaiters = w.clock.WaiterCount();
        day.clockScheduled = w.clock.ScheduledCount();

        // The call log is read and emptied a day at a time: a month of it would not fit in memory.
        const std::vector<os::Dword> progress = w.registry.DwordWrites(kProgress);
        day.progressWrites = progress.size();
        day.trace = Compress(progress);
        w.registry.ForgetCalls();
        const std::size_t registryCalls = w.registry.CallCount();
        for (; reportsSeen_ < Reports().size(); ++reportsSeen_)
            if (!Reports()[reportsSeen_].fromServiceThread) ++day.handlerReports;
        day.registryCalls = registryCalls - registryCallsSoFar_;
        registryCallsSoFar_ = registryCalls;
        days_.push_back(std::move(day));

        if (!closeSlot_) closeSlot_ = w.named.FindMailslot(ids::kCloseMailslot);
        if (number < kDays) w.clock.Schedule(sim::Millis(number + 1) * kDay, [this, number] { EndOfDay(number + 1); });
    }

    // Interrogates scheduled within day `number` (1 = the first).
    std::size_t InterrogatesOnDay(int number) const {
        const sim::Millis from = sim::Millis(number - 1) * kDay, to = sim::Millis(number) * kDay;
        std::size_t n = 0;
        for (const sim::Millis at : interrogates_)
            if (at > from && at <= to) ++n;
        return n;
    }

    void PrintFigures() const {
        std::printf("%-24s %10s %10s %10s\n", "per day", "first", "last", "max");
        const auto row = [&](const char* name, auto field) {
            std::size_t most = 0;
            for (const Day& d : days_) most = std::max(most, field(d));
            std::printf("%-24s %10zu %10zu %10zu\n", name, field(days_.front()), field(days_.back()), most);
        };
        for (std::size_t i = 0; i < std::size(kLiveNames); ++i)
            row(kLiveNames[i], [i](const Day& d) { return d.Live()[i]; });
        row("serviceProgress writes", [](const Day& d) { return d.progressWrites; });
        row("registry calls", [](const Day& d) { return d.registryCalls; });
        row("reports from handler", [](const Day& d) { return d.handlerReports; });
    }

    std::vector<sim::Millis> interrogates_;
    std::vector<Day> days_;
    std::shared_ptr<sim::Mailslot> closeSlot_;
    std::size_t registryCallsSoFar_ = 0, reportsSeen_ = 0;
};

TEST_F(ServiceMonthTest, ThirtyDaysRunningHoldNothingMoreAtTheEndOfEachDayAndTheStopStillKeepsItsTiming) {
    auto& w = world();
    for (sim::Millis at = kFirstInterrogate; at < kStopAt; at += kInterrogateEvery) interrogates_.push_back(at);
    // A stopping service is sent no further controls: the manager refuses them with 1061.
    for (const sim::Millis at : interrogates_) w.dispatcher.ScheduleControl(at, os::kServiceControlInterrogate);
    w.dispatcher.ScheduleControl(kStopAt, os::kServiceControlStop);
    MainApp().ignoreClose = true;
    w.clock.Schedule(kDay, [this] { EndOfDay(1); });

    EXPECT_EQ(RunHost(), 0);

    ASSERT_EQ(days_.size(), std::size_t{kDays});
    PrintFigures();
    for (int d = 1; d <= kDays; ++d) {
        const Day& day = days_[d - 1];
        for (std::size_t i = 0; i < std::size(kLiveNames); ++i)
            EXPECT_EQ(day.Live()[i], days_.front().Live()[i]) << kLiveNames[i] << " at the end of day " << d;
        EXPECT_EQ(day.handlerReports, InterrogatesOnDay(d)) << "every interrogate answered once, day " << d;
        // 110 at each one-second time-out: the first at 2 s, the one at the end of a day falls into the next.
        if (d > 1) {
            EXPECT_EQ(day.trace, "110x" + std::to_string(kDay / kSecond)) << "trace written every second, day " << d;
            EXPECT_EQ(day.registryCalls, days_[1].registryCalls) << "day " << d;
        }
    }
    EXPECT_EQ(days_.front().trace, "0 100 101 102 103 104 106 107 108 109 110x" + std::to_string(kDay / kSecond - 2));
    EXPECT_EQ(days_.front().keyHandles, 0u) << "each trace write closes its key";
    EXPECT_EQ(days_.front().processHandles, 1u);
    EXPECT_EQ(days_.front().threadHandles, 1u);
    EXPECT_EQ(days_.front().processesRunning, 1u);

    // After the last day: its closing time-out, then the 33 of the stop (the first writes 110 before its 111).
    EXPECT_EQ(ProgressText(), "110x2 111x33 112 113 114 117 118 1");

    // The stop: close request delivered, child terminated at the 33rd time-out, STOPPED at once.
    ASSERT_NE(closeSlot_, nullptr);
    const std::vector<std::uint8_t> close = sim::BytesWithNul(u"close");
    EXPECT_EQ(closeSlot_->messages, std::vector<std::vector<std::uint8_t>>{close});
    const auto child = w.processes.Last();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(w.processes.createCalls, 1);
    EXPECT_EQ(child->terminateCalls, 1);
    EXPECT_EQ(child->exitCode, 1u);
    EXPECT_EQ(child->exitedAt, kTerminatedAt);
    ASSERT_FALSE(Reports().empty());
    EXPECT_EQ(LastStatus().currentState, os::kServiceStopped);
    EXPECT_EQ(LastStatus().win32ExitCode, 0u);
    EXPECT_EQ(Reports().back().at, kTerminatedAt) << "STOPPED " << (kTerminatedAt - kStopAt) << " ms after the stop";

    // Check points: 1 for START_PENDING, 2 for the one STOP_PENDING; 0 on every other report.
    std::vector<os::Dword> pendingCheckPoints;
    std::size_t nonzeroOutsidePending = 0, stopped = 0;
    for (const auto& r : Reports()) {
        const auto state = r.status.currentState;
        if (state == os::kServiceStartPending || state == os::kServiceStopPending)
            pendingCheckPoints.push_back(r.status.checkPoint);
        else if (r.status.checkPoint != 0)
            ++nonzeroOutsidePending;
        if (state == os::kServiceStopped) ++stopped;
    }
    EXPECT_EQ(pendingCheckPoints, (std::vector<os::Dword>{1, 2}));
    EXPECT_EQ(nonzeroOutsidePending, 0u);
    EXPECT_EQ(stopped, 1u);
    EXPECT_EQ(Reports().size(), interrogates_.size() + 4) << "START_PENDING, RUNNING, STOP_PENDING, STOPPED";
}

}  // namespace
