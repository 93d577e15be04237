// How the updater runs: as the signed-in user with standard rights, elevated (an
// administrator's full token), or as LocalSystem (a deployment tool's service).
#pragma once

namespace updater {

enum class RunningAs { Standard, Elevated, LocalSystem };

// From the updater's own token. A token that cannot be opened or read counts as
// Standard: that is the one answer that changes nothing the updater does (the restart
// then starts the application exactly as a standard user's updater always has).
RunningAs CurrentRights();

}  // namespace updater
