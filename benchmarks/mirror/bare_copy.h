// The floor for copying a tree with FindFirstFileW/CopyFileW: the same calls the
// mirror makes, straight Win32, without its rules, retries or strings.
#pragma once

#include "copy_result.h"

namespace bench {

// Copies the current folder's tree into `dest` (a folder, no trailing backslash),
// with source paths relative to the current folder as the mirror has them.
CopyResult BareCopy(const wchar_t* dest);

// The same walk without copying: the search and CreateDirectoryW only, each file
// counted as copied. Against the mirror with every file skipped, it shows what the
// mirror's own work per entry (its strings and skip rules) costs.
CopyResult BareWalk(const wchar_t* dest);

// Time spent in each kind of call, and how many there were.
struct CallTally {
    DWORD calls = 0;
    double seconds = 0;
};
struct CallProfile {
    CallTally search;         // FindFirstFileW, FindNextFileW, FindClose
    CallTally createFolder;   // CreateDirectoryW
    CallTally copySmall;      // CopyFileW of files below 1 MiB
    CallTally copyLarge;      // CopyFileW of the rest
};

// The same walk with a stopwatch around every call: where the time of this way
// of copying goes. Slower than BareCopy by the stopwatches.
CopyResult ProfiledBareCopy(const wchar_t* dest, CallProfile* profile);

}  // namespace bench
