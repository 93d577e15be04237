// Slim locks in the simulation: each SrwLock address gets a real mutex on first
// use, so ThreadSanitizer sees the locking as it is. They stand outside the
// world lock (taking one may block) and outside the simulated clock: a thread
// waits for a lock only while its holder runs, never across a simulated wait.
#include <map>
#include <mutex>

#include "platform/os.h"

namespace os {
namespace {

// Kept for the whole run and reused by a lock made later at the same address,
// as the platform's lock is nothing but its memory; the map's nodes never move.
std::mutex& MutexOf(SrwLock* lock) {
    static std::mutex tableLock;
    static std::map<const SrwLock*, std::mutex> mutexes;
    std::lock_guard guard(tableLock);
    return mutexes[lock];
}

}  // namespace

void AcquireSRWLockExclusive(SrwLock* lock) { MutexOf(lock).lock(); }
Bool TryAcquireSRWLockExclusive(SrwLock* lock) { return MutexOf(lock).try_lock() ? kTrue : kFalse; }
void ReleaseSRWLockExclusive(SrwLock* lock) { MutexOf(lock).unlock(); }

}  // namespace os
