// Who the desktop the updater runs on belongs to: its own session, and whether the user
// signed in to that session is the updater's own account.
#pragma once

#include <optional>

#include "platform/os_types.h"

namespace updater {

// The session of the updater's own process (its desktop's); nullopt when it cannot be had.
std::optional<os::Dword> OwnSession();

// True only when the user signed in to the updater's own session is the account the
// updater runs as (user and domain names, case ignored as Windows compares account
// names); false when anything of it cannot be read, or nobody is signed in.
bool OwnAccountIsTheSessionsUser();

}  // namespace updater
