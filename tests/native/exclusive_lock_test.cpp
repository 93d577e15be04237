// The owner of a slim lock: held for exactly its lifetime, handed on by a move,
// and a try that never waits. Another thread's attempt tells whether it is held.
#include <gtest/gtest.h>

#include <thread>

#include "platform/exclusive_lock.h"

namespace {

bool HeldElsewhere(os::SrwLock& lock) {
    bool got = false;
    std::thread other([&] { got = static_cast<bool>(os::ExclusiveLock::TryAcquire(lock)); });
    other.join();
    return !got;
}

TEST(ExclusiveLock, HoldsTheLockForItsLifetimeAndHandsItOnByMove) {
    os::SrwLock lock;
    {
        os::ExclusiveLock first(lock);
        EXPECT_TRUE(HeldElsewhere(lock));
        EXPECT_FALSE(os::ExclusiveLock::TryAcquire(lock)) << "a try never waits, not even for its own thread";

        os::ExclusiveLock second = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_TRUE(second);
        EXPECT_TRUE(HeldElsewhere(lock));

        second = os::ExclusiveLock{};  // giving up the lock by assignment
        EXPECT_FALSE(HeldElsewhere(lock));
        second = os::ExclusiveLock::TryAcquire(lock);
        EXPECT_TRUE(second);
    }
    EXPECT_FALSE(HeldElsewhere(lock)) << "released at the end of the scope";
}

}  // namespace
