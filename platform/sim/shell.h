// The simulated shell's known folders and the task allocator their paths come from.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "platform/os_types.h"

namespace sim {

struct KnownFolders {
    // Set-up: each known folder's path, without a trailing backslash, as Windows gives it.
    std::vector<std::pair<os::Guid, os::String>> paths = {{os::kFolderIdProgramData, u"C:\\ProgramData"},
                                                           {os::kFolderIdLocalAppData, u"C:\\Users\\User\\AppData\\Local"}};

    // Inspection: blocks handed out by SHGetKnownFolderPath and not yet freed.
    std::set<const void*> allocated;
};

}  // namespace sim
