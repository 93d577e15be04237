// Getting the main application out of the way before its files are replaced, and
// the updater's hold on the service while it stops.
#pragma once

#include "platform/unique_handle.h"
#include "shared/close_request.h"

// Opened by the stop request; held from an accepted stop control until the service
// has stopped, released at once otherwise.
extern os::UniqueScHandle g_hSCManager;
extern os::UniqueScHandle g_hService;

namespace updater {

struct StopRequest {
    // The running service accepted the stop control: g_hSCManager and g_hService are
    // held until ServiceHasStopped says so.
    bool throughService = false;
    // Otherwise the close request was sent, and this is how it went.
    shared::CloseRequestResult closeRequest = shared::CloseRequestResult::NotSent;
};

// A stop control when the service runs and accepts it (after setting
// "WaitToKillServiceTimeout"); the close request otherwise.
StopRequest StopRunningApplication();

// Once a second while the service stops: true when it has stopped or can no longer
// be asked, and then both handles have been released.
bool ServiceHasStopped();

// Closes whichever of the two handles is held, the service's first.
void ReleaseServiceHandles();

}  // namespace updater
