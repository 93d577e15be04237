#include "platform/sim/clock.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace sim {

bool Clock::WaitUntil(Lock& lock, Millis deadline, std::function<bool()> pred) {
    if (pred()) return true;
    if (now_ >= deadline) return false;
    --running_;
    // A node of an earlier wait if there is one: a long run waits millions of times.
    if (spare_.empty()) spare_.emplace_back();
    waiters_.splice(waiters_.end(), spare_, spare_.begin());
    const auto self = std::prev(waiters_.end());
    self->deadline = deadline;
    self->pred = std::move(pred);
    bool result = false;
    for (;;) {
        if (self->pred()) {
            result = true;
            break;
        }
        if (now_ >= deadline) break;
        // The last thread to block moves the clock, unless another blocked thread can already go on.
        if (running_ == 0 && !WakeThoseThatCanProceed())
            Advance();
        else
            self->wake.wait(lock);
    }
    self->pred = nullptr;  // lets go of what it captured
    spare_.splice(spare_.begin(), waiters_, self);
    ++running_;
    return result;
}

void Clock::Schedule(Millis at, std::function<void()> action) {
    scheduled_.emplace(at < now_ ? now_ : at, std::move(action));
    WakeAll();
}

void Clock::RemoveParticipant() {
    --running_;
    WakeAll();
}

void Clock::Reset() {
    now_ = 0;
    running_ = 1;
    limit_ = kNever;
    note_.clear();
    waiters_.clear();
    spare_.clear();
    scheduled_.clear();
}

bool Clock::WakeThoseThatCanProceed() {
    bool any = false;
    for (Waiter& w : waiters_)
        if (w.CanProceed(now_)) {
            w.wake.notify_one();
            any = true;
        }
    return any;
}

void Clock::WakeAll() {
    for (Waiter& w : waiters_) w.wake.notify_one();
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
    WakeThoseThatCanProceed();
}

void Clock::Fail(const char* what) const {
    std::fprintf(stderr, "simulation stalled at %llu ms: %s%s%s\n", static_cast<unsigned long long>(now_), what,
                 note_.empty() ? "" : "; ", note_.c_str());
    std::abort();
}

}  // namespace sim
