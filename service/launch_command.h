// Where the main application is launched from: the service's own folder, found
// through the module path (or, failing that, the current folder).
#pragma once

#include <array>

#include "platform/os_types.h"

namespace service {

inline constexpr std::size_t kLaunchBufferChars = 512;
using LaunchBuffer = std::array<os::Char, kLaunchBufferChars>;

// One launch cycle's three buffers, each an empty string to begin with.
struct LaunchBuffers {
    LaunchBuffer folder{};
    LaunchBuffer commandLine{};
    LaunchBuffer workingFolder{};
};

// Fills the buffers and traces which path answered (104 or 105, with "servicePath").
// With neither path the command line and working folder stay empty and 0 is returned:
// the launch then fails and reports why. A path that was cut off, or a folder whose
// quoted command line would not fit, gives ERROR_FILENAME_EXCED_RANGE: nothing may be
// launched from a path that is not the real one.
os::Dword PrepareLaunch(LaunchBuffers& buffers);

}  // namespace service
