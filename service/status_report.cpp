#include "service/status_report.h"

#include <atomic>

#include "platform/exclusive_lock.h"
#include "platform/os.h"

namespace service {
namespace {

os::SrwLock g_statusLock;  // guards the three below
os::ServiceStatus g_serviceStatus{};
os::StatusHandle g_statusHandle = nullptr;
os::Dword g_checkPoint = 1;
// Set under the lock just before STOPPED is sent, so the handler can tell without it.
std::atomic<bool> g_stoppedUnderWay{false};

// Caller holds g_statusLock.
os::Bool FillAndSend(os::Dword state, os::Dword win32ExitCode, os::Dword waitHint) {
    // Both type bits, as the service has always reported itself.
    g_serviceStatus.serviceType = os::kServiceWin32OwnProcess | os::kServiceWin32ShareProcess;
    g_serviceStatus.serviceSpecificExitCode = 0;
    g_serviceStatus.waitHint = waitHint;
    g_serviceStatus.currentState = state;
    g_serviceStatus.win32ExitCode = win32ExitCode;
    g_serviceStatus.controlsAccepted =
        state == os::kServiceStartPending ? 0 : os::kServiceAcceptStop | os::kServiceAcceptShutdown;
    if (state == os::kServiceRunning || state == os::kServiceStopped)
        g_serviceStatus.checkPoint = 0;
    else
        g_serviceStatus.checkPoint = g_checkPoint++;
    if (state == os::kServiceStopped) g_stoppedUnderWay = true;
    return os::SetServiceStatus(g_statusHandle, &g_serviceStatus);
}

bool Stopped() { return g_serviceStatus.currentState == os::kServiceStopped; }
// The record as ServiceMain cleared it: the handler is registered before the first report.
bool NothingReported() { return g_serviceStatus.currentState == 0; }

// The handler's way into the lock. The platform may call the handler under a lock of
// its own that SetServiceStatus(STOPPED) takes as well (Wine's dispatcher does): waiting
// here for a STOPPED report in progress would hold both threads for ever, and once
// STOPPED is on its way the handler has nothing left to report.
// Holds nothing when the handler has nothing left to report.
os::ExclusiveLock LockForHandler() {
    for (;;) {
        os::ExclusiveLock lock = os::ExclusiveLock::TryAcquire(g_statusLock);
        if (lock) return Stopped() ? os::ExclusiveLock{} : std::move(lock);
        if (g_stoppedUnderWay) return {};
        os::Sleep(1);  // another report is being sent
    }
}

}  // namespace

void InitialiseServiceStatus() {
    os::ExclusiveLock lock(g_statusLock);
    g_serviceStatus = {};
    g_statusHandle = nullptr;
    g_checkPoint = 1;
    g_stoppedUnderWay = false;
}

void ClearServiceStatusRecord() {
    os::ExclusiveLock lock(g_statusLock);
    g_serviceStatus = {};
}

void SetServiceStatusHandle(os::StatusHandle handle) {
    os::ExclusiveLock lock(g_statusLock);
    g_statusHandle = handle;
}

os::Bool ReportServiceStatus(os::Dword state, os::Dword win32ExitCode, os::Dword waitHint) {
    os::ExclusiveLock lock(g_statusLock);
    return FillAndSend(state, win32ExitCode, waitHint);
}

os::Dword CurrentServiceState() {
    os::ExclusiveLock lock(g_statusLock);
    return g_serviceStatus.currentState;
}

bool ReportStopPendingFromHandler() {
    const os::ExclusiveLock lock = LockForHandler();
    if (!lock) return false;
    FillAndSend(os::kServiceStopPending, 0, 0);  // a refused report changes nothing for the handler
    return true;
}

bool ReportCurrentStateAgain() {
    const os::ExclusiveLock lock = LockForHandler();
    // State 0 is no service state; re-sending it would only use up a check point.
    if (!lock || NothingReported()) return false;
    FillAndSend(g_serviceStatus.currentState, 0, 0);  // as above
    return true;
}

}  // namespace service
