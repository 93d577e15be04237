// The desktop session and its user: the session a process runs in, the user token of a
// session, the names of its user and of an account, the user's environment block, and
// a start with a primary token.
#include <userenv.h>
#include <wtsapi32.h>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

static_assert(kWtsUserName == WTSUserName && kWtsDomainName == WTSDomainName);
static_assert(kSidTypeUser == SidTypeUser);

}  // namespace

Bool ProcessIdToSessionId(Dword processId, Dword* sessionId) {
    win32::DwordSlot id(sessionId);
    return ::ProcessIdToSessionId(processId, id.get());
}

Bool WTSQueryUserToken(Ulong sessionId, Handle* token) { return ::WTSQueryUserToken(sessionId, token); }

Bool WTSQuerySessionInformationW(Handle server, Dword sessionId, int infoClass, Char** buffer, Dword* bytesReturned) {
    win32::DwordSlot bytes(bytesReturned);
    LPWSTR text = nullptr;
    const BOOL ok =
        ::WTSQuerySessionInformationW(server, sessionId, static_cast<WTS_INFO_CLASS>(infoClass), &text, bytes.get());
    *buffer = win32::FromW(text);
    return ok;
}

void WTSFreeMemory(void* memory) { ::WTSFreeMemory(memory); }

Bool LookupAccountSidW(const Char* systemName, const void* sid, Char* name, Dword* nameLength, Char* domainName,
                       Dword* domainLength, int* use) {
    win32::DwordSlot nameSlot(nameLength);
    win32::DwordSlot domainSlot(domainLength);
    SID_NAME_USE kind = SidTypeUnknown;
    const BOOL ok = ::LookupAccountSidW(win32::W(systemName), const_cast<void*>(sid), win32::W(name), nameSlot.get(),
                                        win32::W(domainName), domainSlot.get(), &kind);
    if (use) *use = kind;
    return ok;
}

Bool CreateEnvironmentBlock(void** environment, Handle token, Bool inherit) {
    return ::CreateEnvironmentBlock(environment, token, inherit);
}

Bool DestroyEnvironmentBlock(void* environment) { return ::DestroyEnvironmentBlock(environment); }

Bool CreateProcessAsUserW(Handle token, const Char* applicationName, Char* commandLine, Bool inheritHandles,
                          Dword creationFlags, void* environment, const Char* currentDirectory,
                          StartupInfo* startupInfo, ProcessInformation* processInformation) {
    return ::CreateProcessAsUserW(token, win32::W(applicationName), win32::W(commandLine), nullptr, nullptr,
                                  inheritHandles, creationFlags, environment, win32::W(currentDirectory),
                                  reinterpret_cast<STARTUPINFOW*>(startupInfo),
                                  reinterpret_cast<PROCESS_INFORMATION*>(processInformation));
}

}  // namespace os
