// Wine's own xcopy, started and waited for as a tool of its own.
#pragma once

#include <string>

#include "copy_result.h"

namespace bench {

// Runs xcopy.exe from the system folder with `arguments`, its output thrown away,
// and times it from CreateProcessW to the end of the wait: so the figure
// includes starting the process.
CopyResult RunXcopy(const std::wstring& arguments);

}  // namespace bench
