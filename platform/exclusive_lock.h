// Owns an SrwLock taken exclusively, so every path out of a scope releases it.
#pragma once

#include <utility>

#include "platform/os.h"

namespace os {

class ExclusiveLock {
public:
    ExclusiveLock() = default;  // holds nothing
    explicit ExclusiveLock(SrwLock& lock) : lock_(&lock) { AcquireSRWLockExclusive(lock_); }

    // Holds the lock if it was free, nothing otherwise; never waits.
    static ExclusiveLock TryAcquire(SrwLock& lock) {
        ExclusiveLock held;
        if (TryAcquireSRWLockExclusive(&lock)) held.lock_ = &lock;
        return held;
    }

    ExclusiveLock(ExclusiveLock&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    ExclusiveLock& operator=(ExclusiveLock&& other) noexcept {
        if (this != &other) {
            Release();
            lock_ = std::exchange(other.lock_, nullptr);
        }
        return *this;
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    ~ExclusiveLock() { Release(); }

    explicit operator bool() const { return lock_ != nullptr; }

private:
    void Release() {
        if (lock_) ReleaseSRWLockExclusive(std::exchange(lock_, nullptr));
    }

    SrwLock* lock_ = nullptr;
};

}  // namespace os
