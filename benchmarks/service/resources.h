// What the running service host holds: private memory and handles, sampled
// twice while RUNNING to show whether either grows.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "installed_service.h"

namespace bench {

struct ResourceSample {
    std::optional<SIZE_T> privateBytes;   // PROCESS_MEMORY_COUNTERS_EX.PrivateUsage
    DWORD memoryError = 0;                // why it is missing
    std::optional<DWORD> handles;         // GetProcessHandleCount
    DWORD handleError = 0;
};

// Whether this platform's figures follow what a process does: this process's
// private memory after committing and touching a block, its handle count after
// opening a batch of handles.
struct FiguresCheck {
    bool memoryFollows = false;
    bool handlesFollow = false;
    std::string detail;  // what was seen, for the notes
};

struct ResourceUsage {
    DWORD error = 0;
    FiguresCheck check;
    ResourceSample early;  // 5 s after RUNNING was seen
    ResourceSample late;   // 60 s after
};

ResourceUsage MeasureResourceUsage(const InstalledService& service);
std::string ResourceTable(const ResourceUsage& usage);

}  // namespace bench
