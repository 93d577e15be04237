// The service's main function: launches the main application from the service's
// folder, reports RUNNING, and supervises the child until it has ended.
#pragma once

#include "platform/os_types.h"

namespace service {

// Run by the dispatcher on a thread of its own; the arguments are ignored.
void ServiceMain(os::Dword argc, os::Char** argv);

}  // namespace service
