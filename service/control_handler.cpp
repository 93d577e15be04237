#include "service/control_handler.h"

#include "service/status_report.h"
#include "service/close_requests.h"

namespace service {

void ServiceControlHandler(os::Dword control) {
    if (control == os::kServiceControlStop || control == os::kServiceControlShutdown) {
        // After STOPPED our child is gone: a close request could only reach some other copy.
        if (!ReportStopPendingFromHandler()) return;
        // Sent on every stop; one that reaches nobody the supervisor sends again.
        SendCloseRequestFromHandler();
        return;
    }
    ReportCurrentStateAgain();
}

}  // namespace service
