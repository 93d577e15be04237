// The benchmark process's own memory figures, as K32GetProcessMemoryInfo gives them.
#pragma once

#include <windows.h>

namespace bench {

struct OwnMemory {
    SIZE_T peakWorkingSet = 0;
    SIZE_T workingSet = 0;
    SIZE_T peakPagefile = 0;  // peak commit charge
    bool ok = false;
};

OwnMemory ReadOwnMemory();

// Whether the peak working set follows what this process does here: it is read
// around touching a fresh 16 MiB block. Prints "<before> <after> <block>" in bytes.
int CheckOwnMemoryFigures();

}  // namespace bench
