#include "service/control_handler.h"

#include "service/status_report.h"
#include "shared/close_request.h"

namespace service {

void ServiceControlHandler(os::Dword control) {
    if (control == os::kServiceControlStop || control == os::kServiceControlShutdown) {
        // After STOPPED our child is gone: a close request could only reach some other copy.
        if (!ReportStopPendingFromHandler()) return;
        // Whether anyone heard it does not matter: the supervisor terminates the child in time.
        shared::SendCloseRequest();
        return;
    }
    ReportCurrentStateAgain();
}

}  // namespace service
