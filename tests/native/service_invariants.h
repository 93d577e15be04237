// What every service run must leave, whatever failed on the way: the one check of the
// service host that every swept run goes through.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/world.h"

namespace service_invariants {

// The broken invariants of a finished run (the service thread joined), one line each.
std::vector<std::string> Check(const sim::World& w, int exitCode);

// The whole process as the service manager starts it, then Check.
std::vector<std::string> RunHostAndCheck();

}  // namespace service_invariants
