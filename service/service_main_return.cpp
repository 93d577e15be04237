#include "service/service_main_return.h"

#include "platform/exclusive_lock.h"

namespace service {
namespace {

// Without its event (it could not be created, or waiting on it failed) the watch looks
// at the flag this often instead: main must still not end the trace before ServiceMain.
constexpr os::Dword kPollMs = 10;

// The watch's event as ServiceMain may set it, cleared before the watch closes it, and
// whether ServiceMain has returned while a watch was there.
os::SrwLock g_watchLock;
bool g_watching = false;
os::Handle g_returnedEvent = nullptr;
bool g_serviceMainReturned = false;

bool ServiceMainHasReturned() {
    os::ExclusiveLock lock(g_watchLock);
    return g_serviceMainReturned;
}

}  // namespace

ServiceMainReturnWatch::ServiceMainReturnWatch() : returned_(os::CreateEventW(os::kTrue, os::kFalse)) {
    os::ExclusiveLock lock(g_watchLock);
    g_watching = true;
    g_returnedEvent = returned_.get();
    g_serviceMainReturned = false;
}

ServiceMainReturnWatch::~ServiceMainReturnWatch() {
    // A ServiceMain still running past the wait must not set a handle that is closed (or reused).
    os::ExclusiveLock lock(g_watchLock);
    g_watching = false;
    g_returnedEvent = nullptr;
}

bool ServiceMainReturnWatch::Wait(os::Dword milliseconds) const {
    if (returned_) {
        const os::Dword result = os::WaitForSingleObject(returned_.get(), milliseconds);
        if (result != os::kWaitFailed) return result == os::kWaitObject0;
    }
    for (os::Dword waited = 0;; waited += kPollMs) {
        if (ServiceMainHasReturned()) return true;
        if (waited >= milliseconds) return false;
        os::Sleep(kPollMs);
    }
}

void SignalServiceMainReturned() {
    os::ExclusiveLock lock(g_watchLock);
    if (!g_watching) return;
    g_serviceMainReturned = true;
    if (g_returnedEvent) os::SetEvent(g_returnedEvent);  // a failed wake-up is seen by the flag
}

}  // namespace service
