// The real TarnVoskService.exe installed as "TarnVosk" through the service
// manager's own calls, in a folder of its own beside the stand-in TarnVosk.exe,
// with the manager and service handles held so that a status query is one call.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "standin/config.h"
#include "support/names.h"
#include "support/services.h"

namespace bench {

using e2e::OwnedScHandle;

class InstalledService {
public:
    // Places both programs and the stand-in's configuration in `folder` (ending
    // with a backslash) and installs the service; nothing and `error` set when not.
    static std::unique_ptr<InstalledService> Install(const std::wstring& folder, DWORD& error);
    InstalledService(const InstalledService&) = delete;
    InstalledService& operator=(const InstalledService&) = delete;
    // Stops the service if it runs and deletes it.
    ~InstalledService();

    const std::wstring& folder() const { return folder_; }
    DWORD Configure(const standin::Config& config) const;

    // Starts it, waiting out a database lock or the previous instance's last moments.
    DWORD Start() const;
    // One QueryServiceStatusEx on the held handle.
    std::optional<SERVICE_STATUS_PROCESS> Query() const;
    // Polls every `poll` until the state is `state`; false when `bound` passed first.
    bool WaitForState(DWORD state, std::chrono::milliseconds bound,
                      std::chrono::milliseconds poll = std::chrono::milliseconds(5)) const;
    // ControlService on the held handle; 0 or the error.
    DWORD Control(DWORD control) const;

private:
    InstalledService(std::wstring folder, OwnedScHandle manager, OwnedScHandle service);

    std::wstring folder_;
    OwnedScHandle manager_;
    OwnedScHandle service_;
};

using e2e::kServiceName;

// Stops and deletes a service "TarnVosk" that an interrupted run left behind.
DWORD RemoveLeftoverService();

}  // namespace bench
