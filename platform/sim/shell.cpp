#include "platform/sim/shell.h"

#include <algorithm>

#include "platform/os.h"
#include "platform/sim/world.h"

namespace os {

HResult SHGetKnownFolderPath(const Guid& folderId, Dword /*flags*/, Handle /*token*/, Char** path) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    *path = nullptr;  // what the caller frees on a failure
    if (const auto error = w.faults.Next(sim::Call::SHGetKnownFolderPath)) return static_cast<HResult>(*error);
    const auto& paths = w.knownFolders.paths;
    const auto it = std::find_if(paths.begin(), paths.end(), [&](const auto& entry) { return entry.first == folderId; });
    if (it == paths.end()) return kEInvalidArg;  // not a known folder of this system
    const String& found = it->second;
    Char* block = new Char[found.size() + 1];
    found.copy(block, found.size());
    block[found.size()] = 0;
    w.knownFolders.allocated.insert(block);
    *path = block;
    return kSOk;
}

void CoTaskMemFree(void* memory) {
    if (!memory) return;  // allowed, and does nothing
    auto lock = sim::Lock();
    auto& allocated = sim::world().knownFolders.allocated;
    if (allocated.erase(memory) == 0) return;  // not ours: a bug the inspection shows as a leak elsewhere
    delete[] static_cast<Char*>(memory);
}

}  // namespace os
