// Access tokens: opening one, reading it and duplicating it; and OpenProcess, whose
// handle is what a token is opened through.
#include "platform/sim/tokens.h"

#include <cstring>
#include <string>

#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

constexpr std::vector<os::Dword>::size_type kNtAuthority = 5;
const std::vector<os::Dword> kAdministratorSid = {21, 3105551218u, 1788722131u, 2209847744u, 1001};
const std::vector<os::Dword> kStandardUserSid = {21, 3105551218u, 1788722131u, 2209847744u, 1002};

// The current-process pseudo-handle, as GetCurrentProcess gives it.
os::Handle CurrentProcessValue() { return os::InvalidHandle(); }

}  // namespace

std::vector<os::Byte> Token::SidBytes() const {
    std::vector<os::Byte> bytes = {1, static_cast<os::Byte>(userSid.size()), 0, 0, 0, 0, 0,
                                   static_cast<os::Byte>(kNtAuthority)};
    for (const os::Dword part : userSid)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<os::Byte>(part >> shift));
    return bytes;
}

os::String Token::UserSid() const {
    os::String text = u"S-1-5";
    for (const os::Dword part : userSid) {
        text += u'-';
        for (const char c : std::to_string(part)) text += static_cast<os::Char>(c);
    }
    return text;
}

namespace {

constexpr os::Dword kEnabledGroup = kSeGroupMandatory | kSeGroupEnabledByDefault | kSeGroupEnabled;

std::vector<TokenGroup> InteractiveGroups() {
    return {{sid::kEveryone, kEnabledGroup},          {sid::kUsers, kEnabledGroup},
            {sid::kInteractive, kEnabledGroup},       {sid::kAuthenticatedUsers, kEnabledGroup},
            {sid::kThisOrganization, kEnabledGroup},  {sid::kLocal, kEnabledGroup}};
}

std::vector<Ace> FullControlFor(const os::String& creator) {
    return {{Ace::Type::Allow, 0, kGenericAll, creator}, {Ace::Type::Allow, 0, kGenericAll, sid::kLocalSystem}};
}

}  // namespace

bool Token::PrivilegeHeld(os::Dword luid) const {
    for (const Privilege& p : privileges)
        if (p.luid == luid) return true;
    return false;
}

void Token::RemovePrivilege(os::Dword luid) {
    std::erase_if(privileges, [luid](const Privilege& p) { return p.luid == luid; });
}

bool Token::PrivilegeEnabled(os::Dword luid) const {
    for (const Privilege& p : privileges)
        if (p.luid == luid) return p.enabled;
    return false;
}

namespace {

// Held by administrators and LocalSystem, disabled until asked for.
std::vector<Privilege> AdministratorsPrivileges() {
    return {{kSeTakeOwnershipLuid, false}, {kSeBackupLuid, false}, {kSeRestoreLuid, false}};
}

}  // namespace

Token Token::StandardUser() {
    Token t{.userSid = kStandardUserSid, .groups = InteractiveGroups()};
    t.defaultDacl = FullControlFor(t.UserSid());
    return t;
}
Token Token::FilteredAdministrator() {
    Token t{.userSid = kAdministratorSid, .groups = InteractiveGroups()};
    t.groups.push_back({sid::kAdministrators, kSeGroupUseForDenyOnly});
    t.defaultDacl = FullControlFor(t.UserSid());
    return t;
}
Token Token::ElevatedAdministrator() {
    Token t{.userSid = kAdministratorSid, .elevated = true, .integrity = Integrity::High,
            .groups = InteractiveGroups(), .defaultOwner = sid::kAdministrators};
    t.groups.push_back({sid::kAdministrators, kEnabledGroup | kSeGroupOwner});
    t.defaultDacl = FullControlFor(sid::kAdministrators);
    t.privileges = AdministratorsPrivileges();
    t.privileges.push_back({kSeImpersonateLuid, true});
    return t;
}
Token Token::LocalSystem() {
    Token t{.userSid = {18}, .elevated = true, .integrity = Integrity::System};
    t.groups = {{sid::kAdministrators, kEnabledGroup | kSeGroupOwner},
                {sid::kEveryone, kEnabledGroup},
                {sid::kAuthenticatedUsers, kEnabledGroup}};
    t.defaultDacl = {{Ace::Type::Allow, 0, kGenericAll, sid::kLocalSystem},
                     {Ace::Type::Allow, 0, kGenericRead | kGenericExecute | kReadControl, sid::kAdministrators}};
    t.privileges = AdministratorsPrivileges();
    t.privileges.insert(t.privileges.end(), {{kSeImpersonateLuid, true},
                                             {kSeTcbLuid, true},
                                             {kSeAssignPrimaryTokenLuid, false},
                                             {kSeIncreaseQuotaLuid, false}});
    return t;
}

}  // namespace sim

namespace os {

Handle GetCurrentProcess() { return sim::CurrentProcessValue(); }

Handle OpenProcess(Dword desiredAccess, Bool /*inheritHandle*/, Dword processId) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::OpenProcess)) {
        sim::SetLastError(*error);
        return nullptr;
    }
    auto process = w.processes.FindRunning(processId);
    if (!process) {
        sim::SetLastError(kErrorInvalidParameter);  // no such process, or it has ended
        return nullptr;
    }
    const Dword access = desiredAccess == kMaximumAllowed ? process->grantsToCaller : desiredAccess;
    if (!sim::Grants(process->grantsToCaller, access)) {
        sim::SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    Handle handle = w.handles.Add(sim::Kind::Process, process);
    w.processes.openedAccess[handle] = access;
    return handle;
}

Bool OpenProcessToken(Handle processHandle, Dword desiredAccess, Handle* token) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    std::shared_ptr<sim::Token> target;
    Dword processAccess = kProcessAllAccess;
    if (processHandle == sim::CurrentProcessValue()) {
        target = w.processes.callerToken;
    } else if (auto process = w.handles.Get<sim::Process>(processHandle, sim::Kind::Process)) {
        target = process->token;
        if (auto it = w.processes.openedAccess.find(processHandle); it != w.processes.openedAccess.end())
            processAccess = it->second;
    } else {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    if (const auto error = w.faults.Next(sim::Call::OpenProcessToken)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    // PROCESS_QUERY_INFORMATION carries the limited right with it.
    if (!(processAccess & (kProcessQueryLimitedInformation | kProcessQueryInformation)) || !target) {
        sim::SetLastError(kErrorAccessDenied);
        return kFalse;
    }
    const Dword access = desiredAccess == kMaximumAllowed ? target->grantsToCaller : desiredAccess;
    if (!sim::Grants(target->grantsToCaller, access)) {
        sim::SetLastError(kErrorAccessDenied);
        return kFalse;
    }
    *token = w.handles.Add(sim::Kind::Token, std::make_shared<sim::TokenHandle>(sim::TokenHandle{target, access}));
    return kTrue;
}

// Left out of the fault tables: on a token opened for query, into a buffer of the size
// the class needs, it fails only for a caller's mistake.
Bool GetTokenInformation(Handle token, int informationClass, void* information, Dword length, Dword* returnLength) {
    auto lock = sim::Lock();
    auto handle = sim::world().handles.Get<sim::TokenHandle>(token, sim::Kind::Token);
    if (!handle) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    if (!(handle->access & kTokenQuery)) {
        sim::SetLastError(kErrorAccessDenied);
        return kFalse;
    }
    const sim::Token& t = *handle->token;
    std::vector<Byte> answer;
    switch (informationClass) {
        case kTokenUserClass: {
            const std::vector<Byte> sid = t.SidBytes();
            answer.resize(sizeof(TokenUser) + sid.size());
            std::memcpy(answer.data() + sizeof(TokenUser), sid.data(), sid.size());
            break;
        }
        case kTokenTypeClass:
            answer.resize(sizeof(int));
            std::memcpy(answer.data(), &t.type, sizeof(int));
            break;
        case kTokenElevationClass: {
            const TokenElevation elevation{t.elevated ? 1u : 0u};
            answer.resize(sizeof elevation);
            std::memcpy(answer.data(), &elevation, sizeof elevation);
            break;
        }
        default:
            sim::SetLastError(kErrorInvalidParameter);
            return kFalse;
    }
    if (returnLength) *returnLength = static_cast<Dword>(answer.size());
    if (length < answer.size() || !information) {
        sim::SetLastError(kErrorInsufficientBuffer);
        return kFalse;
    }
    std::memcpy(information, answer.data(), answer.size());
    if (informationClass == kTokenUserClass) {
        // The SID pointer points into the caller's own buffer, just past the record.
        auto* user = static_cast<TokenUser*>(information);
        user->user.sid = static_cast<Byte*>(information) + sizeof(TokenUser);
        user->user.attributes = 0;
    }
    return kTrue;
}

Bool DuplicateTokenEx(Handle existingToken, Dword desiredAccess, int impersonationLevel, int tokenType,
                      Handle* newToken) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto existing = w.handles.Get<sim::TokenHandle>(existingToken, sim::Kind::Token);
    if (!existing) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    if (const auto error = w.faults.Next(sim::Call::DuplicateTokenEx)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if ((tokenType != kTokenPrimary && tokenType != kTokenImpersonation) || impersonationLevel < 0 ||
        impersonationLevel > 3) {
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    if (!(existing->access & kTokenDuplicate)) {
        sim::SetLastError(kErrorAccessDenied);
        return kFalse;
    }
    // Zero asks for the existing handle's access; the request is checked against the
    // existing token's DACL.
    const Dword access = desiredAccess == 0                 ? existing->access
                         : desiredAccess == kMaximumAllowed ? existing->token->grantsToCaller
                                                            : desiredAccess;
    if (!sim::Grants(existing->token->grantsToCaller, access)) {
        sim::SetLastError(kErrorAccessDenied);
        return kFalse;
    }
    auto copy = std::make_shared<sim::Token>(*existing->token);
    copy->type = tokenType;
    copy->grantsToCaller = kTokenAllAccess;  // a new token's default DACL grants its creator everything
    *newToken = w.handles.Add(sim::Kind::Token, std::make_shared<sim::TokenHandle>(sim::TokenHandle{copy, access}));
    return kTrue;
}

}  // namespace os
