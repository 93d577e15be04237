// Names shared by the seam tests and the test service they install.
#pragma once

#include "platform/os_types.h"

namespace seam_test {

inline constexpr const os::Char* kServiceName = u"TarnVoskSeamTest";
// Where the test service leaves what it saw (HKLM, 64-bit view).
inline constexpr const os::Char* kServiceKey = u"SOFTWARE\\TarnVoskSeamTest\\Service";
inline constexpr const os::Char* kScratchKey = u"SOFTWARE\\TarnVoskSeamTest\\Scratch";

inline constexpr int kDialogId = 102;
inline constexpr int kStatusId = 1000;

}  // namespace seam_test
