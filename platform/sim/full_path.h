// The full form of a path, as the platform makes it before every file call:
// forward slashes become backslashes, relative and drive-relative paths are taken
// from the current folder, runs of separators are collapsed, "." and ".." are
// applied (never above the root), a segment's single trailing period goes, and
// trailing periods and spaces go from a last segment without a backslash after it.
#pragma once

#include <optional>

#include "platform/os_types.h"

namespace sim {

// nullopt with *error set when the path has no full form. Reads the process's
// current folder: call with the world's lock held.
std::optional<os::String> FullPathOf(const os::String& path, os::Dword* error = nullptr);

}  // namespace sim
