// What the running service host holds: private memory and handles, sampled
// twice while RUNNING to show whether either grows. Each figure is first tried
// on this process, so that one the platform does not really keep is called so
// rather than printed as a figure.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "installed_service.h"

namespace bench {

enum Figure : std::size_t {
    kPrivateUsage,   // PROCESS_MEMORY_COUNTERS_EX.PrivateUsage
    kPagefileUsage,  // PROCESS_MEMORY_COUNTERS.PagefileUsage, the same commit charge on Windows
    kHandleCount,    // GetProcessHandleCount
    kListedHandles,  // the process's entries in the system's handle list
    kFigureCount
};

struct Reading {
    std::optional<double> value;  // bytes or handles
    DWORD error = 0;              // why it is missing
};
using ResourceSample = std::array<Reading, kFigureCount>;

// One figure tried on this process: read before and after committing and
// touching a block of memory and opening a batch of handles.
struct FigureCheck {
    bool follows = false;  // it grew by what was done
    std::string seen;      // "0 -> 0", for the notes
};

struct ResourceUsage {
    DWORD error = 0;
    std::array<FigureCheck, kFigureCount> checks;
    ResourceSample early;  // 5 s after RUNNING was seen
    ResourceSample late;   // 60 s after
};

ResourceUsage MeasureResourceUsage(const InstalledService& service);
std::string ResourceTable(const ResourceUsage& usage);

}  // namespace bench
