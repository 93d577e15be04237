// What a row of the service-side table needs arranged: the seam's test service
// (tests/contract/test_service.h) run as the service manager runs it, or by hand. The
// simulated binding runs its body under the simulated dispatcher, which delivers each
// control straight to the handler (a test-only ability); the real one installs it
// with Wine's service manager and sends the controls through the manager.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/os_types.h"

namespace contract {

class ServiceSideArranger {
public:
    virtual ~ServiceSideArranger() = default;

    // Starts the service as the manager does, sends each control once it is RUNNING (each
    // after the handler has seen the one before) and returns once its dispatcher call has
    // returned. What a client's query saw while it was RUNNING, before the controls.
    virtual std::optional<os::ServiceStatus> RunStarted(const std::vector<os::Dword>& controls) = 0;
    // Runs the service's program by hand, not started by the manager, until it ends;
    // its exit code.
    virtual std::optional<os::Dword> RunFromConsole() = 0;
};

// Defined by each binding.
std::unique_ptr<ServiceSideArranger> MakeServiceSideArranger();

}  // namespace contract
