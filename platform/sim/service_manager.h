// The service control manager as a client sees it (grows with the updater).
#pragma once

namespace sim {

struct ServiceManager {};

}  // namespace sim
