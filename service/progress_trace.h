// The service host's only log: the last step reached and the last path used, left
// in the product key so that how far a service start got can be read afterwards.
#pragma once

#include "platform/os_types.h"

namespace service {

// Step codes for "serviceProgress". A support engineer reads them against the table in README.md.
namespace progress {
inline constexpr os::Dword kProcessEntry = 0;
inline constexpr os::Dword kDispatcherReturned = 1;
inline constexpr os::Dword kDispatcherFailed = 2;
inline constexpr os::Dword kServiceMainEntered = 100;
inline constexpr os::Dword kHandlerRegistered = 101;
inline constexpr os::Dword kStartPendingReported = 102;
inline constexpr os::Dword kLaunchCycleTop = 103;
inline constexpr os::Dword kModulePathObtained = 104;
inline constexpr os::Dword kCurrentFolderObtained = 105;
inline constexpr os::Dword kCommandLineBuilt = 106;
inline constexpr os::Dword kAboutToLaunch = 107;
inline constexpr os::Dword kLaunchPauseOver = 108;
inline constexpr os::Dword kRunningReported = 109;
inline constexpr os::Dword kWaitTimedOut = 110;
inline constexpr os::Dword kWaitTimedOutWhileStopping = 111;
inline constexpr os::Dword kWaitEnded = 112;
inline constexpr os::Dword kChildHandlesClosed = 113;
inline constexpr os::Dword kStoppedReported = 114;
inline constexpr os::Dword kLaunchFailed = 115;
inline constexpr os::Dword kStoppedWithLaunchError = 116;
inline constexpr os::Dword kLaunchCycleEnd = 117;
inline constexpr os::Dword kServiceMainReturns = 118;
}  // namespace progress

// Writes "serviceProgress". False when the product key could not be opened (nothing written).
bool TraceProgress(os::Dword code);

// Writes "servicePath" without its terminating NUL. False when the key could not be opened.
bool TracePath(const os::Char* text);

}  // namespace service
