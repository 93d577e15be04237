// What a row of the service-manager client table needs arranged: one service in a
// chosen state, and the caller's rights. The simulated binding adds the service to
// the simulated manager; the real one installs the seam's test service and drives it
// into the state with the manager's own calls.
#pragma once

#include <memory>

#include "platform/os_types.h"

namespace contract {

class ServiceClientArranger {
public:
    virtual ~ServiceClientArranger() = default;

    // The service's name, as installed.
    virtual const os::Char* Name() const = 0;
    // Installs it and brings it into state: STOPPED (never started), RUNNING, or
    // STOP_PENDING (a stop accepted and held there). Its stops stay STOP_PENDING until
    // AwaitState lets them go on. True once it is there.
    virtual bool Install(os::Dword state) = 0;
    // The caller runs as a standard user, not as an administrator (the real binding
    // cannot arrange it: Wine runs every program as one administrator).
    virtual void AsStandardUser() = 0;
    // Lets a held stop go on and waits until the service is in state; true once it is.
    virtual bool AwaitState(os::Dword state) = 0;
};

// Defined by each binding.
std::unique_ptr<ServiceClientArranger> MakeServiceClientArranger();

}  // namespace contract
