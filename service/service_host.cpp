#include "service/service_host.h"

#include "platform/os.h"
#include "service/close_requests.h"
#include "service/progress_trace.h"
#include "service/service_main_return.h"
#include "service/status_report.h"
#include "service/supervisor.h"
#include "shared/identifiers.h"

namespace service {
namespace {

// After STOPPED ServiceMain has only a few trace writes left; a hung one must not keep the process.
constexpr os::Dword kServiceMainReturnWaitMs = 5000;

}  // namespace

int RunServiceHost() {
    InitialiseServiceStatus();
    ForgetCloseRequests();
    TraceProgress(progress::kProcessEntry);
    const ServiceMainReturnWatch serviceMainReturn;
    const os::ServiceTableEntry table[] = {{ids::kServiceName, &ServiceMain}, {nullptr, nullptr}};
    if (!os::StartServiceCtrlDispatcherW(table)) {
        TraceProgress(progress::kDispatcherFailed);
        return 0;
    }
    serviceMainReturn.Wait(kServiceMainReturnWaitMs);  // on time-out the process ends all the same
    TraceProgress(progress::kDispatcherReturned);
    return 0;
}

}  // namespace service
