// The service control manager as a client sees it: services whose states come from
// the test or from the simulated service process's own reports (see
// service_dispatcher.h), stop controls that are refused or take effect after a
// chosen time, and every call with the access it asked for.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/clock.h"
#include "platform/sim/text.h"

namespace sim {

struct Service {
    // What a query reports: the service's last report, or what the test set.
    os::Dword state = os::kServiceStopped;
    os::Dword serviceType = os::kServiceWin32OwnProcess;
    os::Dword controlsAccepted = 0;
    os::Dword deniedRights = 0;  // OpenServiceW asking for any of these fails with 5
    // Test-only, no Windows counterpart, for a service no simulated process runs: a
    // stop control on a RUNNING service is refused with this error, or accepted
    // (STOP_PENDING) and STOPPED stopsAfter later; nullopt there: never stops.
    std::optional<os::Dword> stopError;
    std::optional<Millis> stopsAfter = 0;
    // Test-only fault: QueryServiceStatus fails with queryError from this time on.
    std::optional<Millis> queryFailsFrom;
    os::Dword queryError = os::kErrorAccessDenied;
    std::optional<os::Dword> startError;  // StartServiceW fails with this error
    int startCount = 0;
    // Test-only, no Windows counterpart: runs under the world's lock when a control
    // reaches the service, before it is refused or accepted: shows a test the machine
    // as the service saw it then.
    // It reads the world directly; an os:: call from it would deadlock.
    std::function<void()> onControl;
};

struct ScCall {
    enum class Op { OpenManager, OpenService, Query, Control, Start, Close };
    Op op;
    os::String name;  // OpenService
    bool machineNull = false, databaseNull = false;  // OpenManager
    os::Dword access = 0;   // OpenManager, OpenService
    os::Dword control = 0;  // Control
    os::Dword argc = 0;     // Start
    bool argvNull = false;  // Start
    bool succeeded = false;
    os::Dword error = 0;
    os::Dword stateSeen = 0;  // Query: the state reported
    Millis at = 0;
};

class ServiceManager {
public:
    // Set-up.
    bool denyManager = false;  // OpenSCManagerW fails with 5 (not elevated)
    std::shared_ptr<Service> Add(const os::String& name, os::Dword state);

    // Inspection.
    std::shared_ptr<Service> Find(const os::String& name) const;
    const std::vector<ScCall>& Calls() const { return calls_; }

    // Used by the os:: functions.
    void Record(ScCall call) { calls_.push_back(std::move(call)); }
    struct OpenManager {
        os::Dword access;
    };
    struct OpenService {
        std::shared_ptr<Service> service;
        os::Dword access;
    };

private:
    std::map<os::String, std::shared_ptr<Service>, NoCaseLess> services_;
    std::vector<ScCall> calls_;
};

}  // namespace sim
