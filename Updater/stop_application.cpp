// Getting the main application out of the way: a stop control through the service
// when the service runs, the close request otherwise.
#include "Updater/stop_application.h"

#include "Updater/updater_constants.h"
#include "Updater/updater_dlg.h"
#include "platform/unique_handle.h"
#include "shared/close_request.h"
#include "shared/identifiers.h"

using namespace updater;

os::ScHandle g_hSCManager = nullptr;
os::ScHandle g_hService = nullptr;

void ReleaseServiceHandles() {
    if (g_hService) os::CloseServiceHandle(g_hService);
    if (g_hSCManager) os::CloseServiceHandle(g_hSCManager);
    g_hService = nullptr;
    g_hSCManager = nullptr;
}

namespace {

// Gives the service host's shutdown of the main application time when the machine
// shuts down. Kept afterwards on purpose; a failed write does not stop the update.
void SetWaitToKillServiceTimeout() {
    os::UniqueKey key;
    if (os::RegCreateKeyExW(os::HKeyLocalMachine(), kControlKey, 0, kControlKeyAccess, key.put()) != 0) return;
    const os::Dword value = kWaitToKillServiceMs;
    os::RegSetValueExW(key.get(), kWaitToKillServiceTimeout, os::kRegDword, &value, sizeof value);
}

// True when the running service accepted the stop; the handles then stay open in
// g_hSCManager and g_hService until it has stopped.
bool RequestServiceStop() {
    g_hSCManager = os::OpenSCManagerW(nullptr, nullptr, os::kScManagerAllAccess);
    if (!g_hSCManager) return false;
    g_hService = os::OpenServiceW(g_hSCManager, ids::kServiceName, kStopServiceAccess);
    if (!g_hService) return false;
    os::ServiceStatus status{};
    if (!os::QueryServiceStatus(g_hService, &status) || status.currentState != os::kServiceRunning) return false;
    SetWaitToKillServiceTimeout();
    return os::ControlService(g_hService, os::kServiceControlStop, &status) != 0;
}

const os::Char* StatusFor(shared::CloseRequestResult result) {
    switch (result) {
        case shared::CloseRequestResult::SentByMailslot: return kStatusSentByMailslot;
        case shared::CloseRequestResult::SentByFileMap: return kStatusSentByFileMap;
        case shared::CloseRequestResult::NotSent: break;
    }
    return kStatusNotSent;
}

}  // namespace

void CUpdaterDlg::StopRunningApplication() {
    if (RequestServiceStop()) {
        SetStatus(kStatusStoppingService);
        SetTimer(TIMER_SERVICE_STOP, kTimerPeriod);
        return;
    }
    // No rights, no service, not running, or the stop refused: ask the application itself.
    ReleaseServiceHandles();
    SetStatus(StatusFor(shared::SendCloseRequest()));
    SetTimer(TIMER_COPY, kTimerPeriod);
}
