// The floor for copying a tree with FindFirstFileW/CopyFileW: the same calls the
// mirror makes, straight Win32, without its rules, retries or strings.
#pragma once

#include "copy_result.h"

namespace bench {

// Copies the current folder's tree into `dest` (a folder, no trailing backslash),
// with source paths relative to the current folder as the mirror has them.
CopyResult BareCopy(const wchar_t* dest);

}  // namespace bench
