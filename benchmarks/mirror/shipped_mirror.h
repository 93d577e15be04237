// The updater's MirrorFolder as it ships, over the real calls.
#pragma once

#include "copy_result.h"

namespace bench {

// Mirrors the current folder (the package, as the updater's working folder) into
// `dest` (a folder, no trailing backslash).
CopyResult ShippedMirror(const wchar_t* dest);

// The mirror from `source` (relative to the current folder, ending with a
// backslash) instead of the working folder itself. Given a folder whose name
// holds a runtime library's name, it walks the whole tree and copies nothing.
CopyResult ShippedMirrorFrom(const wchar_t* source, const wchar_t* dest);

}  // namespace bench
