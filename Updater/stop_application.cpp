#include "Updater/stop_application.h"

#include "Updater/updater_constants.h"
#include "shared/identifiers.h"

os::UniqueScHandle g_hSCManager;
os::UniqueScHandle g_hService;

namespace updater {
namespace {

// Gives the service host's shutdown of the main application time when the machine
// shuts down. Kept afterwards on purpose; a failed write does not stop the update.
void SetWaitToKillServiceTimeout() {
    os::UniqueKey key;
    if (os::RegCreateKeyExW(os::HKeyLocalMachine(), kControlKey, 0, kControlKeyAccess, key.put()) != 0) return;
    const os::Dword value = kWaitToKillServiceMs;
    os::RegSetValueExW(key.get(), kWaitToKillServiceTimeout, os::kRegDword, &value, sizeof value);
}

// True when the running service accepted the stop; the handles then stay held in
// g_hSCManager and g_hService until it has stopped.
bool RequestServiceStop() {
    g_hSCManager.reset(os::OpenSCManagerW(nullptr, nullptr, os::kScManagerAllAccess));
    if (!g_hSCManager) return false;
    g_hService.reset(os::OpenServiceW(g_hSCManager.get(), ids::kServiceName, kStopServiceAccess));
    if (!g_hService) return false;
    os::ServiceStatus status{};
    if (!os::QueryServiceStatus(g_hService.get(), &status) || status.currentState != os::kServiceRunning) return false;
    SetWaitToKillServiceTimeout();
    return os::ControlService(g_hService.get(), os::kServiceControlStop, &status) != 0;
}

}  // namespace

void ReleaseServiceHandles() {
    g_hService.reset();
    g_hSCManager.reset();
}

StopRequest StopRunningApplication() {
    if (RequestServiceStop()) return {.throughService = true};
    // No rights, no service, not running, or the stop refused: ask the application itself.
    ReleaseServiceHandles();
    return {.closeRequest = shared::SendCloseRequest()};
}

bool ServiceHasStopped() {
    os::ServiceStatus status{};
    if (os::QueryServiceStatus(g_hService.get(), &status) && status.currentState != os::kServiceStopped) return false;
    // Stopped, or it can no longer be asked: either way the copy goes ahead.
    ReleaseServiceHandles();
    return true;
}

}  // namespace updater
