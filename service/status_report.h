// The one service status record of the process and the rule by which every report
// is filled. ServiceMain and the control handler report from two threads; one lock
// around each fill-and-send keeps their reports whole and their check points unique.
#pragma once

#include "platform/os_types.h"

namespace service {

// The record, its status handle and g_checkPoint as a freshly started process has them.
void InitialiseServiceStatus();

// ServiceMain's first step: all seven fields to 0.
void ClearServiceStatusRecord();
void SetServiceStatusHandle(os::StatusHandle handle);

// Fills the record for state and sends it; returns SetServiceStatus's result.
os::Bool ReportServiceStatus(os::Dword state, os::Dword win32ExitCode, os::Dword waitHint);

// The state last put into the record.
os::Dword CurrentServiceState();

// The control handler's two reports. Once STOPPED is in the record, or being sent,
// they send nothing and return false: the service has ended and that state must
// stand; they never wait for the STOPPED report to finish. Before
// ServiceMain's first report there is no state to re-send, so none is.
bool ReportStopPendingFromHandler();
bool ReportCurrentStateAgain();

}  // namespace service
