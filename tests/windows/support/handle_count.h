// How many handles a process holds, as the system counts them.
#pragma once

#include <windows.h>

#include <optional>

namespace e2e {

// GetProcessHandleCount where it answers; Wine's answers 0 for every process, so
// there the entries of the system's handle table owned by `pid` are counted.
// Nothing when the process cannot be opened or neither way answers.
std::optional<DWORD> ProcessHandleCount(DWORD pid);

// The entries of the system's handle table owned by `pid` alone; nothing, and
// the NTSTATUS in `failure` when given, if the table cannot be read.
std::optional<DWORD> HandlesInSystemTable(DWORD pid, LONG* failure = nullptr);

}  // namespace e2e
