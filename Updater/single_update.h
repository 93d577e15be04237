// One update at a time. A second updater (a double click while the first waits, a
// deployment tool's retry, a user's run beside a system-context run) must not stop,
// copy or start anything while the first is at work: a named mutex, held from the
// start of a run to its end, tells it that one is already going.
//
// Privileged runs (elevated or LocalSystem) hold theirs in a private namespace bounded
// by the Administrators group at high integrity, which no standard user can create or
// open, with a descriptor that lets SYSTEM and the administrators in and nobody else:
// a name a standard user made first in the global name space neither blocks them nor
// lets two of them run at once. Runs with standard rights keep the global name among
// themselves and never see, or block, the privileged one.
#pragma once

#include "Updater/process_rights.h"
#include "platform/unique_handle.h"

namespace updater {

enum class SingleUpdateResult {
    Held,            // this run holds it: it goes on
    TakenOver,       // left behind by a run that was ended without giving it back: held now
    AnotherRunning,  // another run holds it: this one must change nothing
    Unguarded,       // it could not be made or waited for: this run goes on without it
};

struct SingleUpdateClaim {
    SingleUpdateResult result = SingleUpdateResult::Unguarded;
    os::OwnedMutex mutex;  // owned while Held or TakenOver, given back when it goes
    // The privileged guard's namespace, closed before the mutex is given back: a run
    // that then finds the guard free in it knows its holder is on the way out.
    os::UniqueNamespace guardNamespace;
};

// Creates or opens the mutex for runs with these rights and takes it if it is free,
// never waiting.
SingleUpdateClaim ClaimSingleUpdate(RunningAs rights);

// For an interactive second run: brings the running update's dialog to the front. False
// when no such dialog is on this desktop or the system would not bring it forward.
bool BringRunningUpdateForward();

}  // namespace updater
