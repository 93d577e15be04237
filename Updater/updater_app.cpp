#include "Updater/updater_app.h"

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
    if (WindowStationInvisible()) m_unattended = true;

    CUpdaterDlg dialog(m_unattended);
    m_pMainWnd = &dialog;
    dialog.DoModal();  // its result does not matter: the dialog has recorded how the update ended
    m_pMainWnd = nullptr;
    m_exitCode = static_cast<int>(dialog.ExitCode());
    return os::kFalse;
}

int CUpdaterApp::ExitInstance() { return m_exitCode; }
