// Processes, waiting and the calling process's own module and folder.
#include <cstddef>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

static_assert(sizeof(StartupInfo) == sizeof(STARTUPINFOW));
static_assert(offsetof(StartupInfo, cb) == offsetof(STARTUPINFOW, cb));
static_assert(offsetof(StartupInfo, reserved) == offsetof(STARTUPINFOW, lpReserved));
static_assert(offsetof(StartupInfo, desktop) == offsetof(STARTUPINFOW, lpDesktop));
static_assert(offsetof(StartupInfo, title) == offsetof(STARTUPINFOW, lpTitle));
static_assert(offsetof(StartupInfo, x) == offsetof(STARTUPINFOW, dwX));
static_assert(offsetof(StartupInfo, y) == offsetof(STARTUPINFOW, dwY));
static_assert(offsetof(StartupInfo, xSize) == offsetof(STARTUPINFOW, dwXSize));
static_assert(offsetof(StartupInfo, ySize) == offsetof(STARTUPINFOW, dwYSize));
static_assert(offsetof(StartupInfo, xCountChars) == offsetof(STARTUPINFOW, dwXCountChars));
static_assert(offsetof(StartupInfo, yCountChars) == offsetof(STARTUPINFOW, dwYCountChars));
static_assert(offsetof(StartupInfo, fillAttribute) == offsetof(STARTUPINFOW, dwFillAttribute));
static_assert(offsetof(StartupInfo, flags) == offsetof(STARTUPINFOW, dwFlags));
static_assert(offsetof(StartupInfo, showWindow) == offsetof(STARTUPINFOW, wShowWindow));
static_assert(offsetof(StartupInfo, cbReserved2) == offsetof(STARTUPINFOW, cbReserved2));
static_assert(offsetof(StartupInfo, reserved2) == offsetof(STARTUPINFOW, lpReserved2));
static_assert(offsetof(StartupInfo, stdInput) == offsetof(STARTUPINFOW, hStdInput));
static_assert(offsetof(StartupInfo, stdOutput) == offsetof(STARTUPINFOW, hStdOutput));
static_assert(offsetof(StartupInfo, stdError) == offsetof(STARTUPINFOW, hStdError));
static_assert(sizeof(StartupInfo) == 104, "the size field the programs fill in");

static_assert(sizeof(ProcessInformation) == sizeof(PROCESS_INFORMATION));
static_assert(offsetof(ProcessInformation, process) == offsetof(PROCESS_INFORMATION, hProcess));
static_assert(offsetof(ProcessInformation, thread) == offsetof(PROCESS_INFORMATION, hThread));
static_assert(offsetof(ProcessInformation, processId) == offsetof(PROCESS_INFORMATION, dwProcessId));
static_assert(offsetof(ProcessInformation, threadId) == offsetof(PROCESS_INFORMATION, dwThreadId));

}  // namespace

Bool CreateProcessW(const Char* applicationName, Char* commandLine, Bool inheritHandles,
                    Dword creationFlags, void* environment, const Char* currentDirectory,
                    StartupInfo* startupInfo, ProcessInformation* processInformation) {
    return ::CreateProcessW(win32::W(applicationName), win32::W(commandLine), nullptr, nullptr, inheritHandles,
                            creationFlags, environment, win32::W(currentDirectory),
                            reinterpret_cast<STARTUPINFOW*>(startupInfo),
                            reinterpret_cast<PROCESS_INFORMATION*>(processInformation));
}

Dword WaitForSingleObject(Handle handle, Dword milliseconds) { return ::WaitForSingleObject(handle, milliseconds); }

Bool TerminateProcess(Handle process, Uint exitCode) { return ::TerminateProcess(process, exitCode); }

void Sleep(Dword milliseconds) { ::Sleep(milliseconds); }

std::uint64_t GetTickCount64() { return ::GetTickCount64(); }

Dword GetModuleFileNameW(Instance module, Char* buffer, Dword size) {
    return ::GetModuleFileNameW(reinterpret_cast<HMODULE>(module), win32::W(buffer), size);
}

Dword GetCurrentDirectoryW(Dword size, Char* buffer) { return ::GetCurrentDirectoryW(size, win32::W(buffer)); }

Dword GetLastError() { return ::GetLastError(); }

Bool CloseHandle(Handle handle) { return ::CloseHandle(handle); }

}  // namespace os
