// Slim locks: the seam's SrwLock is the platform's SRWLOCK.
#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

static_assert(sizeof(SrwLock) == sizeof(SRWLOCK) && alignof(SrwLock) == alignof(SRWLOCK));

SRWLOCK* Native(SrwLock* lock) { return reinterpret_cast<SRWLOCK*>(lock); }

}  // namespace

void AcquireSRWLockExclusive(SrwLock* lock) { ::AcquireSRWLockExclusive(Native(lock)); }
Bool TryAcquireSRWLockExclusive(SrwLock* lock) { return ::TryAcquireSRWLockExclusive(Native(lock)) ? kTrue : kFalse; }
void ReleaseSRWLockExclusive(SrwLock* lock) { ::ReleaseSRWLockExclusive(Native(lock)); }

}  // namespace os
