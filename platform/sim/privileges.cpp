// Privileges: their LUIDs by name, and enabling or disabling those a token holds.
#include <array>
#include <utility>

#include "platform/os.h"
#include "platform/sim/tokens.h"
#include "platform/sim/world.h"

namespace os {

// Left out of the fault tables: for a privilege every Windows knows, it cannot fail.
Bool LookupPrivilegeValueW(const Char* systemName, const Char* name, Luid* luid) {
    static constexpr std::array<std::pair<const char16_t*, Dword>, 4> kKnown = {{
        {u"SeTakeOwnershipPrivilege", sim::kSeTakeOwnershipLuid},
        {u"SeBackupPrivilege", sim::kSeBackupLuid},
        {u"SeRestorePrivilege", sim::kSeRestoreLuid},
        {u"SeImpersonatePrivilege", 29},
    }};
    if (systemName || !name || !luid) {
        sim::SetLastError(kErrorInvalidParameter);  // another machine's names are not modelled
        return kFalse;
    }
    for (const auto& [known, value] : kKnown)
        if (String(name) == known) {
            *luid = {value, 0};
            return kTrue;
        }
    sim::SetLastError(kErrorNoSuchPrivilege);
    return kFalse;
}

// AdjustTokenPrivileges: "If the function succeeds, the return value is nonzero. To
// determine whether the function adjusted all of the specified privileges, call
// GetLastError", ERROR_NOT_ALL_ASSIGNED naming one the token does not hold; the
// previous state lists the privileges it changed.
Bool AdjustTokenPrivileges(Handle token, Bool disableAllPrivileges, TokenPrivileges* newState, Dword bufferLength,
                           TokenPrivileges* previousState, Dword* returnLength) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto handle = w.handles.Get<sim::TokenHandle>(token, sim::Kind::Token);
    if (!handle) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    // Modelled as the updater uses it: no "disable all", at most two privileges named.
    if (disableAllPrivileges || !newState || newState->privilegeCount > 2 || bufferLength < sizeof(TokenPrivileges)) {
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    if (const auto error = w.faults.Next(sim::Call::AdjustTokenPrivileges)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if (!(handle->access & kTokenAdjustPrivileges) || (previousState && !(handle->access & kTokenQuery))) {
        sim::SetLastError(kErrorAccessDenied);
        return kFalse;
    }
    TokenPrivileges previous{};
    bool allAssigned = true;
    for (Dword i = 0; i < newState->privilegeCount; ++i) {
        const LuidAndAttributes& wanted = newState->privileges[i];
        sim::Privilege* held = nullptr;
        for (auto& p : handle->token->privileges)
            if (p.luid == wanted.luid.lowPart && wanted.luid.highPart == 0) held = &p;
        if (!held) {
            allAssigned = false;
            continue;
        }
        const bool enable = (wanted.attributes & kSePrivilegeEnabled) != 0;
        if (held->enabled == enable) continue;
        previous.privileges[previous.privilegeCount++] = {wanted.luid, held->enabled ? kSePrivilegeEnabled : 0u};
        held->enabled = enable;
    }
    if (previousState) *previousState = previous;
    if (returnLength) *returnLength = sizeof previous;
    sim::SetLastError(allAssigned ? kErrorSuccess : kErrorNotAllAssigned);
    return kTrue;
}

}  // namespace os
