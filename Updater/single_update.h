// One update at a time. A second updater (a double click while the first waits, a
// deployment tool's retry, a user's run beside a system-context run) must not stop,
// copy or start anything while the first is at work: a named mutex, held from the
// start of a run to its end, tells it that one is already going.
#pragma once

#include "platform/unique_handle.h"

namespace updater {

enum class SingleUpdateResult {
    Held,            // this run holds it: it goes on
    TakenOver,       // left behind by a run that was ended without giving it back: held now
    AnotherRunning,  // another run holds it: this one must change nothing
    Unguarded,       // it could not be made or waited for: this run goes on without it
};

struct SingleUpdateClaim {
    SingleUpdateResult result;
    os::OwnedMutex mutex;  // owned while Held or TakenOver, given back when it goes
};

// Creates or opens the mutex and takes it if it is free, never waiting.
SingleUpdateClaim ClaimSingleUpdate();

// For an interactive second run: brings the running update's dialog to the front. False
// when no such dialog is on this desktop or the system would not bring it forward.
bool BringRunningUpdateForward();

}  // namespace updater
