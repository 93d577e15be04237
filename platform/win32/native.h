// Conversions between the seam's types and the platform's own, for the files of
// this folder only. The seam's text is UTF-16 like wchar_t on Windows, and its
// handle kinds are opaque pointers, so both pass through unchanged.
#pragma once

#include <windows.h>

#include "platform/os_types.h"

namespace os::win32 {

static_assert(sizeof(wchar_t) == sizeof(Char), "UTF-16 text passes through unchanged");
static_assert(sizeof(Dword) == sizeof(DWORD) && sizeof(Long) == sizeof(LONG) && sizeof(Bool) == sizeof(BOOL));
static_assert(sizeof(IntPtr) == sizeof(INT_PTR) && sizeof(LParam) == sizeof(LPARAM) &&
              sizeof(WParam) == sizeof(WPARAM) && sizeof(LResult) == sizeof(LRESULT));

inline const wchar_t* W(const Char* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* W(Char* text) { return reinterpret_cast<wchar_t*>(text); }
inline const Char* FromW(const wchar_t* text) { return reinterpret_cast<const Char*>(text); }
inline Char* FromW(wchar_t* text) { return reinterpret_cast<Char*>(text); }

// Copies a seam count into the platform's DWORD and back, so no pointer to one
// integer type is read as another.
class DwordSlot {
public:
    explicit DwordSlot(Dword* target) : target_(target), value_(target ? *target : 0) {}
    DwordSlot(const DwordSlot&) = delete;
    DwordSlot& operator=(const DwordSlot&) = delete;
    ~DwordSlot() {
        if (target_) *target_ = static_cast<Dword>(value_);
    }
    DWORD* get() { return target_ ? &value_ : nullptr; }

private:
    Dword* target_;
    DWORD value_;
};

}  // namespace os::win32
