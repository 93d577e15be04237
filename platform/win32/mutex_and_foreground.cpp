// One run at a time: the named mutex, in the global name space or in a private
// namespace, and the window of a run already going.
#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

static_assert(kSynchronize == SYNCHRONIZE && kMutexAllAccess == MUTEX_ALL_ACCESS);
static_assert(kPrivateNamespaceFlagDestroy == PRIVATE_NAMESPACE_FLAG_DESTROY);

// The seam's attributes as the platform's record (their layouts are checked beside
// CreateDirectoryW).
SECURITY_ATTRIBUTES* Native(const SecurityAttributes* attributes, SECURITY_ATTRIBUTES& out) {
    if (!attributes) return nullptr;
    out.nLength = attributes->length;
    out.lpSecurityDescriptor = attributes->securityDescriptor;
    out.bInheritHandle = attributes->inheritHandle;
    return &out;
}

}  // namespace

Handle CreateMutexW(const SecurityAttributes* attributes, Bool initialOwner, const Char* name) {
    SECURITY_ATTRIBUTES native{};
    return ::CreateMutexW(Native(attributes, native), initialOwner, win32::W(name));
}

Handle OpenMutexW(Dword desiredAccess, Bool inheritHandle, const Char* name) {
    return ::OpenMutexW(desiredAccess, inheritHandle, win32::W(name));
}

Bool ReleaseMutex(Handle mutex) { return ::ReleaseMutex(mutex); }

Handle CreateBoundaryDescriptorW(const Char* name, Dword flags) {
    return ::CreateBoundaryDescriptorW(win32::W(name), flags);
}

Bool AddSIDToBoundaryDescriptor(Handle* boundaryDescriptor, const void* requiredSid) {
    return ::AddSIDToBoundaryDescriptor(boundaryDescriptor, const_cast<void*>(requiredSid));
}

Bool AddIntegrityLabelToBoundaryDescriptor(Handle* boundaryDescriptor, const void* integrityLabel) {
    return ::AddIntegrityLabelToBoundaryDescriptor(boundaryDescriptor, const_cast<void*>(integrityLabel));
}

void DeleteBoundaryDescriptor(Handle boundaryDescriptor) { ::DeleteBoundaryDescriptor(boundaryDescriptor); }

Handle CreatePrivateNamespaceW(const SecurityAttributes* privateNamespaceAttributes, Handle boundaryDescriptor,
                               const Char* aliasPrefix) {
    SECURITY_ATTRIBUTES native{};
    return ::CreatePrivateNamespaceW(Native(privateNamespaceAttributes, native), boundaryDescriptor,
                                     win32::W(aliasPrefix));
}

Handle OpenPrivateNamespaceW(Handle boundaryDescriptor, const Char* aliasPrefix) {
    return ::OpenPrivateNamespaceW(boundaryDescriptor, win32::W(aliasPrefix));
}

Bool ClosePrivateNamespace(Handle handle, Dword flags) { return ::ClosePrivateNamespace(handle, flags) ? kTrue : kFalse; }

Hwnd FindWindowW(const Char* className, const Char* windowName) {
    return reinterpret_cast<Hwnd>(::FindWindowW(win32::W(className), win32::W(windowName)));
}

Bool SetForegroundWindow(Hwnd window) { return ::SetForegroundWindow(reinterpret_cast<HWND>(window)); }

}  // namespace os
