#include "common/precise_clock.h"

#include <windows.h>

namespace common {
namespace {

using ReadTime = void(WINAPI*)(FILETIME*);

// Looked up at run time: the precise call is missing before Windows 8, and the
// headers declare it only for builds that require Windows 8.
ReadTime PreciseReader() {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel ? ::GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
    return found ? reinterpret_cast<ReadTime>(reinterpret_cast<void (*)()>(found)) : &::GetSystemTimeAsFileTime;
}

}  // namespace

std::uint64_t PreciseNow() {
    static const ReadTime read = PreciseReader();
    FILETIME now;
    read(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

double MillisecondsBetween(std::uint64_t earlier, std::uint64_t later) {
    const double ticks = later >= earlier ? static_cast<double>(later - earlier) : -static_cast<double>(earlier - later);
    return ticks / 10000.0;
}

}  // namespace common
