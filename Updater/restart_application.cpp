#include "Updater/restart_application.h"

#include <optional>
#include <vector>

#include "Updater/desktop_session.h"
#include "Updater/updater_constants.h"
#include "platform/unique_handle.h"
#include "shared/identifiers.h"

namespace updater {
namespace {

// What one way came to: nullopt when it does not apply here (no shell, a shell of
// another account), else 0 or the error of the step that failed.
using WayResult = std::optional<os::Dword>;

// A fresh copy for each start: the call may write to its command line.
std::vector<os::Char> CommandLineFor(const os::String& appFolder) {
    const os::String quoted = u"\"" + appFolder + ids::kMainExecutable + u"\"";
    std::vector<os::Char> commandLine(quoted.begin(), quoted.end());
    commandLine.push_back(0);
    return commandLine;
}

// Nothing waits for the application: both handles go at once.
void LetGo(const os::ProcessInformation& info) {
    os::UniqueProcess process(info.process);
    os::UniqueThread thread(info.thread);
}

os::Dword LastError() {
    const os::Dword error = os::GetLastError();
    return error ? error : os::kErrorAccessDenied;  // a failure is never reported as 0
}

// As the updater itself runs: a standard user's updater always, a privileged one only
// where its account is the session's user.
os::Dword StartWithOwnToken(const os::String& appFolder) {
    std::vector<os::Char> commandLine = CommandLineFor(appFolder);
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    os::ProcessInformation info{};
    if (!os::CreateProcessW(nullptr, commandLine.data(), os::kFalse, kRestartCreationFlags, nullptr, appFolder.c_str(),
                            &startup, &info))
        return LastError();
    LetGo(info);
    return 0;
}

// LocalSystem: the token of the user signed in to the updater's own session, on that
// session's interactive desktop, with the user's own environment (UTF-16, as the flags
// say); ours would give the application SYSTEM's profile folders.
os::Dword StartWithSessionUsersToken(const os::String& appFolder) {
    const std::optional<os::Dword> session = OwnSession();
    if (!session) return LastError();
    os::UniqueToken token;
    if (!os::WTSQueryUserToken(*session, token.put())) return LastError();
    os::UniqueEnvironmentBlock environment;
    if (!os::CreateEnvironmentBlock(environment.put(), token.get(), os::kFalse)) return LastError();
    std::vector<os::Char> commandLine = CommandLineFor(appFolder);
    os::String desktop = os::kInteractiveDesktop;
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    startup.desktop = desktop.data();
    os::ProcessInformation info{};
    if (!os::CreateProcessAsUserW(token.get(), nullptr, commandLine.data(), os::kFalse,
                                  kRestartCreationFlags | os::kCreateUnicodeEnvironment, environment.get(),
                                  appFolder.c_str(), &startup, &info))
        return LastError();
    LetGo(info);
    return 0;
}

// The token of the process behind the shell's desktop window, as a primary token
// CreateProcessWithTokenW accepts; nullopt when there is no shell.
struct ShellToken {
    os::UniqueToken token;
    os::Dword error = 0;  // the step that failed, when no token
};
std::optional<ShellToken> ShellUsersToken() {
    const os::Hwnd shell = os::GetShellWindow();
    if (!shell) return std::nullopt;
    ShellToken result;
    os::Dword shellProcessId = 0;
    if (!os::GetWindowThreadProcessId(shell, &shellProcessId) || shellProcessId == 0) {
        result.error = LastError();
        return result;
    }
    os::UniqueProcess shellProcess(os::OpenProcess(kShellProcessAccess, os::kFalse, shellProcessId));
    os::UniqueToken shellToken;
    if (!shellProcess || !os::OpenProcessToken(shellProcess.get(), os::kTokenDuplicate, shellToken.put()) ||
        !os::DuplicateTokenEx(shellToken.get(), kRestartTokenAccess, os::kSecurityImpersonation, os::kTokenPrimary,
                              result.token.put())) {
        result.error = LastError();
        result.token.reset();
    }
    return result;
}

// With the shell user's token, where `acceptable` takes its user: the same command line,
// folder and flags, and the user's own environment (none given) instead of ours. The
// environment the system builds is UTF-16, which the flags must then say.
template <class Acceptable>
WayResult StartWithShellUsersToken(const os::String& appFolder, Acceptable acceptable) {
    std::optional<ShellToken> shell = ShellUsersToken();
    if (!shell) return std::nullopt;
    if (!shell->token) return shell->error;
    const std::vector<os::Byte> shellUser = UserSidOf(shell->token.get());
    if (shellUser.empty()) return LastError();
    if (!acceptable(shellUser)) return std::nullopt;
    std::vector<os::Char> commandLine = CommandLineFor(appFolder);
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    os::ProcessInformation info{};
    if (!os::CreateProcessWithTokenW(shell->token.get(), 0, nullptr, commandLine.data(),
                                     kRestartCreationFlags | os::kCreateUnicodeEnvironment, nullptr,
                                     appFolder.c_str(), &startup, &info))
        return LastError();
    LetGo(info);
    return 0;
}

// The shell that draws the desktop starts it itself, as its own user, unelevated; no
// secondary logon service needed. It gives back no process to close.
os::Dword StartThroughDesktopShell(const os::String& appFolder) {
    const os::String program = appFolder + ids::kMainExecutable;
    const os::HResult hr = os::ShellExecuteThroughDesktopShell(program.c_str(), appFolder.c_str());
    return hr == os::kSOk ? 0 : static_cast<os::Dword>(hr ? hr : os::kEFail);
}

}  // namespace

bool StartThroughService() {
    os::UniqueScHandle manager(os::OpenSCManagerW(nullptr, nullptr, kRestartManagerAccess));
    if (!manager) return false;
    os::UniqueScHandle service(os::OpenServiceW(manager.get(), ids::kServiceName, kStartServiceAccess));
    if (!service) return false;
    return os::StartServiceW(service.get(), 0, nullptr) != os::kFalse;
}

DesktopStart StartAsDesktopProcess(const os::String& appFolder) {
    DesktopStart result;
    result.rights = CurrentRights();
    // Tries one way; true once one has started the application.
    auto tried = [&result](DesktopWay way, WayResult outcome) {
        if (!outcome) return false;
        result.attempts.push_back({way, *outcome});
        result.started = *outcome == 0;
        return result.started;
    };
    switch (result.rights) {
        case RunningAs::Standard:
            tried(DesktopWay::OwnToken, StartWithOwnToken(appFolder));
            return result;
        case RunningAs::LocalSystem:
            // SYSTEM is never the session's user: its own token is never used.
            result.ownTokenWithheld = true;
            if (tried(DesktopWay::SessionUsersToken, StartWithSessionUsersToken(appFolder))) return result;
            tried(DesktopWay::ShellUsersToken, StartWithShellUsersToken(appFolder, [](const auto& user) {
                      return !IsLocalSystemSid(user);
                  }));
            return result;
        case RunningAs::Elevated: {
            const std::vector<os::Byte> own = OwnUserSid();
            // The shell's token only where it is our own account's: another account's
            // token would put one user's rights on another's desktop.
            if (tried(DesktopWay::ShellUsersToken, StartWithShellUsersToken(appFolder, [&own](const auto& user) {
                          return !own.empty() && user == own;
                      })))
                return result;
            if (tried(DesktopWay::DesktopShell, StartThroughDesktopShell(appFolder))) return result;
            if (!OwnAccountIsTheSessionsUser()) {
                result.ownTokenWithheld = true;
                return result;
            }
            tried(DesktopWay::OwnToken, StartWithOwnToken(appFolder));
            return result;
        }
        case RunningAs::Unknown:
            // Who we are is not known: only the ways that start it as the session's user.
            result.ownTokenWithheld = true;
            if (tried(DesktopWay::SessionUsersToken, StartWithSessionUsersToken(appFolder))) return result;
            tried(DesktopWay::DesktopShell, StartThroughDesktopShell(appFolder));
            return result;
    }
    return result;
}

}  // namespace updater
