// The process entry of TarnVoskService: connects to the service manager as the
// single service "TarnVosk" and traces how that went.
#pragma once

namespace service {

// Always returns 0, the process's exit code.
int RunServiceHost();

}  // namespace service
