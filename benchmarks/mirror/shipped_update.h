// The copy step of an interactive update as the dialog runs it: the package listed by
// the mirror's rules, then the shipped mirror with its progress set on a real progress
// bar and painted at once at each look at the queue; and the listing alone.
#pragma once

#include "copy_result.h"

namespace bench {

// Lists the current folder (the package) and mirrors it into `dest` (no trailing
// backslash), the bar shown on a window of its own; timed from the listing's start.
CopyResult ShippedUpdate(const wchar_t* dest);

// The listing alone: seconds, and the files it counted as tried and as copied.
CopyResult ShippedListing();

}  // namespace bench
