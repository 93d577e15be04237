#include "Updater/restart_application.h"

#include <vector>

#include "Updater/process_rights.h"
#include "Updater/updater_constants.h"
#include "platform/unique_handle.h"
#include "shared/identifiers.h"

namespace updater {
namespace {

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

// The signed-in user's own token, from the process behind the shell's desktop window,
// as a primary token CreateProcessWithTokenW accepts; empty when there is no shell or
// any step is refused.
os::UniqueToken ShellUsersToken() {
    const os::Hwnd shell = os::GetShellWindow();
    if (!shell) return {};
    os::Dword shellProcessId = 0;
    if (!os::GetWindowThreadProcessId(shell, &shellProcessId) || shellProcessId == 0) return {};
    os::UniqueProcess shellProcess(os::OpenProcess(kShellProcessAccess, os::kFalse, shellProcessId));
    if (!shellProcess) return {};
    os::UniqueToken shellToken;
    if (!os::OpenProcessToken(shellProcess.get(), os::kTokenDuplicate, shellToken.put())) return {};
    os::UniqueToken primary;
    if (!os::DuplicateTokenEx(shellToken.get(), kRestartTokenAccess, os::kSecurityImpersonation, os::kTokenPrimary,
                              primary.put()))
        return {};
    return primary;
}

// With the shell user's token: the same command line, folder and flags, and the user's
// own environment (none given) instead of ours. The environment the system builds is
// UTF-16, which the flags must then say.
bool StartWithShellUsersToken(const os::String& appFolder) {
    os::UniqueToken token = ShellUsersToken();
    if (!token) return false;
    std::vector<os::Char> commandLine = CommandLineFor(appFolder);
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    os::ProcessInformation info{};
    if (!os::CreateProcessWithTokenW(token.get(), 0, nullptr, commandLine.data(),
                                     kRestartCreationFlags | os::kCreateUnicodeEnvironment, nullptr,
                                     appFolder.c_str(), &startup, &info))
        return false;
    LetGo(info);
    return true;
}

}  // namespace

bool StartThroughService() {
    os::UniqueScHandle manager(os::OpenSCManagerW(nullptr, nullptr, kRestartManagerAccess));
    if (!manager) return false;
    os::UniqueScHandle service(os::OpenServiceW(manager.get(), ids::kServiceName, kStartServiceAccess));
    if (!service) return false;
    return os::StartServiceW(service.get(), 0, nullptr) != os::kFalse;
}

bool StartAsDesktopProcess(const os::String& appFolder) {
    // Elevated or LocalSystem, our own token would give the user an application with
    // rights they must not have (or at a level Explorer cannot drop files on).
    if (CurrentRights() != RunningAs::Standard && StartWithShellUsersToken(appFolder)) return true;
    // A standard user's updater, no shell, or the shell's token refused: as always.
    std::vector<os::Char> commandLine = CommandLineFor(appFolder);
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    os::ProcessInformation info{};
    if (!os::CreateProcessW(nullptr, commandLine.data(), os::kFalse, kRestartCreationFlags, nullptr,
                            appFolder.c_str(), &startup, &info))
        return false;
    LetGo(info);
    return true;
}

}  // namespace updater
