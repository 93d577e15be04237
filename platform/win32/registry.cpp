// Registry calls. Keys are created without a class or security attributes.
#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

// The seam spells HKLM zero-extended; the platform's predefined key is the
// sign-extended 32-bit value, so map it rather than rely on the system truncating.
HKEY Native(Key key) {
    if (key == HKeyLocalMachine()) return HKEY_LOCAL_MACHINE;
    return reinterpret_cast<HKEY>(key);
}

}  // namespace

Long RegCreateKeyExW(Key root, const Char* subKey, Dword options, Dword access, Key* result) {
    HKEY opened = nullptr;
    const LONG status = ::RegCreateKeyExW(Native(root), win32::W(subKey), 0, nullptr, options, access, nullptr,
                                          &opened, nullptr);
    if (result) *result = status == ERROR_SUCCESS ? reinterpret_cast<Key>(opened) : nullptr;
    return status;
}

Long RegOpenKeyExW(Key root, const Char* subKey, Dword options, Dword access, Key* result) {
    HKEY opened = nullptr;
    const LONG status = ::RegOpenKeyExW(Native(root), win32::W(subKey), options, access, &opened);
    if (result) *result = status == ERROR_SUCCESS ? reinterpret_cast<Key>(opened) : nullptr;
    return status;
}

Long RegQueryValueExW(Key key, const Char* valueName, Dword* type, void* data, Dword* size) {
    win32::DwordSlot typeSlot(type);
    win32::DwordSlot sizeSlot(size);
    return ::RegQueryValueExW(Native(key), win32::W(valueName), nullptr, typeSlot.get(),
                              static_cast<BYTE*>(data), sizeSlot.get());
}

Long RegSetValueExW(Key key, const Char* valueName, Dword type, const void* data, Dword size) {
    return ::RegSetValueExW(Native(key), win32::W(valueName), 0, type, static_cast<const BYTE*>(data), size);
}

Long RegCloseKey(Key key) { return ::RegCloseKey(Native(key)); }

}  // namespace os
