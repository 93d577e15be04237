// The update log's folder: made with its own security descriptor, which comes from SDDL
// text and goes back to the local heap.
#include <cstddef>

#include "platform/os.h"
#include "platform/win32/native.h"  // windows.h, which sddl.h needs first

#include <sddl.h>

namespace os {

static_assert(sizeof(SecurityAttributes) == sizeof(SECURITY_ATTRIBUTES) &&
              offsetof(SecurityAttributes, securityDescriptor) == offsetof(SECURITY_ATTRIBUTES, lpSecurityDescriptor) &&
              offsetof(SecurityAttributes, inheritHandle) == offsetof(SECURITY_ATTRIBUTES, bInheritHandle));

Bool CreateDirectoryW(const Char* path, const SecurityAttributes* securityAttributes) {
    SECURITY_ATTRIBUTES attributes{};
    if (securityAttributes) {
        attributes.nLength = securityAttributes->length;
        attributes.lpSecurityDescriptor = securityAttributes->securityDescriptor;
        attributes.bInheritHandle = securityAttributes->inheritHandle;
    }
    return ::CreateDirectoryW(win32::W(path), securityAttributes ? &attributes : nullptr);
}

Bool ConvertStringSecurityDescriptorToSecurityDescriptorW(const Char* stringSecurityDescriptor, Dword revision,
                                                          void** securityDescriptor, Dword* size) {
    PSECURITY_DESCRIPTOR made = nullptr;
    ULONG length = 0;
    const BOOL ok = ::ConvertStringSecurityDescriptorToSecurityDescriptorW(win32::W(stringSecurityDescriptor), revision,
                                                                           &made, size ? &length : nullptr);
    *securityDescriptor = made;
    if (ok && size) *size = static_cast<Dword>(length);
    return ok;
}

void* LocalFree(void* memory) { return ::LocalFree(memory); }

}  // namespace os
