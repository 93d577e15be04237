// Turns the service manager's controls into status reports and a close request.
#pragma once

#include "platform/os_types.h"

namespace service {

// Runs on the dispatcher thread and never waits: the supervisor watches the child.
void ServiceControlHandler(os::Dword control);

}  // namespace service
