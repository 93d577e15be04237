// Events, and the client end of a mailslot (opened like a file, written once).
#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {

Handle CreateEventW(Bool manualReset, Bool initialState) {
    return ::CreateEventW(nullptr, manualReset, initialState, nullptr);
}

Handle OpenEventW(Dword access, Bool inheritHandle, const Char* name) {
    return ::OpenEventW(access, inheritHandle, win32::W(name));
}

Bool SetEvent(Handle event) { return ::SetEvent(event); }

Handle CreateFileW(const Char* name, Dword access, Dword shareMode, Dword creationDisposition,
                   Dword flagsAndAttributes) {
    return ::CreateFileW(win32::W(name), access, shareMode, nullptr, creationDisposition, flagsAndAttributes,
                         nullptr);
}

Bool WriteFile(Handle file, const void* data, Dword size, Dword* written) {
    // The platform wants a count when there is no overlapped record.
    DWORD count = 0;
    const BOOL ok = ::WriteFile(file, data, size, &count, nullptr);
    if (written) *written = count;
    return ok;
}

}  // namespace os
