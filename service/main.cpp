// TarnVoskService.exe: a console-subsystem service host; all of it is in RunServiceHost.
#include "service/service_host.h"

int wmain() { return service::RunServiceHost(); }
