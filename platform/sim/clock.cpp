#include "platform/sim/clock.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

bool Clock::WaitUntil(Lock& lock, Millis deadline, std::function<bool()> pred) {
    if (pred()) return true;
    if (now_ >= deadline) return false;
    --running_;
    auto self = waiters_.insert(waiters_.end(), Waiter{deadline, pred});
    bool result = false;
    for (;;) {
        if (pred()) {
            result = true;
            break;
        }
        if (now_ >= deadline) break;
        if (running_ == 0 && !SomeWaiterCanProceed())
            Advance();
        else
            cv_.wait(lock);
    }
    waiters_.erase(self);
    ++running_;
    return result;
}

void Clock::Schedule(Millis at, std::function<void()> action) {
    scheduled_.emplace(at < now_ ? now_ : at, std::move(action));
    cv_.notify_all();
}

void Clock::RemoveParticipant() {
    --running_;
    cv_.notify_all();
}

void Clock::Reset() {
    now_ = 0;
    running_ = 1;
    limit_ = kNever;
    note_.clear();
    waiters_.clear();
    scheduled_.clear();
}

bool Clock::SomeWaiterCanProceed() const {
    for (const Waiter& w : waiters_)
        if (now_ >= w.deadline || w.pred()) return true;
    return false;
}

void Clock::Advance() {
    Millis next = kNever;
    for (const Waiter& w : waiters_)
        if (w.deadline < next) next = w.deadline;
    if (!scheduled_.empty() && scheduled_.begin()->first < next) next = scheduled_.begin()->first;
    // Every thread waits for something that nothing will ever do.
    if (next == kNever) Fail("all threads wait forever");
    if (next > limit_) Fail("the run would go on past its time limit");
    now_ = next;
    while (!scheduled_.empty() && scheduled_.begin()->first <= now_) {
        auto action = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        action();
    }
    cv_.notify_all();
}

void Clock::Fail(const char* what) const {
    std::fprintf(stderr, "simulation stalled at %llu ms: %s%s%s\n", static_cast<unsigned long long>(now_), what,
                 note_.empty() ? "" : "; ", note_.c_str());
    std::abort();
}

}  // namespace sim
