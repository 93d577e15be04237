#include "Updater/updater_app.h"

#include "Updater/framework/afx_message_box.h"
#include "Updater/single_update.h"
#include "Updater/updater_constants.h"
#include "Updater/updater_dlg.h"
#include "platform/os.h"

namespace {

// True only when the window station is known to be invisible; a failed query
// leaves the updater interactive.
bool WindowStationInvisible() {
    os::UserObjectFlags flags{};
    os::Dword needed = 0;
    if (!os::GetUserObjectInformationW(os::GetProcessWindowStation(), os::kUoiFlags, &flags, sizeof flags, &needed))
        return false;
    return (flags.flags & os::kWsfVisible) == 0;
}

}  // namespace

os::Bool CUpdaterApp::InitInstance() {
    // First of all: a second run must find the first before it looks at anything. Held
    // until this function returns, when the dialog has ended.
    const updater::SingleUpdateClaim claim = updater::ClaimSingleUpdate();
    if (WindowStationInvisible()) m_unattended = true;
    if (claim.result == updater::SingleUpdateResult::AnotherRunning) {
        // The user is shown the update that runs; where its dialog is not on this desktop
        // (a run in another session, or one not showing it yet) or the system will not
        // bring it forward, a message says why nothing happens.
        if (!m_unattended && !updater::BringRunningUpdateForward())
            AfxMessageBox(updater::kMessageAlreadyRunning, 0, 0);
        m_exitCode = static_cast<int>(updater::ExitCode::AlreadyRunning);
        return os::kFalse;
    }

    CUpdaterDlg dialog(m_unattended);
    m_pMainWnd = &dialog;
    dialog.DoModal();  // its result does not matter: the dialog has recorded how the update ended
    m_pMainWnd = nullptr;
    m_exitCode = static_cast<int>(dialog.ExitCode());
    return os::kFalse;
}

int CUpdaterApp::ExitInstance() { return m_exitCode; }
