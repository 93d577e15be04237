// Copies the update package's tree over the installation folder.
#pragma once

#include <cstdint>

#include "platform/os_types.h"

// Files the mirror tried to copy, and those it copied. Never reset.
extern std::uint32_t g_filesTotal;
extern std::uint32_t g_filesCopied;

// source: "" for the working folder, else a sub-folder ending with a backslash;
// dest: the matching installation folder, ending with a backslash. Creates missing
// sub-folders, overwrites, never deletes; skips the updater and the runtime
// libraries; gives a locked file 40 one-second attempts. A folder that cannot be
// listed in full counts as one entry tried and not copied.
void MirrorFolder(const os::String& source, const os::String& dest);
