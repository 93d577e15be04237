// Leaves nothing of a benchmark run behind: the service deleted, no stand-in of
// the benchmark's folder running.
#pragma once

#include <string>

namespace bench {

// True when nothing is left; what could not be removed is said on stderr.
bool CleanUp(const std::wstring& folder);

}  // namespace bench
