#include "Updater/updater_app.h"

#include <vector>

#include "Updater/framework/afx_message_box.h"
#include "Updater/process_rights.h"
#include "Updater/single_update.h"
#include "Updater/update_log_lines.h"
#include "Updater/updater_constants.h"
#include "Updater/updater_dlg.h"
#include "platform/os.h"
#include "version_info.h"

using namespace updater;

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

// The working folder, ending with a backslash; empty when it cannot be had.
os::String PackageFolder() {
    std::vector<os::Char> buffer(os::kMaxPath);
    for (int tries = 0; tries < 2; ++tries) {
        const os::Dword length = os::GetCurrentDirectoryW(static_cast<os::Dword>(buffer.size()), buffer.data());
        if (length == 0) return {};
        if (length < buffer.size()) {
            os::String folder(buffer.data(), length);
            if (folder.back() != u'\\') folder += u'\\';
            return folder;
        }
        buffer.resize(length);  // the size it asked for, NUL included
    }
    return {};
}

os::String UserName() {
    os::Char buffer[os::kUnlen + 1] = {};
    os::Dword size = os::kUnlen + 1;
    if (!os::GetUserNameW(buffer, &size)) return {};
    return buffer;
}

// All the log's first line says but the installation folder.
log_lines::Start StartOfRun(bool unattended) {
    log_lines::Start start;
    start.version = TV_VERSION_TEXT;
    start.packageFolder = PackageFolder();
    start.unattended = unattended;
    start.userName = UserName();
    start.rights = CurrentRights();
    return start;
}

// COM on the dialog's thread for as long as the dialog runs (the taskbar button's progress
// and the restart through the desktop's shell need it), undone when it goes. Without it
// those COM calls fail, and the update itself goes on.
class ComApartment {
public:
    ComApartment() : initialised_(os::CoInitializeEx(nullptr, kComApartment) >= 0) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (initialised_) os::CoUninitialize();
    }

private:
    bool initialised_;
};

// The dialog's progress bar is one of the common controls: its class is registered for
// the process before the dialog is made of its template.
void RegisterProgressBarClass() {
    const os::InitCommonControlsExInfo controls{sizeof(os::InitCommonControlsExInfo), os::kIccProgressClass};
    os::InitCommonControlsEx(&controls);  // a failure shows as the dialog not being created
}

}  // namespace

os::Bool CUpdaterApp::InitInstance() {
    // First of all: a second run must find the first before it looks at anything. Held
    // until this function returns, when the dialog has ended.
    const SingleUpdateClaim claim = ClaimSingleUpdate(CurrentRights());
    const ComApartment com;
    if (WindowStationInvisible()) m_unattended = true;
    m_log = UpdateLog::Open();
    log_lines::Start start = StartOfRun(m_unattended);
    start.guard = claim.result;
    if (claim.result == SingleUpdateResult::AnotherRunning) {
        // The user is shown the update that runs; where its dialog is not on this desktop
        // (a run in another session, or one not showing it yet) or the system will not
        // bring it forward, a message says why nothing happens.
        m_log.Write(log_lines::StartLine(start));
        const bool broughtForward = !m_unattended && BringRunningUpdateForward();
        m_log.Write(log_lines::AnotherUpdateRunning(m_unattended, broughtForward));
        if (!m_unattended && !broughtForward) AfxMessageBox(kMessageAlreadyRunning, 0, 0);
        m_exitCode = static_cast<int>(ExitCode::AlreadyRunning);
        return os::kFalse;
    }

    RegisterProgressBarClass();
    CUpdaterDlg dialog(m_unattended, m_log, start);
    m_pMainWnd = &dialog;
    // Otherwise its result does not matter: the dialog has recorded how the update ended.
    if (dialog.DoModal() == -1) {
        m_log.Write(log_lines::StartLine(start));  // the dialog never got to
        m_log.Write(log_lines::DialogNotCreated());
    }
    m_pMainWnd = nullptr;
    m_exitCode = static_cast<int>(dialog.ExitCode());
    return os::kFalse;
}

int CUpdaterApp::ExitInstance() {
    m_log.Write(log_lines::Exit(m_exitCode));
    m_log = UpdateLog();  // closed: the run is over
    return m_exitCode;
}
