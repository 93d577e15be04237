// The service control manager as a service process sees it (grows with the service host).
#pragma once

namespace sim {

struct ServiceDispatcher {};

}  // namespace sim
