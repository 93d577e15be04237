#include "service/supervisor.h"

#include <cstdint>

#include "platform/unique_handle.h"
#include "service/close_requests.h"
#include "service/control_handler.h"
#include "service/launch_command.h"
#include "service/progress_trace.h"
#include "service/service_main_return.h"
#include "service/status_report.h"
#include "shared/identifiers.h"

namespace service {
namespace {

constexpr os::Dword kLaunchFlags = os::kCreateNoWindow | os::kCreateDefaultErrorMode | os::kNormalPriorityClass;
constexpr os::Dword kSliceMs = 1000;
// Time-outs after a stop request before the child is terminated.
constexpr std::int32_t kTimeoutsBeforeTermination = 33;
constexpr os::Uint kTerminatedExitCode = 1;

// ServiceMain's last act on every path, so main may end the process.
struct SignalReturnOnExit {
    ~SignalReturnOnExit() { SignalServiceMainReturned(); }
};

void ReportLaunchFailure(os::Dword error) {
    TraceProgress(progress::kLaunchFailed);
    ReportServiceStatus(os::kServiceStopped, error, 0);
    TraceProgress(progress::kStoppedWithLaunchError);
}

// Waits in one-second slices until the child ends (or a wait fails); once the state has
// left RUNNING, asks it again to close while no request has reached it, and terminates
// it on the 33rd time-out, once.
void SuperviseChild(os::Handle child) {
    std::int32_t stopCounter = 0;
    while (os::WaitForSingleObject(child, kSliceMs) == os::kWaitTimeout) {
        if (stopCounter == 0) TraceProgress(progress::kWaitTimedOut);
        if (CurrentServiceState() != os::kServiceRunning) {
            TraceProgress(progress::kWaitTimedOutWhileStopping);
            ResendCloseRequestIfNobodyHeard();  // no trace of its own: 111 already marks the time-out
            if (stopCounter < INT32_MAX) ++stopCounter;  // saturates rather than wrap to a second termination
            // A failed termination is not retried: the child is waited for as long as it takes.
            if (stopCounter == kTimeoutsBeforeTermination) os::TerminateProcess(child, kTerminatedExitCode);
        }
    }
}

void RunLaunchCycle() {
    TraceProgress(progress::kLaunchCycleTop);
    LaunchBuffers buffers;
    const os::Dword refusal = PrepareLaunch(buffers);
    TraceProgress(progress::kCommandLineBuilt);
    if (refusal != os::kErrorSuccess) {
        ReportLaunchFailure(refusal);
        return;
    }
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    TraceProgress(progress::kAboutToLaunch);
    TracePath(buffers.commandLine.data());

    os::ProcessInformation launched{};
    if (!os::CreateProcessW(nullptr, buffers.commandLine.data(), os::kFalse, kLaunchFlags, nullptr,
                            buffers.workingFolder.data(), &startup, &launched)) {
        ReportLaunchFailure(os::GetLastError());
        return;
    }
    os::UniqueProcess child(launched.process);
    os::UniqueThread childThread(launched.thread);

    os::Sleep(kSliceMs);  // taken even when the child has already gone: RUNNING comes first
    TraceProgress(progress::kLaunchPauseOver);
    ReportServiceStatus(os::kServiceRunning, 0, 0);
    TraceProgress(progress::kRunningReported);

    SuperviseChild(child.get());
    TraceProgress(progress::kWaitEnded);
    child.reset();
    childThread.reset();
    TraceProgress(progress::kChildHandlesClosed);
    ReportServiceStatus(os::kServiceStopped, 0, 0);
    TraceProgress(progress::kStoppedReported);
    TraceProgress(progress::kLaunchCycleEnd);
}

bool InLaunchableState() {
    const os::Dword state = CurrentServiceState();
    return state == os::kServiceStartPending || state == os::kServiceRunning;
}

}  // namespace

void ServiceMain(os::Dword /*argc*/, os::Char** /*argv*/) {
    const SignalReturnOnExit signalReturn;
    TraceProgress(progress::kServiceMainEntered);
    ClearServiceStatusRecord();
    const os::StatusHandle handle = os::RegisterServiceCtrlHandlerW(ids::kServiceName, &ServiceControlHandler);
    if (!handle) return;  // without a status handle nothing can be reported
    SetServiceStatusHandle(handle);
    TraceProgress(progress::kHandlerRegistered);
    if (!ReportServiceStatus(os::kServiceStartPending, 0, 0)) return;
    TraceProgress(progress::kStartPendingReported);
    // Every cycle ends with a STOPPED report, so this runs once per service start.
    while (InLaunchableState()) RunLaunchCycle();
    TraceProgress(progress::kServiceMainReturns);
}

}  // namespace service
