// Installing, starting, stopping, querying and deleting a service through the
// service control manager's own calls (Wine's `sc` cannot interrogate and its
// exit codes cannot be trusted).
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/owned_handle.h"

namespace e2e {

using OwnedScHandle = common::Owned<SC_HANDLE, &::CloseServiceHandle>;

// Creates an own-process, demand-start service running as LocalSystem; 0 or the error.
DWORD InstallService(const std::wstring& name, const std::wstring& binaryPath);
DWORD StartServiceByName(const std::wstring& name);
// Starts it, retrying within `bound` while the manager refuses starts because the
// prefix's own services are still starting (ERROR_SERVICE_DATABASE_LOCKED); 0 or the error.
DWORD StartServiceWhenUnlocked(const std::wstring& name, std::chrono::milliseconds bound);

struct ControlResult {
    DWORD error = 0;           // 0 when ControlService succeeded
    SERVICE_STATUS status{};   // what ControlService returned (also on some failures)
};
// Sends any control (stop, shutdown, interrogate, ...).
ControlResult ControlServiceByName(const std::wstring& name, DWORD control);

std::optional<SERVICE_STATUS> QueryServiceByName(const std::wstring& name);
// The status with the service process's id (QueryServiceStatusEx); the id is 0 while none runs.
std::optional<SERVICE_STATUS_PROCESS> QueryServiceProcessByName(const std::wstring& name);
// The same on a service handle opened with SERVICE_QUERY_STATUS.
std::optional<SERVICE_STATUS_PROCESS> QueryServiceProcess(SC_HANDLE service);
// True once the service reports `state` within `bound`.
bool WaitForServiceState(const std::wstring& name, DWORD state, std::chrono::milliseconds bound);

// Marks the service for deletion; 0, ERROR_SERVICE_DOES_NOT_EXIST or the error.
DWORD DeleteServiceByName(const std::wstring& name);
// Stops the service if it runs (waiting for STOPPED within `bound`) and deletes it.
DWORD RemoveService(const std::wstring& name, std::chrono::milliseconds bound);

}  // namespace e2e
