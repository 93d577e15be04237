// The process's window station and its flags (visible or not).
#include <cstddef>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

static_assert(sizeof(UserObjectFlags) == sizeof(USEROBJECTFLAGS));
static_assert(offsetof(UserObjectFlags, inherit) == offsetof(USEROBJECTFLAGS, fInherit));
static_assert(offsetof(UserObjectFlags, reserved) == offsetof(USEROBJECTFLAGS, fReserved));
static_assert(offsetof(UserObjectFlags, flags) == offsetof(USEROBJECTFLAGS, dwFlags));
static_assert(kUoiFlags == UOI_FLAGS && kWsfVisible == WSF_VISIBLE);

}  // namespace

WinSta GetProcessWindowStation() { return reinterpret_cast<WinSta>(::GetProcessWindowStation()); }

Bool GetUserObjectInformationW(WinSta object, int index, void* info, Dword length, Dword* needed) {
    win32::DwordSlot neededSlot(needed);
    return ::GetUserObjectInformationW(reinterpret_cast<HANDLE>(object), index, info, length, neededSlot.get());
}

}  // namespace os
