#include "reliability_fixture.h"

#include <gtest/gtest.h>

#include "support/handle_count.h"
#include "support/process.h"
#include "support/wait.h"

namespace e2e {

std::string Describe(const ControlAnswer& answer) {
    return "state " + std::to_string(answer.state) + " check point " + std::to_string(answer.checkPoint) +
           " exit " + std::to_string(answer.win32ExitCode) + " error " + std::to_string(answer.error);
}

ControlAnswer Answer(const ControlResult& result) {
    return ControlAnswer{result.error, result.status.dwCurrentState, result.status.dwCheckPoint,
                         result.status.dwWin32ExitCode};
}

std::optional<RunningService> ReliabilityTest::WhenRunning(std::size_t index) {
    if (!WaitForServiceState(kServiceName, SERVICE_RUNNING, kStartBound)) {
        ADD_FAILURE() << "the service did not reach RUNNING";
        return std::nullopt;
    }
    HostProcess host = OpenHost();
    if (!host.process) return std::nullopt;
    auto run = ReadyRun(index);
    if (!run) {
        ADD_FAILURE() << "stand-in run " << index << " did not get ready";
        return std::nullopt;
    }
    return RunningService{std::move(host), std::move(*run)};
}

HostProcess ReliabilityTest::OpenHost() {
    HostProcess host;
    const auto status = QueryServiceProcessByName(kServiceName);
    if (!status || status->dwProcessId == 0) {
        ADD_FAILURE() << "the manager names no process for the service";
        return host;
    }
    host.pid = status->dwProcessId;
    host.process = common::OwnedHandle(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, status->dwProcessId));
    if (!host.process) ADD_FAILURE() << "cannot open the service host " << host.pid << ": error " << ::GetLastError();
    return host;
}

std::optional<DWORD> ReliabilityTest::HandleCount(const HostProcess& host) {
    auto count = ProcessHandleCount(host.pid);
    if (!count) ADD_FAILURE() << "no handle count for the service host " << host.pid;
    return count;
}

bool ReliabilityTest::HostEnds(const HostProcess& host) {
    return host.process &&
           ::WaitForSingleObject(host.process.get(), static_cast<DWORD>(kExitBound.count())) == WAIT_OBJECT_0;
}

std::vector<DWORD> ReliabilityTest::RunningStandins() const { return ProcessIdsNamed(kMainExecutable); }

}  // namespace e2e
