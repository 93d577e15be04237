// Known folders (the machine's program data) and the task allocator their paths come from.
#include <shlobj.h>

#include <cstring>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {

static_assert(sizeof(Guid) == sizeof(GUID));

HResult SHGetKnownFolderPath(const Guid& folderId, Dword flags, Handle token, Char** path) {
    GUID id;
    std::memcpy(&id, &folderId, sizeof id);
    PWSTR found = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, flags, token, &found);
    *path = win32::FromW(found);
    return result;
}

void CoTaskMemFree(void* memory) { ::CoTaskMemFree(memory); }

}  // namespace os
