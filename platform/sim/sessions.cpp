// Sessions and their users, accounts' names and user environment blocks.
#include "platform/sim/sessions.h"

#include <algorithm>
#include <cstring>

#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

// A SID as the platform lays it out, back into its sub-authorities; empty when it is not
// one of the NT authority's.
std::vector<os::Dword> SubAuthorities(const void* sid) {
    const auto* bytes = static_cast<const os::Byte*>(sid);
    const os::Byte ntAuthority[6] = {0, 0, 0, 0, 0, 5};
    if (!bytes || bytes[0] != 1 || std::memcmp(bytes + 2, ntAuthority, 6) != 0) return {};
    std::vector<os::Dword> parts(bytes[1]);
    for (std::size_t i = 0; i < parts.size(); ++i) std::memcpy(&parts[i], bytes + 8 + 4 * i, 4);
    return parts;
}

// Whether text and its NUL fit a buffer of length characters.
bool Fits(const os::String& text, const os::Char* buffer, const os::Dword* length) {
    return buffer && length && *length >= text.size() + 1;
}
// The text and its NUL into the buffer; length: the characters written, without the NUL.
void CopyName(const os::String& text, os::Char* buffer, os::Dword* length) {
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    *length = static_cast<os::Dword>(text.size());
}

}  // namespace

Sessions::Sessions() {
    accounts = {{Token::StandardUser().userSid, u"User", u"PC"},
                {Token::FilteredAdministrator().userSid, u"Admin", u"PC"},
                {Token::LocalSystem().userSid, u"SYSTEM", u"NT AUTHORITY"}};
}

const Session* Sessions::Find(os::Dword id) const {
    const auto it = std::find_if(list.begin(), list.end(), [id](const Session& s) { return s.id == id; });
    return it == list.end() ? nullptr : &*it;
}

std::shared_ptr<Token> Sessions::CallersUser() const {
    const Session* session = Find(callerSession);
    return session ? session->user : nullptr;
}

const Account* Sessions::AccountOf(const std::vector<os::Dword>& sid) const {
    const auto it = std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.sid == sid; });
    return it == accounts.end() ? nullptr : &*it;
}

}  // namespace sim

namespace os {

// Of the program's own process it cannot fail; another's id is not asked for.
Bool ProcessIdToSessionId(Dword processId, Dword* sessionId) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (processId != w.processes.ownProcessId || !sessionId) {
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    *sessionId = w.sessions.callerSession;
    return kTrue;
}

// "the calling application must be running within the context of the LocalSystem account
// and have the SE_TCB_NAME privilege"; nobody signed in to the session: ERROR_NO_TOKEN.
Bool WTSQueryUserToken(Ulong sessionId, Handle* token) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::WTSQueryUserToken)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if (!w.processes.callerToken->PrivilegeEnabled(sim::kSeTcbLuid)) {
        sim::SetLastError(kErrorPrivilegeNotHeld);
        return kFalse;
    }
    const sim::Session* session = w.sessions.Find(sessionId);
    if (!session) {
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    if (!session->user) {
        sim::SetLastError(kErrorNoToken);
        return kFalse;
    }
    auto copy = std::make_shared<sim::Token>(*session->user);
    copy->type = kTokenPrimary;
    copy->grantsToCaller = kTokenAllAccess;
    *token = w.handles.Add(sim::Kind::Token, std::make_shared<sim::TokenHandle>(sim::TokenHandle{copy, kTokenAllAccess}));
    return kTrue;
}

// The local server only. A session nobody is signed in to has an empty user name.
Bool WTSQuerySessionInformationW(Handle server, Dword sessionId, int infoClass, Char** buffer, Dword* bytesReturned) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::WTSQuerySessionInformationW)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    const sim::Session* session = w.sessions.Find(sessionId);
    if (server != kWtsCurrentServerHandle || !session || !buffer || !bytesReturned ||
        (infoClass != kWtsUserName && infoClass != kWtsDomainName)) {
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    String text;
    if (session->user) {
        if (const sim::Account* account = w.sessions.AccountOf(session->user->userSid))
            text = infoClass == kWtsUserName ? account->name : account->domain;
    }
    Char* block = new Char[text.size() + 1];
    text.copy(block, text.size());
    block[text.size()] = 0;
    w.sessions.sessionTexts.insert(block);
    *buffer = block;
    *bytesReturned = static_cast<Dword>((text.size() + 1) * sizeof(Char));
    return kTrue;
}

void WTSFreeMemory(void* memory) {
    if (!memory) return;
    auto lock = sim::Lock();
    if (sim::world().sessions.sessionTexts.erase(memory) == 0) return;  // not ours: shown as a leak elsewhere
    delete[] static_cast<Char*>(memory);
}

// An account of this machine's: its name and domain; a SID no account has: 1332.
Bool LookupAccountSidW(const Char* systemName, const void* sid, Char* name, Dword* nameLength, Char* domainName,
                       Dword* domainLength, int* use) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::LookupAccountSidW)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if (systemName) {  // only the local machine is simulated
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    const sim::Account* account = w.sessions.AccountOf(sim::SubAuthorities(sid));
    if (!account) {
        sim::SetLastError(kErrorNoneMapped);
        return kFalse;
    }
    if (!sim::Fits(account->name, name, nameLength) || !sim::Fits(account->domain, domainName, domainLength)) {
        // Both lengths say what they need, NUL included.
        if (nameLength) *nameLength = static_cast<Dword>(account->name.size() + 1);
        if (domainLength) *domainLength = static_cast<Dword>(account->domain.size() + 1);
        sim::SetLastError(kErrorInsufficientBuffer);
        return kFalse;
    }
    sim::CopyName(account->name, name, nameLength);
    sim::CopyName(account->domain, domainName, domainLength);
    if (use) *use = kSidTypeUser;
    return kTrue;
}

// The token's user's own environment (its profile's variables); inherit FALSE: none of ours.
Bool CreateEnvironmentBlock(void** environment, Handle token, Bool /*inherit*/) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto handle = w.handles.Get<sim::TokenHandle>(token, sim::Kind::Token);
    if (!handle || !environment) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    if (const auto error = w.faults.Next(sim::Call::CreateEnvironmentBlock)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if (!(handle->access & kTokenQuery)) {
        sim::SetLastError(kErrorAccessDenied);
        return kFalse;
    }
    auto* block = new Char[2]{0, 0};  // an empty block of UTF-16 strings
    w.sessions.environmentBlocks[block] = handle->token->userSid;
    *environment = block;
    return kTrue;
}

Bool DestroyEnvironmentBlock(void* environment) {
    auto lock = sim::Lock();
    auto& blocks = sim::world().sessions.environmentBlocks;
    if (blocks.erase(environment) == 0) {
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    delete[] static_cast<Char*>(environment);
    return kTrue;
}

}  // namespace os
