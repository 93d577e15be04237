// The updater's hold on the service while it stops: opened by the stop request and
// released once the service has stopped (or at once when no stop was sent).
#pragma once

#include "platform/os_types.h"

extern os::ScHandle g_hSCManager;
extern os::ScHandle g_hService;

// Closes whichever of the two is open and clears both.
void ReleaseServiceHandles();
