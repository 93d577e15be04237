// The updater's MirrorFolder as it ships, over the real calls.
#pragma once

#include "copy_result.h"

namespace bench {

// Mirrors the current folder (the package, as the updater's working folder) into
// `dest` (a folder, no trailing backslash).
CopyResult ShippedMirror(const wchar_t* dest);

}  // namespace bench
