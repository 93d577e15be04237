#include "own_memory.h"

#include <psapi.h>

#include <cstdio>

namespace bench {
namespace {
constexpr SIZE_T kCheckBlockBytes = 16 * 1024 * 1024;
}  // namespace

OwnMemory ReadOwnMemory() {
    OwnMemory memory;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return memory;
    memory.peakWorkingSet = counters.PeakWorkingSetSize;
    memory.workingSet = counters.WorkingSetSize;
    memory.peakPagefile = counters.PeakPagefileUsage;
    memory.ok = true;
    return memory;
}

int CheckOwnMemoryFigures() {
    const OwnMemory before = ReadOwnMemory();
    auto* block =
        static_cast<unsigned char*>(::VirtualAlloc(nullptr, kCheckBlockBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!block || !before.ok) return 1;
    for (SIZE_T i = 0; i < kCheckBlockBytes; i += 4096) block[i] = 1;  // touched: committed pages need not be resident
    const OwnMemory after = ReadOwnMemory();
    ::VirtualFree(block, 0, MEM_RELEASE);
    if (!after.ok) return 1;
    std::printf("%llu %llu %llu\n", static_cast<unsigned long long>(before.peakWorkingSet),
                static_cast<unsigned long long>(after.peakWorkingSet), static_cast<unsigned long long>(kCheckBlockBytes));
    return 0;
}

}  // namespace bench
