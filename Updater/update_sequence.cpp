// The update after the stop request, one timer tick at a time: wait for the service
// to stop, mirror the package, judge the counts, start the main application again.
#include <vector>

#include "Updater/framework/afx_format.h"
#include "Updater/framework/afx_message_box.h"
#include "Updater/mirror_folder.h"
#include "Updater/stop_application.h"
#include "Updater/updater_app.h"
#include "Updater/updater_constants.h"
#include "Updater/updater_dlg.h"
#include "platform/unique_handle.h"
#include "shared/identifiers.h"

using namespace updater;

namespace {

// Unattended: the service starts the main application where nobody is logged on.
// The service's state is not looked at first; each failure skips what depends on it.
void StartThroughService() {
    os::UniqueScHandle manager(os::OpenSCManagerW(nullptr, nullptr, kRestartManagerAccess));
    if (!manager) return;
    os::UniqueScHandle service(os::OpenServiceW(manager.get(), ids::kServiceName, kStartServiceAccess));
    if (!service) return;
    os::StartServiceW(service.get(), 0, nullptr);  // a failed start is not reported
}

// Interactive: the main application on the user's desktop, from its own folder.
void StartAsDesktopProcess(const os::String& appFolder) {
    const os::String quoted = u"\"" + appFolder + ids::kMainExecutable + u"\"";
    std::vector<os::Char> commandLine(quoted.begin(), quoted.end());  // the call may write to it
    commandLine.push_back(0);
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    os::ProcessInformation info{};
    if (!os::CreateProcessW(nullptr, commandLine.data(), os::kFalse, kRestartCreationFlags, nullptr,
                            appFolder.c_str(), &startup, &info))
        return;  // a failed restart is not reported
    os::UniqueProcess process(info.process);
    os::UniqueThread thread(info.thread);
}

}  // namespace

void CUpdaterDlg::OnServiceStopTimer() {
    os::ServiceStatus status{};
    if (os::QueryServiceStatus(g_hService, &status) && status.currentState != os::kServiceStopped) return;
    // Stopped, or it can no longer be asked: either way the copy goes ahead.
    ReleaseServiceHandles();
    KillTimer(TIMER_SERVICE_STOP);
    SetTimer(TIMER_COPY, kTimerPeriod);
    SetStatus(kStatusServiceStopped);
}

void CUpdaterDlg::OnCopyTimer() {
    KillTimer(TIMER_COPY);
    MirrorFolder(m_sourceFolder, m_appFolder);
    if (g_filesTotal == g_filesCopied) {
        SetStatus(kStatusRestarting);
        SetTimer(TIMER_RESTART, kTimerPeriod);
        return;
    }
    if (IsUnattended()) {
        SetTimer(TIMER_RESTART, kTimerPeriod);  // nobody to tell: restart with what was copied
        return;
    }
    AfxMessageBox(AfxFormat(kMessagePartialUpdate, {std::int64_t{g_filesCopied}, std::int64_t{g_filesTotal}}), 0, 0);
    // No restart: the dialog stays open with its last status until the user closes it.
}

void CUpdaterDlg::OnRestartTimer() {
    KillTimer(TIMER_RESTART);
    if (IsUnattended())
        StartThroughService();
    else
        StartAsDesktopProcess(m_appFolder);
    EndDialog(0);
}
