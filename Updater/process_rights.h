// How the updater runs: as the signed-in user with standard rights, elevated (an
// administrator's full token), or as LocalSystem (a deployment tool's service).
#pragma once

#include <vector>

#include "platform/os_types.h"

namespace updater {

// Unknown: the updater's own token could not be opened or read. It is taken as
// privileged, never as Standard: the restart then starts the application only in ways
// that give it the session user's own rights, never with the updater's token.
enum class RunningAs { Standard, Elevated, LocalSystem, Unknown };

RunningAs CurrentRights();

// The user SID of a token opened for query, as the platform lays it out; empty when it
// cannot be read. The updater's own, from its process token.
std::vector<os::Byte> UserSidOf(os::Handle token);
std::vector<os::Byte> OwnUserSid();
bool IsLocalSystemSid(const std::vector<os::Byte>& sid);

}  // namespace updater
