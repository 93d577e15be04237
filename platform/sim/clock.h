// A virtual clock for a discrete-event simulation shared by several real threads.
//
// Time only moves when every participating thread is blocked in WaitUntil and no
// blocked thread's condition already holds: then the clock jumps to the earliest
// deadline or scheduled action. So a 33-second escalation runs in microseconds and
// the order of events at distinct times is deterministic.
//
// Every member is called with the world lock held (see world.h).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace sim {

using Millis = std::uint64_t;
inline constexpr Millis kNever = ~Millis{0};

class Clock {
public:
    using Lock = std::unique_lock<std::mutex>;

    Millis Now() const { return now_; }

    // Blocks the calling participant until pred() holds or the deadline passes;
    // returns pred()'s last value. kNever waits for pred() alone.
    bool WaitUntil(Lock& lock, Millis deadline, std::function<bool()> pred);

    // Runs action (under the world lock) when the clock reaches at.
    void Schedule(Millis at, std::function<void()> action);

    // A thread joins before it first runs and leaves as its last step.
    void AddParticipant() { ++running_; }
    void RemoveParticipant();

    // Something a waiter may be waiting for has changed.
    void Notify() { WakeAll(); }

    // Test-only, no Windows counterpart: a run whose clock would pass limit never ends;
    // it is stopped there as a failure, like a stall. The note is printed with either,
    // to tell which run it was.
    void SetLimit(Millis limit) { limit_ = limit; }
    void SetNote(std::string note) { note_ = std::move(note); }

    void Reset();

    // Inspection: threads blocked in WaitUntil, and actions not yet run.
    std::size_t WaiterCount() const { return waiters_.size(); }
    std::size_t ScheduledCount() const { return scheduled_.size(); }

private:
    // Each waiter sleeps on its own condition: a step of the clock wakes only the
    // threads it lets go on, so a long run is not one futile wake-up per step.
    struct Waiter {
        Millis deadline;
        std::function<bool()> pred;
        std::condition_variable wake;
        bool CanProceed(Millis now) const { return now >= deadline || pred(); }
    };
    // Wakes every waiter that can go on; false when none can.
    bool WakeThoseThatCanProceed();
    void WakeAll();
    void Advance();

    [[noreturn]] void Fail(const char* what) const;

    Millis now_ = 0;
    Millis limit_ = kNever;
    std::string note_;
    int running_ = 1;  // the test's own thread
    std::list<Waiter> waiters_;  // a list: a waiter's node never moves while it sleeps on it
    std::list<Waiter> spare_;    // nodes of ended waits, for the next ones
    std::multimap<Millis, std::function<void()>> scheduled_;
};

}  // namespace sim
