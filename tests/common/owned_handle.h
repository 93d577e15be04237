// Owners for the handles of the test programs (the stand-in, the end-to-end
// helpers, the benchmarks): the programs' own owner template
// (platform/unique_handle.h), with its rule that an owner is empty when it holds
// the value its call returns on failure, and holds every other value as given.
#pragma once

#include <windows.h>

#include "platform/unique_handle.h"

namespace common {

template <typename T>
constexpr T Null() { return nullptr; }
inline HANDLE Invalid() { return INVALID_HANDLE_VALUE; }

// Empty when null: OpenProcess, CreateEventW, CreateFileMappingW, the service manager's calls, ...
template <typename T, auto Close>
using Owned = os::UniqueHandle<T, Close, &Null<T>>;
using OwnedHandle = Owned<HANDLE, &::CloseHandle>;

// Empty when INVALID_HANDLE_VALUE: CreateFileW, CreateMailslotW, CreateToolhelp32Snapshot.
using OwnedFile = os::UniqueHandle<HANDLE, &::CloseHandle, &Invalid>;
// FindFirstFileW's search, ended by FindClose.
using OwnedFind = os::UniqueHandle<HANDLE, &::FindClose, &Invalid>;

}  // namespace common
