// The virtual clock must stay deterministic when real threads take part.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/os.h"
#include "sim_fixture.h"

namespace {

TEST_F(SimTest, SleepAndWaitsAdvanceSimulatedTimeOnly) {
    os::Sleep(40 * 1000);
    EXPECT_EQ(sim::Now(), 40000u);
    os::Handle event = os::CreateEventW(os::kFalse, os::kFalse);
    EXPECT_EQ(os::WaitForSingleObject(event, 1000), os::kWaitTimeout);
    EXPECT_EQ(sim::Now(), 41000u);
    os::CloseHandle(event);
}

// A second thread that sets an event at 2.5 s wakes a waiter whose one-second
// slices would otherwise run on: the waiter sees exactly two time-outs first.
TEST_F(SimTest, ThreadsInterleaveByTheirSimulatedDeadlines) {
    os::Handle event = os::CreateEventW(os::kTrue, os::kFalse);
    {
        auto lock = sim::Lock();
        world().clock.AddParticipant();
    }
    std::thread setter([event] {
        os::Sleep(2500);
        os::SetEvent(event);
        auto lock = sim::Lock();
        sim::world().clock.RemoveParticipant();
    });
    std::vector<sim::Millis> timeouts;
    while (os::WaitForSingleObject(event, 1000) == os::kWaitTimeout) timeouts.push_back(sim::Now());
    const sim::Millis woken = sim::Now();
    setter.join();
    EXPECT_EQ(timeouts, (std::vector<sim::Millis>{1000, 2000}));
    EXPECT_EQ(woken, 2500u);
    os::CloseHandle(event);
}

}  // namespace
