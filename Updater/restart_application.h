// Starting the main application again once its files are in place.
#pragma once

#include <vector>

#include "Updater/process_rights.h"
#include "platform/os_types.h"

namespace updater {

// Unattended: starts the service, which starts the main application where nobody is
// logged on. True when StartServiceW succeeded; a manager or service that cannot be
// opened counts as a failed start. The service's state is not looked at first.
bool StartThroughService();

// The ways of the interactive start. Each gives the application the rights of the
// desktop session's own user; the updater's own token only where that user is the
// updater's own account (or the updater has standard rights).
enum class DesktopWay {
    OwnToken,           // CreateProcessW, as the updater itself runs
    SessionUsersToken,  // LocalSystem: the session's user token (WTSQueryUserToken), CreateProcessAsUserW
    ShellUsersToken,    // the token of the shell's process, CreateProcessWithTokenW
    DesktopShell,       // the desktop's shell starts it itself (IShellDispatch2::ShellExecute)
};

struct DesktopAttempt {
    DesktopWay way;
    os::Dword error;  // 0: its start call succeeded; an HRESULT for DesktopShell, else a Win32 error
};

struct DesktopStart {
    RunningAs rights = RunningAs::Standard;
    std::vector<DesktopAttempt> attempts;  // in the order tried; all but the last failed
    bool started = false;                  // the last attempt's start call succeeded
    // Privileged, and not known to be the session's own user: the updater's token was
    // not to be used, whatever else failed.
    bool ownTokenWithheld = false;
};

// Interactive: the main application on the user's desktop, from its own folder
// (appFolder, ending with a backslash), never with more rights than the desktop
// session's own user has. A standard user's updater starts it as it always has.
// LocalSystem: with the session's user token, else the shell user's (never SYSTEM's).
// Elevated: with the shell user's token where that is the updater's own account, else
// through the desktop's shell, else, only where the updater's account is the session's
// user, with its own token. Rights unknown: the session user's token or the desktop's
// shell only. Where none of them may or can start it, nothing is started.
DesktopStart StartAsDesktopProcess(const os::String& appFolder);

}  // namespace updater
