// The reliability tests' world: the service folder of the service tests with the
// stand-in beside it, plus what they watch across a run: the service host's
// process, its handle count and the stand-ins still running.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/owned_handle.h"
#include "support/service_fixture.h"
#include "support/services.h"

namespace e2e {

// The answer of one control, as ControlService gave it.
struct ControlAnswer {
    DWORD error = 0;
    DWORD state = 0;
    DWORD checkPoint = 0;
    DWORD win32ExitCode = 0;
};
std::string Describe(const ControlAnswer& answer);  // "state 4 check point 0 exit 0 error 0"
ControlAnswer Answer(const ControlResult& result);

// The process the manager started for the service, held open so its end can be seen.
struct HostProcess {
    DWORD pid = 0;
    common::OwnedHandle process;
};

// A started service once it runs: its host process and the stand-in's run.
struct RunningService {
    HostProcess host;
    StandinRun run;
};

class ReliabilityTest : public ServiceFolderTest {
protected:
    // Waits for RUNNING after a start, then for the `index`-th stand-in run to be
    // ready; nothing (with a failure) when either does not come.
    std::optional<RunningService> WhenRunning(std::size_t index = 0);
    // The running service's host process; empty (with a failure) when there is none.
    HostProcess OpenHost();
    // Its handle count now, with a failure when it cannot be read.
    std::optional<DWORD> HandleCount(const HostProcess& host);
    // True once the host process has ended within the bound.
    bool HostEnds(const HostProcess& host);
    // Every TarnVosk.exe still running anywhere in the prefix.
    std::vector<DWORD> RunningStandins() const;
};

}  // namespace e2e
