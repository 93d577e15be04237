// What every update must leave, whatever failed on the way or wherever it was ended:
// the one check of the updater that every swept or interrupted run goes through.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "update_scenario.h"

namespace updater_invariants {

struct Facts {
    update_scenario::Drive before;  // the drive as the update found it
    bool unattended = false;
    bool processEnded = false;  // ended from outside, in the middle of a CopyFileW or between calls
    std::optional<os::String> copyStruck;  // the destination being copied when it ended
    std::optional<int> exitCode;           // the process's, when it ended by itself
};

// The broken invariants of a finished (or ended) update, one line each.
std::vector<std::string> Check(const sim::World& w, const Facts& facts);

}  // namespace updater_invariants
