#include "Updater/single_update.h"

#include "Updater/updater_constants.h"
#include "platform/os.h"

namespace updater {

SingleUpdateClaim ClaimSingleUpdate() {
    // Not the initial owner: an existing mutex ignores it, so the wait alone decides.
    os::UniqueMutex mutex(os::CreateMutexW(os::kFalse, kSingleUpdateMutex));
    // Refused (5: made by someone whose descriptor we may not open) or the name taken by
    // another kind of object: a mutex we cannot hold must not stop every update.
    if (!mutex) return {SingleUpdateResult::Unguarded, {}};
    switch (os::WaitForSingleObject(mutex.get(), 0)) {
        case os::kWaitObject0: return {SingleUpdateResult::Held, os::OwnedMutex(mutex.release())};
        case os::kWaitAbandoned: return {SingleUpdateResult::TakenOver, os::OwnedMutex(mutex.release())};
        case os::kWaitTimeout: return {SingleUpdateResult::AnotherRunning, {}};
        default: return {SingleUpdateResult::Unguarded, {}};  // the wait failed: not ours to hold
    }
}

bool BringRunningUpdateForward() {
    const os::Hwnd dialog = os::FindWindowW(kDialogClass, kDialogCaption);
    return dialog && os::SetForegroundWindow(dialog);
}

}  // namespace updater
