// Access tokens: who a process runs as (its user's SID and groups, whether it is
// elevated, its integrity level, its privileges, the owner and DACL its new objects get),
// and what a handle to one may do.
#pragma once

#include <memory>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/access_check.h"

namespace sim {

// An object opened with `granted` rights allows what `wanted` asks: every bit of it.
inline bool Grants(os::Dword granted, os::Dword wanted) { return (granted & wanted) == wanted; }

// Privileges by their LUIDs, as LookupPrivilegeValueW gives them on every Windows.
inline constexpr os::Dword kSeAssignPrimaryTokenLuid = 3;
inline constexpr os::Dword kSeIncreaseQuotaLuid = 5;
inline constexpr os::Dword kSeTcbLuid = 7;
inline constexpr os::Dword kSeTakeOwnershipLuid = 9;
inline constexpr os::Dword kSeBackupLuid = 17;
inline constexpr os::Dword kSeRestoreLuid = 18;
inline constexpr os::Dword kSeImpersonateLuid = 29;

struct Privilege {
    os::Dword luid = 0;
    bool enabled = false;
};

// Mandatory integrity levels: the last sub-authority of the label SID (S-1-16-x).
enum class Integrity : os::Dword { Low = 0x1000, Medium = 0x2000, High = 0x3000, System = 0x4000 };

struct Token {
    // The user's SID: its sub-authorities under the NT authority (S-1-5-...).
    std::vector<os::Dword> userSid;
    bool elevated = false;
    Integrity integrity = Integrity::Medium;
    int type = os::kTokenPrimary;
    // What the token's DACL grants the calling program.
    os::Dword grantsToCaller = os::kTokenAllAccess;
    // Its groups, with their attributes (TokenGroups), for access checks.
    std::vector<TokenGroup> groups;
    // The owner and DACL of an object it makes without a descriptor of its own
    // (TokenOwner, TokenDefaultDacl); an empty owner is the user.
    os::String defaultOwner;
    std::vector<Ace> defaultDacl;
    // The privileges it holds. The administrators' SeBackupPrivilege, SeRestorePrivilege and
    // SeTakeOwnershipPrivilege are held by an elevated administrator and LocalSystem,
    // disabled until AdjustTokenPrivileges enables them (Privilege Constants: "the
    // privilege must be enabled"; LocalSystem Account lists them as disabled).
    // SeImpersonatePrivilege (both) and SeTcbPrivilege (LocalSystem) are enabled by
    // default; LocalSystem's SeAssignPrimaryTokenPrivilege and SeIncreaseQuotaPrivilege
    // are held disabled, and CreateProcessAsUserW asks only that they be held.
    std::vector<Privilege> privileges;
    bool PrivilegeHeld(os::Dword luid) const;
    bool PrivilegeEnabled(os::Dword luid) const;
    void RemovePrivilege(os::Dword luid);  // test-only: taken away by policy

    // The SID as the platform lays it out: revision 1, count, authority, sub-authorities.
    std::vector<os::Byte> SidBytes() const;
    bool IsLocalSystem() const { return userSid == std::vector<os::Dword>{18}; }
    os::String UserSid() const;  // "S-1-5-..."
    os::String DefaultOwner() const { return defaultOwner.empty() ? UserSid() : defaultOwner; }

    // Windows' defaults for the usual kinds of sign-in. Each interactive one holds
    // Everyone, Users, Interactive, Authenticated Users, This Organization and Local,
    // enabled; the administrator's filtered token holds Administrators for deny only
    // (UAC: "the Administrators group is marked deny-only"), its elevated one enabled,
    // as the group that owns what it makes; LocalSystem holds Administrators enabled,
    // Everyone and Authenticated Users. New objects get the creator (the user, or
    // Administrators for an elevated administrator) and SYSTEM in full control;
    // LocalSystem's also let Administrators read and wait (GR, GX, RC).
    static Token StandardUser();            // a standard user, medium integrity
    static Token FilteredAdministrator();   // an administrator without elevation, as the shell runs
    static Token ElevatedAdministrator();   // the same administrator, elevated (high integrity)
    static Token LocalSystem();             // S-1-5-18, system integrity
};

// What a token handle holds: the token, and the access it was opened with.
struct TokenHandle {
    std::shared_ptr<Token> token;
    os::Dword access = 0;
};

}  // namespace sim
