#include "service_invariants.h"

#include "platform/sim/text.h"
#include "service/service_host.h"
#include "shared/identifiers.h"

namespace service_invariants {
namespace {

using sim::Call;

bool IsPending(os::Dword state) { return state == os::kServiceStartPending || state == os::kServiceStopPending; }

void CheckNothingLeftOpen(const sim::World& w, std::vector<std::string>& broken) {
    for (const auto& line : w.handles.Describe()) broken.push_back(line + " left open");
    if (w.named.OpenViews() != 0) broken.push_back("a view left mapped");
}

// Exactly one STOPPED report and nothing after it; none where the host never got to
// report (no dispatcher, no handler, or the first report refused). Check points as the
// rule hands them out, counted over every report sent, refused ones included.
void CheckReports(const sim::World& w, std::vector<std::string>& broken) {
    const auto& reports = w.dispatcher.reports;
    const bool neverReporting = w.faults.InjectedInto(Call::StartServiceCtrlDispatcherW) ||
                                w.faults.InjectedInto(Call::RegisterServiceCtrlHandlerW) ||
                                w.dispatcher.startedFromConsole || w.dispatcher.failRegistration;
    if (neverReporting) {
        if (!reports.empty()) broken.push_back("reports sent without a status handle");
        return;
    }
    if (reports.empty()) {
        broken.push_back("nothing reported");
        return;
    }
    const bool firstRefused = !reports.front().succeeded;
    std::size_t stopped = 0;
    for (const auto& r : reports) stopped += r.status.currentState == os::kServiceStopped;
    if (firstRefused) {
        if (reports.size() != 1) broken.push_back("reports sent after the first was refused");
    } else if (stopped != 1) {
        broken.push_back(std::to_string(stopped) + " STOPPED reports");
    } else if (reports.back().status.currentState != os::kServiceStopped) {
        broken.push_back("a report after STOPPED");
    } else if ((reports.back().status.win32ExitCode == 0) != !w.processes.started.empty()) {
        broken.push_back("STOPPED with exit code " + std::to_string(reports.back().status.win32ExitCode) +
                         (w.processes.started.empty() ? " after a failed launch" : " after a launch"));
    }
    os::Dword nextCheckPoint = 1;
    for (const auto& r : reports) {
        const os::ServiceStatus& s = r.status;
        const os::Dword expected = IsPending(s.currentState) ? nextCheckPoint++ : 0;
        if (s.checkPoint != expected)
            broken.push_back("state " + std::to_string(s.currentState) + " with check point " +
                             std::to_string(s.checkPoint) + ", not " + std::to_string(expected));
        const os::Dword accepted = s.currentState == os::kServiceStartPending ? 0u : 5u;
        if (s.serviceType != 0x30u || s.controlsAccepted != accepted || s.waitHint != 0)
            broken.push_back("a report not filled by the rule");
    }
}

// "serviceProgress" ends at 1 (a service run) or 2 (no dispatcher); where the fault struck
// that last write itself, the value is what the write before it left.
void CheckProgress(const sim::World& w, std::vector<std::string>& broken) {
    const auto value = w.registry.Value(ids::kProductKey, u"serviceProgress");
    const std::optional<os::Dword> last = value ? value->AsDword() : std::nullopt;
    const auto& f = w.faults;
    const bool lastWriteStruck = f.Injected() && (f.Injected()->callNumber == f.LastOf(Call::RegCreateKeyExW) ||
                                                  f.Injected()->callNumber == f.LastOf(Call::RegSetValueExW));
    if (lastWriteStruck) return;
    const bool dispatcherFailed = f.InjectedInto(Call::StartServiceCtrlDispatcherW) || w.dispatcher.startedFromConsole;
    const os::Dword expected = dispatcherFailed ? 2 : 1;
    if (last != expected)
        broken.push_back("serviceProgress ends at " + (last ? std::to_string(*last) : std::string("nothing")) +
                         ", not " + std::to_string(expected));
}

// One launch at most, and no child left running after the run unless its termination or
// a wait on it failed: supervision ends there.
void CheckChild(const sim::World& w, std::vector<std::string>& broken) {
    const auto& p = w.processes;
    if (p.started.size() > 1) broken.push_back("the main application started again");
    const bool supervisionEnded = w.faults.InjectedInto(Call::TerminateProcess) ||
                                  w.faults.InjectedInto(Call::WaitForSingleObject);
    for (const auto& child : p.started) {
        const bool terminationFailed = child->terminateCalls > 0 && !child->script.terminable;
        if (!child->exited && !supervisionEnded && !terminationFailed && !child->waitFailed)
            broken.push_back("the main application left running");
    }
}

}  // namespace

std::vector<std::string> Check(const sim::World& w, int exitCode) {
    std::vector<std::string> broken;
    if (exitCode != 0) broken.push_back("exit code " + std::to_string(exitCode));
    if (!w.dispatcher.dispatcherReturned && !w.dispatcher.startedFromConsole &&
        !w.faults.InjectedInto(Call::StartServiceCtrlDispatcherW))
        broken.push_back("the dispatcher never returned");
    CheckNothingLeftOpen(w, broken);
    CheckReports(w, broken);
    CheckProgress(w, broken);
    CheckChild(w, broken);
    return broken;
}

std::vector<std::string> RunHostAndCheck() {
    const int exitCode = service::RunServiceHost();
    sim::JoinServiceThread();
    auto lock = sim::Lock();
    return Check(sim::world(), exitCode);
}

}  // namespace service_invariants
