// What one timed copy of the package reports back.
#pragma once

#include <windows.h>

namespace bench {

struct CopyResult {
    double seconds = 0;
    DWORD filesTried = 0;   // files the tool set out to copy (0 where it does not tell)
    DWORD filesCopied = 0;  // of those, copied
    bool ok = false;        // the tool itself reported success
};

}  // namespace bench
