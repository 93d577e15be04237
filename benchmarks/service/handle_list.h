// A second way to count a process's handles: the system's list of every open
// handle, each with its owner's process id. Wine fills this list from its
// server's handle tables while its GetProcessHandleCount reports 0.
#pragma once

#include <windows.h>

#include <optional>

namespace bench {

// The handles `pid` holds, or nothing (and `error` set, an NTSTATUS) when the list is refused.
std::optional<DWORD> ListedHandleCount(DWORD pid, DWORD& error);

}  // namespace bench
