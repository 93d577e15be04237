// Test-only, no Windows counterpart: fault injection. One call of a run into the
// simulated Windows fails as the platform can make that call fail, so a test can try
// every failure point of a run in turn.
//
// Every call that can fail for reasons outside the caller's control is counted, in the
// order it is made; the chosen one returns its failure value with a last error the
// platform really gives for it, and changes nothing: no handle, no write, no record of
// success. Calls that cannot fail for a correct caller are not counted (faults.cpp says
// which, and why).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/os_types.h"

namespace sim {

enum class Call {
    RegCreateKeyExW,
    RegOpenKeyExW,
    RegQueryValueExW,
    RegSetValueExW,
    StartServiceCtrlDispatcherW,
    RegisterServiceCtrlHandlerW,
    SetServiceStatus,
    OpenSCManagerW,
    OpenServiceW,
    QueryServiceStatus,
    ControlService,
    StartServiceW,
    CreateProcessW,
    WaitForSingleObject,
    TerminateProcess,
    GetModuleFileNameW,
    GetCurrentDirectoryW,
    CreateEventW,
    OpenEventW,
    SetEvent,
    CreateFileW,            // a file
    CreateFileWOnMailslot,  // a mailslot's client end
    WriteFile,
    OpenFileMappingW,
    MapViewOfFile,
    FindFirstFileW,
    FindNextFileW,
    CreateDirectoryW,
    CopyFileW,
    GetFileAttributesW,
    SetFileAttributesW,
    DeleteFileW,
    GetUserObjectInformationW,
    LoadIconW,
    DialogBoxParamW,
    SetTimer,
    MessageBoxW,
    // Access tokens and the shell's process.
    OpenProcessToken,
    OpenProcess,
    DuplicateTokenEx,
    CreateProcessWithTokenW,
    GetWindowThreadProcessId,
    // The update log's.
    SHGetKnownFolderPath,
    GetUserNameW,
    WriteFileToDisk,  // WriteFile on a file; WriteFile above is a mailslot's
    FlushFileBuffers,
    CreateMutexW,
    // The privileged runs' guard: opened for a wait, in its private namespace.
    OpenMutexW,
    CreateBoundaryDescriptorW,
    AddSIDToBoundaryDescriptor,
    AddIntegrityLabelToBoundaryDescriptor,
    CreatePrivateNamespaceW,
    OpenPrivateNamespaceW,
    // The update log's folder, made with its own security descriptor.
    ConvertStringSecurityDescriptorToSecurityDescriptorW,
    // The desktop restart with the rights of the session's user.
    WTSQueryUserToken,
    WTSQuerySessionInformationW,
    LookupAccountSidW,
    CreateEnvironmentBlock,
    CreateProcessAsUserW,
    CoInitializeEx,
    ShellExecuteThroughDesktopShell,
    // The update log's folder held open by handle.
    NtCreateFile,
    SetKernelObjectSecurity,
    GetSecurityInfo,
    SetFileInformationByHandle,
    AdjustTokenPrivileges,
};

const char* CallName(Call call);

// The errors the call fails with on Windows for reasons outside the caller, most common first.
const std::vector<os::Dword>& RealErrors(Call call);

struct InjectedFault {
    std::uint64_t callNumber;  // 1 for the run's first counted call
    Call call;
    os::Dword error;
};

class Faults {
public:
    // Set-up. The callNumber-th counted call of the run fails with the errorIndex-th of
    // its real errors (taken round when the call has fewer).
    void FailCall(std::uint64_t callNumber, std::size_t errorIndex = 0);
    // The occurrence-th call of one kind (1 for the first) fails with error.
    void FailKind(Call call, std::uint64_t occurrence, os::Dword error);

    // Inspection.
    std::uint64_t Count() const { return made_.size(); }
    const std::vector<Call>& Made() const { return made_; }  // every counted call, in order
    const std::optional<InjectedFault>& Injected() const { return injected_; }
    bool InjectedInto(Call call) const { return injected_ && injected_->call == call; }
    // The number of calls of that kind made, and the position of the last (0: none).
    std::uint64_t CountOf(Call call) const;
    std::uint64_t LastOf(Call call) const;

    // Used by the os:: functions, under the world lock: counts the call and gives the
    // error it is to fail with, if it is the chosen one.
    std::optional<os::Dword> Next(Call call);

private:
    struct ByNumber {
        std::uint64_t callNumber;
        std::size_t errorIndex;
    };
    struct ByKind {
        Call call;
        std::uint64_t occurrence;
        os::Dword error;
    };
    std::optional<ByNumber> byNumber_;
    std::optional<ByKind> byKind_;
    std::vector<Call> made_;
    std::optional<InjectedFault> injected_;
};

}  // namespace sim
