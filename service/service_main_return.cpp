#include "service/service_main_return.h"

#include "platform/exclusive_lock.h"

namespace service {
namespace {

// The watch's event as ServiceMain may set it; cleared before the watch closes it.
os::SrwLock g_watchLock;
os::Handle g_returnedEvent = nullptr;

}  // namespace

ServiceMainReturnWatch::ServiceMainReturnWatch() : returned_(os::CreateEventW(os::kTrue, os::kFalse)) {
    os::ExclusiveLock lock(g_watchLock);
    g_returnedEvent = returned_.get();
}

ServiceMainReturnWatch::~ServiceMainReturnWatch() {
    // A ServiceMain still running past the wait must not set a handle that is closed (or reused).
    os::ExclusiveLock lock(g_watchLock);
    g_returnedEvent = nullptr;
}

bool ServiceMainReturnWatch::Wait(os::Dword milliseconds) const {
    if (!returned_) return false;
    return os::WaitForSingleObject(returned_.get(), milliseconds) == os::kWaitObject0;
}

void SignalServiceMainReturned() {
    os::ExclusiveLock lock(g_watchLock);
    if (g_returnedEvent) os::SetEvent(g_returnedEvent);
}

}  // namespace service
