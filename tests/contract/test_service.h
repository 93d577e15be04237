// A minimal service written against the seam, run by the service manager under Wine
// (seam_test_service.exe) and by the simulated dispatcher in the native tests. It
// leaves what it saw in the registry (seam_test::kServiceKey): its arguments, the
// controls delivered to its handler, its window station's flags, and how the
// dispatcher call ended.
#pragma once

namespace test_service {

// Values it reads from its key when ServiceMain starts.
// "holdStopPending" (DWORD 1): after a stop, it stays STOP_PENDING until "releaseStop" is 1.
inline constexpr const char16_t* kHoldValue = u"holdStopPending";
inline constexpr const char16_t* kReleaseValue = u"releaseStop";

// The program's body: connects to the service manager and runs until STOPPED.
// 0 once the dispatcher call has returned, 1 when it failed.
int Run();

}  // namespace test_service
