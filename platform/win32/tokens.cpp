// Access tokens, and the process behind the shell's desktop window.
#include <cstddef>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

static_assert(sizeof(TokenUser) == sizeof(TOKEN_USER));
static_assert(offsetof(TokenUser, user) == offsetof(TOKEN_USER, User));
static_assert(offsetof(SidAndAttributes, sid) == offsetof(SID_AND_ATTRIBUTES, Sid));
static_assert(offsetof(SidAndAttributes, attributes) == offsetof(SID_AND_ATTRIBUTES, Attributes));
static_assert(sizeof(TokenElevation) == sizeof(TOKEN_ELEVATION));
static_assert(kTokenUserClass == ::TokenUser && kTokenTypeClass == ::TokenType && kTokenElevationClass == ::TokenElevation);
static_assert(kSecurityImpersonation == SecurityImpersonation);
static_assert(kTokenPrimary == TokenPrimary && kTokenImpersonation == TokenImpersonation);
static_assert(kTokenAllAccess == TOKEN_ALL_ACCESS && kTokenQuery == TOKEN_QUERY && kTokenDuplicate == TOKEN_DUPLICATE &&
              kTokenAssignPrimary == TOKEN_ASSIGN_PRIMARY);
static_assert(kProcessQueryLimitedInformation == PROCESS_QUERY_LIMITED_INFORMATION);

}  // namespace

Handle GetCurrentProcess() { return ::GetCurrentProcess(); }

Handle OpenProcess(Dword desiredAccess, Bool inheritHandle, Dword processId) {
    return ::OpenProcess(desiredAccess, inheritHandle, processId);
}

Bool OpenProcessToken(Handle process, Dword desiredAccess, Handle* token) {
    return ::OpenProcessToken(process, desiredAccess, token);
}

Bool GetTokenInformation(Handle token, int informationClass, void* information, Dword length, Dword* returnLength) {
    win32::DwordSlot needed(returnLength);
    return ::GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(informationClass), information, length,
                                 needed.get());
}

Bool DuplicateTokenEx(Handle existingToken, Dword desiredAccess, int impersonationLevel, int tokenType,
                      Handle* newToken) {
    return ::DuplicateTokenEx(existingToken, desiredAccess, nullptr,
                              static_cast<SECURITY_IMPERSONATION_LEVEL>(impersonationLevel),
                              static_cast<TOKEN_TYPE>(tokenType), newToken);
}

Bool CreateProcessWithTokenW(Handle token, Dword logonFlags, const Char* applicationName, Char* commandLine,
                             Dword creationFlags, void* environment, const Char* currentDirectory,
                             StartupInfo* startupInfo, ProcessInformation* processInformation) {
    return ::CreateProcessWithTokenW(token, logonFlags, win32::W(applicationName), win32::W(commandLine),
                                     creationFlags, environment, win32::W(currentDirectory),
                                     reinterpret_cast<STARTUPINFOW*>(startupInfo),
                                     reinterpret_cast<PROCESS_INFORMATION*>(processInformation));
}

Hwnd GetShellWindow() { return reinterpret_cast<Hwnd>(::GetShellWindow()); }

Dword GetWindowThreadProcessId(Hwnd window, Dword* processId) {
    win32::DwordSlot id(processId);
    return ::GetWindowThreadProcessId(reinterpret_cast<HWND>(window), id.get());
}

}  // namespace os
