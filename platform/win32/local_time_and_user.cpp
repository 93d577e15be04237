// The local time, the calling process's id and the user it runs as.
#include <cstddef>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {

static_assert(sizeof(SystemTime) == sizeof(SYSTEMTIME));
static_assert(offsetof(SystemTime, milliseconds) == offsetof(SYSTEMTIME, wMilliseconds));

void GetLocalTime(SystemTime* time) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    *time = {now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

Dword GetCurrentProcessId() { return ::GetCurrentProcessId(); }

Bool GetUserNameW(Char* buffer, Dword* size) {
    win32::DwordSlot slot(size);
    return ::GetUserNameW(win32::W(buffer), slot.get());
}

}  // namespace os
