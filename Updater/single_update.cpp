#include "Updater/single_update.h"

#include "Updater/updater_constants.h"
#include "platform/os.h"

namespace updater {
namespace {

// S-1-5-32-544 (Administrators) and S-1-16-12288 (the high mandatory level) as the
// platform lays SIDs out: revision 1, the count, the authority, the sub-authorities.
constexpr os::Byte kAdministratorsSid[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
constexpr os::Byte kHighIntegrityLabel[] = {1, 1, 0, 0, 0, 0, 0, 16, 0x00, 0x30, 0, 0};

// The privileged guard's descriptor and the attributes that carry it.
class GuardAttributes {
public:
    GuardAttributes() {
        void* made = nullptr;
        if (os::ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivilegedGuardSddl, os::kSddlRevision1, &made,
                                                                     nullptr))
            descriptor_.reset(made);
        attributes_ = os::SecurityAttributes{sizeof(os::SecurityAttributes), descriptor_.get(), os::kFalse};
    }
    explicit operator bool() const { return static_cast<bool>(descriptor_); }
    const os::SecurityAttributes* get() const { return &attributes_; }

private:
    os::UniqueLocalMemory descriptor_;
    os::SecurityAttributes attributes_{};
};

struct GuardNamespace {
    os::UniqueNamespace handle;
    bool created = false;  // by this run, which is then the one its lifetime goes with
};

// Creates the privileged guard's namespace, or opens it where another privileged run
// made it first. Nothing where private namespaces are not to be had (Wine has no
// boundary descriptors), or the caller is not within the boundary.
GuardNamespace OpenGuardNamespace(const os::SecurityAttributes* attributes) {
    os::UniqueBoundary boundary(os::CreateBoundaryDescriptorW(kGuardBoundary, 0));
    if (!boundary) return {};
    os::Handle value = boundary.release();  // the calls may move the descriptor
    const bool bounded = os::AddSIDToBoundaryDescriptor(&value, kAdministratorsSid) &&
                         os::AddIntegrityLabelToBoundaryDescriptor(&value, kHighIntegrityLabel);
    boundary.reset(value);
    if (!bounded) return {};
    // Two runs may both try to create it: the second opens the first's, and one whose
    // creator ended between the two calls is made anew.
    for (int attempt = 0; attempt < 3; ++attempt) {
        os::UniqueNamespace created(os::CreatePrivateNamespaceW(attributes, boundary.get(), kGuardNamespace));
        if (created) return {std::move(created), true};
        if (os::GetLastError() != os::kErrorAlreadyExists) return {};
        os::UniqueNamespace opened(os::OpenPrivateNamespaceW(boundary.get(), kGuardNamespace));
        if (opened) return {std::move(opened), false};
        if (os::GetLastError() != os::kErrorFileNotFound) return {};
    }
    return {};
}

// How a claim ends when the mutex cannot be had. failClosed: as another run's, for a
// privileged run whose guard is a name anybody can make.
SingleUpdateClaim CannotBeHad(bool failClosed) {
    return {failClosed ? SingleUpdateResult::AnotherRunning : SingleUpdateResult::Unguarded, {}, {}};
}

// Creates or opens the named mutex and takes it if it is free, never waiting.
// privileged: one that CreateMutexW refuses (it asks for all access) is opened with the
// one right a wait needs before anything is concluded.
SingleUpdateClaim ClaimMutex(const os::Char* name, const os::SecurityAttributes* attributes, bool privileged,
                             bool failClosed) {
    // Not the initial owner: an existing mutex ignores it, so the wait alone decides.
    os::UniqueMutex mutex(os::CreateMutexW(attributes, os::kFalse, name));
    if (!mutex && privileged && os::GetLastError() == os::kErrorAccessDenied) {
        mutex.reset(os::OpenMutexW(os::kSynchronize, os::kFalse, name));
        if (!mutex && os::GetLastError() == os::kErrorAccessDenied) return CannotBeHad(failClosed);
        if (!mutex) return CannotBeHad(false);  // gone since, or the system out of resources
    }
    // Refused (5: made by someone whose descriptor we may not open) or the name taken by
    // another kind of object (6): for a standard run, a mutex it cannot hold must not
    // stop every update.
    if (!mutex) {
        const os::Dword error = os::GetLastError();
        return CannotBeHad(failClosed && (error == os::kErrorAccessDenied || error == os::kErrorInvalidHandle));
    }
    switch (os::WaitForSingleObject(mutex.get(), 0)) {
        case os::kWaitObject0: return {SingleUpdateResult::Held, os::OwnedMutex(mutex.release()), {}};
        case os::kWaitAbandoned: return {SingleUpdateResult::TakenOver, os::OwnedMutex(mutex.release()), {}};
        case os::kWaitTimeout: return {SingleUpdateResult::AnotherRunning, {}, {}};
        default: return {SingleUpdateResult::Unguarded, {}, {}};  // the wait failed: not ours to hold
    }
}

SingleUpdateClaim ClaimPrivilegedGuard() {
    const GuardAttributes attributes;
    // No descriptor to be had: the global name as any run takes it.
    if (!attributes) return ClaimMutex(kSingleUpdateMutex, nullptr, true, true);
    GuardNamespace space = OpenGuardNamespace(attributes.get());
    // Where private namespaces are not to be had, the global name with the guard's
    // descriptor; anyone may have made that first, and a privileged run never goes on
    // beside a guard it cannot see into.
    if (!space.handle) return ClaimMutex(kSingleUpdateMutex, attributes.get(), true, true);
    SingleUpdateClaim claim = ClaimMutex(kPrivilegedGuardMutex, attributes.get(), true, false);
    const bool taken = claim.result == SingleUpdateResult::Held || claim.result == SingleUpdateResult::TakenOver;
    if (taken && !space.created) {
        // Free in a namespace another run created: that run, the one that held it, has
        // closed its namespace and is giving the guard back, or has not taken it yet.
        // Going on beside it is not safe: once it has gone, the next run makes a new
        // namespace, and a guard of its own, and would go on beside this one.
        claim.mutex.reset();  // given back
        return {SingleUpdateResult::AnotherRunning, {}, {}};
    }
    claim.guardNamespace = std::move(space.handle);
    return claim;
}

}  // namespace

SingleUpdateClaim ClaimSingleUpdate(RunningAs rights) {
    if (rights == RunningAs::Standard) return ClaimMutex(kSingleUpdateMutex, nullptr, false, false);
    return ClaimPrivilegedGuard();
}

bool BringRunningUpdateForward() {
    const os::Hwnd dialog = os::FindWindowW(kDialogClass, kDialogCaption);
    return dialog && os::SetForegroundWindow(dialog);
}

}  // namespace updater
