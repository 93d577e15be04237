// The simulated file system (grows with the updater).
#pragma once

namespace sim {

struct FileSystem {};

}  // namespace sim
