#include "platform/sim/faults.h"

#include <algorithm>

namespace sim {
namespace {

// Win32 error codes that only fault injection gives.
constexpr os::Dword kNotEnoughMemory = 8;
constexpr os::Dword kDiskFull = 112;
constexpr os::Dword kDependentServicesRunning = 1051;
constexpr os::Dword kServiceRequestTimeout = 1053;
constexpr os::Dword kServiceLogonFailed = 1069;
constexpr os::Dword kServiceNotInExe = 1083;
constexpr os::Dword kShutdownInProgress = 1115;
constexpr os::Dword kNoMoreUserHandles = 1158;
constexpr os::Dword kNoSystemResources = 1450;
constexpr os::Dword kIoDevice = 1117;
constexpr os::Dword kTrustFailure = 1789;  // ERROR_TRUSTED_RELATIONSHIP_FAILURE: no domain controller to ask
// HRESULTs.
constexpr os::Dword kEOutOfMemory = 0x8007000Eu;
constexpr os::Dword kEUnexpected = 0x8000FFFFu;
constexpr os::Dword kRpcEDisconnected = 0x80010108u;  // the shell's process ended during the call

struct Entry {
    Call call;
    const char* name;
    std::vector<os::Dword> errors;
};

// Left out, as they cannot fail for a correct caller: GetLastError, Sleep, GetTickCount64 and the slim
// locks (no failure to report); CloseHandle, RegCloseKey, CloseServiceHandle, FindClose,
// UnmapViewOfFile, KillTimer and EndDialog (they fail only on what is not open, a bug the
// handle table shows already); GetProcessWindowStation, GetModuleHandleW(null),
// GetDlgItem, SetWindowTextW and SendMessageW(WM_SETICON) on the program's own station,
// module and dialog; GetFullPathNameW and CompareStringOrdinal (arithmetic on the caller's
// own text and current folder, failing only on malformed input); PeekMessageW and
// IsHungAppWindow (a look at the thread's own queue, and a question with no failure);
// ReleaseMutex (fails only
// for a caller that does not own the mutex); FindWindowW (finding nothing is an answer,
// not a failure) and SetForegroundWindow (refused by the foreground rules, which a test
// sets up through Desktop::foregroundLocked).
const std::vector<Entry>& Table() {
    using namespace os;
    static const std::vector<Entry> table = {
        {Call::RegCreateKeyExW, "RegCreateKeyExW", {kErrorAccessDenied}},
        {Call::RegOpenKeyExW, "RegOpenKeyExW", {kErrorFileNotFound, kErrorAccessDenied}},
        {Call::RegQueryValueExW, "RegQueryValueExW", {kErrorFileNotFound}},  // deleted since the open
        {Call::RegSetValueExW, "RegSetValueExW", {kErrorAccessDenied}},
        {Call::StartServiceCtrlDispatcherW, "StartServiceCtrlDispatcherW", {kErrorFailedServiceControllerConnect}},
        {Call::RegisterServiceCtrlHandlerW, "RegisterServiceCtrlHandlerW", {kServiceNotInExe}},
        {Call::SetServiceStatus, "SetServiceStatus", {kErrorInvalidHandle}},
        {Call::OpenSCManagerW, "OpenSCManagerW", {kErrorAccessDenied}},
        {Call::OpenServiceW, "OpenServiceW", {kErrorAccessDenied, kErrorServiceDoesNotExist}},
        {Call::QueryServiceStatus, "QueryServiceStatus", {kErrorInvalidHandle, kErrorAccessDenied}},
        {Call::ControlService, "ControlService",
         {kErrorServiceCannotAcceptCtrl, kErrorServiceNotActive, kDependentServicesRunning, kServiceRequestTimeout,
          kShutdownInProgress}},
        {Call::StartServiceW, "StartServiceW",
         {kErrorServiceAlreadyRunning, kErrorServiceDisabled, kServiceRequestTimeout, kServiceLogonFailed,
          kErrorPathNotFound}},
        {Call::CreateProcessW, "CreateProcessW", {kErrorFileNotFound, kErrorAccessDenied}},
        {Call::WaitForSingleObject, "WaitForSingleObject", {kErrorInvalidHandle}},
        {Call::TerminateProcess, "TerminateProcess", {kErrorAccessDenied}},
        {Call::GetModuleFileNameW, "GetModuleFileNameW", {kErrorModNotFound}},
        {Call::GetCurrentDirectoryW, "GetCurrentDirectoryW", {kErrorFileNotFound}},
        {Call::CreateEventW, "CreateEventW", {kNoSystemResources}},
        {Call::OpenEventW, "OpenEventW", {kErrorFileNotFound, kErrorAccessDenied}},
        {Call::SetEvent, "SetEvent", {kErrorInvalidHandle}},
        {Call::CreateFileW, "CreateFileW", {kErrorAccessDenied, kErrorSharingViolation, os::kErrorFileExists, kDiskFull}},
        {Call::CreateFileWOnMailslot, "CreateFileW (mailslot)", {kErrorFileNotFound, kErrorAccessDenied}},
        {Call::WriteFile, "WriteFile", {kErrorAccessDenied}},
        {Call::OpenFileMappingW, "OpenFileMappingW", {kErrorFileNotFound, kErrorAccessDenied}},
        {Call::MapViewOfFile, "MapViewOfFile", {kErrorAccessDenied, kNotEnoughMemory}},
        {Call::FindFirstFileW, "FindFirstFileW", {kErrorPathNotFound, kErrorAccessDenied}},
        {Call::FindNextFileW, "FindNextFileW", {kErrorAccessDenied}},
        {Call::CreateDirectoryW, "CreateDirectoryW", {kErrorAccessDenied}},
        {Call::CopyFileW, "CopyFileW", {kErrorAccessDenied, kErrorSharingViolation, kDiskFull}},
        {Call::GetFileAttributesW, "GetFileAttributesW", {kErrorAccessDenied}},
        {Call::SetFileAttributesW, "SetFileAttributesW", {kErrorAccessDenied}},
        // Refused by the file's access list or its read-only bit, or the file (or stream) is in use.
        {Call::DeleteFileW, "DeleteFileW", {kErrorAccessDenied, kErrorSharingViolation}},
        {Call::GetUserObjectInformationW, "GetUserObjectInformationW", {kErrorAccessDenied}},
        {Call::LoadIconW, "LoadIconW", {kErrorResourceNameNotFound}},
        {Call::DialogBoxParamW, "DialogBoxParamW", {kNoMoreUserHandles, kNotEnoughMemory}},
        {Call::SetTimer, "SetTimer", {kNotEnoughMemory}},  // the documentation names no code
        {Call::MessageBoxW, "MessageBoxW", {kNotEnoughMemory}},
        // The shell's token: refused to us, the shell gone meanwhile (its window destroyed,
        // its process ended), the secondary logon service disabled, the privilege removed
        // by policy. GetTokenInformation and GetShellWindow are left out (see their files).
        {Call::OpenProcessToken, "OpenProcessToken", {kErrorAccessDenied}},
        {Call::OpenProcess, "OpenProcess", {kErrorAccessDenied, kErrorInvalidParameter}},
        {Call::DuplicateTokenEx, "DuplicateTokenEx", {kErrorAccessDenied, kNoSystemResources}},
        {Call::CreateProcessWithTokenW, "CreateProcessWithTokenW",
         {kErrorServiceDisabled, kErrorPrivilegeNotHeld, kErrorAccessDenied, kErrorFileNotFound}},
        {Call::GetWindowThreadProcessId, "GetWindowThreadProcessId", {kErrorInvalidWindowHandle}},
        // The update log's. GetLocalTime, GetCurrentProcessId and CoTaskMemFree cannot fail.
        {Call::SHGetKnownFolderPath, "SHGetKnownFolderPath",
         {static_cast<os::Dword>(kEFail), static_cast<os::Dword>(kEInvalidArg)}},  // HRESULTs
        {Call::GetUserNameW, "GetUserNameW", {kNotEnoughMemory}},  // the documentation names no code
        {Call::WriteFileToDisk, "WriteFile (file)", {kDiskFull, kErrorAccessDenied}},
        {Call::FlushFileBuffers, "FlushFileBuffers", {kIoDevice, kDiskFull}},
        // Someone else's mutex of that name whose descriptor grants us nothing; the name
        // taken by an event or mapping (one name space); the system out of resources.
        {Call::CreateMutexW, "CreateMutexW", {kErrorAccessDenied, kErrorInvalidHandle, kNoSystemResources}},
        // The same refused even the right to wait; gone since; the system out of resources.
        {Call::OpenMutexW, "OpenMutexW", {kErrorAccessDenied, kErrorFileNotFound, kNoSystemResources}},
        // The boundary's memory not to be had (the documentation names no code); the namespace
        // refused (made by another with a descriptor we may not open) or, for a creation, one
        // made meanwhile (183); the system out of resources. DeleteBoundaryDescriptor and
        // ClosePrivateNamespace are left out (they fail only on what is not open).
        {Call::CreateBoundaryDescriptorW, "CreateBoundaryDescriptorW", {kNotEnoughMemory}},
        {Call::AddSIDToBoundaryDescriptor, "AddSIDToBoundaryDescriptor", {kNotEnoughMemory}},
        {Call::AddIntegrityLabelToBoundaryDescriptor, "AddIntegrityLabelToBoundaryDescriptor", {kNotEnoughMemory}},
        {Call::CreatePrivateNamespaceW, "CreatePrivateNamespaceW",
         {kErrorAccessDenied, kErrorAlreadyExists, kNoSystemResources}},
        {Call::OpenPrivateNamespaceW, "OpenPrivateNamespaceW", {kErrorAccessDenied, kErrorFileNotFound, kNoSystemResources}},
        // The descriptor's memory not to be had; LocalFree is left out (it fails only on
        // memory that is not the caller's, a bug the handle table shows already). The
        // folder made with it is CreateDirectoryW above.
        {Call::ConvertStringSecurityDescriptorToSecurityDescriptorW, "ConvertStringSecurityDescriptorToSecurityDescriptorW",
         {kNotEnoughMemory}},
        // The desktop restart with the rights of the session's user. ProcessIdToSessionId
        // (of the program's own process), WTSFreeMemory and DestroyEnvironmentBlock (of what
        // the program was handed) and CoUninitialize are left out: they cannot fail for a
        // correct caller. The user signed off meanwhile; their profile not to be read;
        // the program file gone or refused; the shell refusing or ending during the call.
        {Call::WTSQueryUserToken, "WTSQueryUserToken", {os::kErrorNoToken, kErrorAccessDenied}},
        {Call::WTSQuerySessionInformationW, "WTSQuerySessionInformationW", {kNotEnoughMemory}},
        {Call::LookupAccountSidW, "LookupAccountSidW", {os::kErrorNoneMapped, kTrustFailure}},
        {Call::CreateEnvironmentBlock, "CreateEnvironmentBlock", {kErrorAccessDenied, kNotEnoughMemory}},
        {Call::CreateProcessAsUserW, "CreateProcessAsUserW",
         {kErrorFileNotFound, kErrorAccessDenied, kErrorPrivilegeNotHeld}},
        {Call::CoInitializeEx, "CoInitializeEx", {kEOutOfMemory, kEUnexpected}},  // HRESULTs
        {Call::ShellExecuteThroughDesktopShell, "ShellExecuteThroughDesktopShell",
         {static_cast<os::Dword>(kEFail), kRpcEDisconnected, static_cast<os::Dword>(os::kEAccessDenied)}},  // HRESULTs
        // The update log's folder held open by handle. Its NTSTATUS codes: refused by an access
        // list, a level held open by someone else without sharing, the disk full.
        // GetFileInformationByHandle and LookupPrivilegeValueW are left out: on a handle the
        // caller holds, and for a privilege every Windows knows, they fail only for a caller's
        // mistake.
        {Call::NtCreateFile, "NtCreateFile",
         {static_cast<os::Dword>(os::kStatusAccessDenied), static_cast<os::Dword>(os::kStatusSharingViolation),
          static_cast<os::Dword>(os::kStatusDiskFull)}},
        {Call::SetKernelObjectSecurity, "SetKernelObjectSecurity", {kErrorAccessDenied}},
        {Call::GetSecurityInfo, "GetSecurityInfo", {kErrorAccessDenied, kNotEnoughMemory}},
        {Call::SetFileInformationByHandle, "SetFileInformationByHandle", {kErrorAccessDenied}},
        {Call::AdjustTokenPrivileges, "AdjustTokenPrivileges", {kErrorAccessDenied}},
    };
    return table;
}

const Entry& EntryOf(Call call) {
    const auto& table = Table();
    return *std::find_if(table.begin(), table.end(), [call](const Entry& e) { return e.call == call; });
}

}  // namespace

const char* CallName(Call call) { return EntryOf(call).name; }

const std::vector<os::Dword>& RealErrors(Call call) { return EntryOf(call).errors; }

void Faults::FailCall(std::uint64_t callNumber, std::size_t errorIndex) { byNumber_ = ByNumber{callNumber, errorIndex}; }

void Faults::FailKind(Call call, std::uint64_t occurrence, os::Dword error) { byKind_ = ByKind{call, occurrence, error}; }

std::uint64_t Faults::CountOf(Call call) const {
    return static_cast<std::uint64_t>(std::count(made_.begin(), made_.end(), call));
}

std::uint64_t Faults::LastOf(Call call) const {
    for (std::size_t i = made_.size(); i > 0; --i)
        if (made_[i - 1] == call) return i;
    return 0;
}

std::optional<os::Dword> Faults::Next(Call call) {
    made_.push_back(call);
    const std::uint64_t number = made_.size();
    std::optional<os::Dword> error;
    if (byNumber_ && byNumber_->callNumber == number) {
        const auto& errors = RealErrors(call);
        error = errors[byNumber_->errorIndex % errors.size()];
    } else if (byKind_ && byKind_->call == call && CountOf(call) == byKind_->occurrence) {
        error = byKind_->error;
    }
    if (error) injected_ = InjectedFault{number, call, *error};
    return error;
}

}  // namespace sim
