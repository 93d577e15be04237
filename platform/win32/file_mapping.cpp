// Named file mappings, opened by name, and their views.
#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {

Handle OpenFileMappingW(Dword access, Bool inheritHandle, const Char* name) {
    return ::OpenFileMappingW(access, inheritHandle, win32::W(name));
}

void* MapViewOfFile(Handle mapping, Dword access, Dword offsetHigh, Dword offsetLow, std::size_t bytes) {
    return ::MapViewOfFile(mapping, access, offsetHigh, offsetLow, bytes);
}

Bool UnmapViewOfFile(const void* view) { return ::UnmapViewOfFile(view); }

}  // namespace os
