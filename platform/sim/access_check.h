// Who may do what with a securable object, as Windows decides it: a security
// descriptor taken apart (owner, DACL and its entries, from SDDL text), the groups of
// an access token, and the access check between the two.
//
// The rules, from the Access Control pages (learn.microsoft.com, Authorization):
// - "If the object does not have a discretionary access control list (DACL), the
//   system grants access" (a null DACL, SDDL "D:NO_ACCESS_CONTROL"); "If there are
//   no ACEs in the DACL, the system does not allow access to anyone" (DACLs and ACEs).
// - "The system examines each ACE in sequence until ... An access-denied ACE
//   explicitly denies any of the requested access rights ... One or more access-
//   allowed ACEs ... explicitly grant all the requested access rights ... All ACEs
//   have been checked and there is still at least one requested access right that
//   has not been explicitly allowed" (How DACLs Control Access to an Object). So the
//   first ACE that names a right decides it: canonical order (deny before allow)
//   is the DACL's writer's business, not the check's.
// - "During an access check, the system ignores group SIDs that are not enabled";
//   a deny-only SID is checked "for access-denied ACEs ... but it ignores
//   access-allowed ACEs for the SID" (SID Attributes in an Access Token).
// - "An object's owner implicitly has WRITE_DAC access to the object" (Owner of a
//   New Object), and READ_CONTROL with it, unless the DACL has an ACE for OWNER
//   RIGHTS (S-1-3-4): "When an ACE that carries this SID is applied to an object, the
//   system ignores the implicit READ_CONTROL and WRITE_DAC permissions for the object
//   owner" (Well-known SIDs). The implicit rights come before the DACL, so no deny
//   ACE takes them away.
// - Generic rights are mapped to the object type's own (MapGenericMask, GENERIC_
//   MAPPING), in the request and in each ACE. MAXIMUM_ALLOWED asks for whatever the
//   DACL grants; nothing granted at all is a refusal (Requesting Access Rights to an
//   Object: MAXIMUM_ALLOWED).
// - Inherit-only ACEs (IO) take no part in the check of the object they sit on; they
//   are for its children (ACE Inheritance Rules). CREATOR OWNER (CO) is in no token,
//   so an effective ACE for it applies to nobody.
// Not modelled: mandatory integrity labels, privileges (SeTakeOwnership, SeBackup,
// SeSecurity), restricted SIDs, object ACEs, audit ACEs, conditional ACEs.
#pragma once

#include <optional>
#include <vector>

#include "platform/os_types.h"

namespace sim {

struct Token;

// Well-known SIDs as their string forms (Well-known SIDs; SID Strings for the aliases).
namespace sid {
inline constexpr const char16_t* kEveryone = u"S-1-1-0";              // WD
inline constexpr const char16_t* kLocal = u"S-1-2-0";
inline constexpr const char16_t* kCreatorOwner = u"S-1-3-0";          // CO
inline constexpr const char16_t* kCreatorGroup = u"S-1-3-1";          // CG
inline constexpr const char16_t* kOwnerRights = u"S-1-3-4";           // OW
inline constexpr const char16_t* kNetwork = u"S-1-5-2";               // NU
inline constexpr const char16_t* kInteractive = u"S-1-5-4";           // IU
inline constexpr const char16_t* kService = u"S-1-5-6";               // SU
inline constexpr const char16_t* kAnonymous = u"S-1-5-7";             // AN
inline constexpr const char16_t* kAuthenticatedUsers = u"S-1-5-11";   // AU
inline constexpr const char16_t* kThisOrganization = u"S-1-5-15";
inline constexpr const char16_t* kLocalSystem = u"S-1-5-18";          // SY
inline constexpr const char16_t* kLocalService = u"S-1-5-19";         // LS
inline constexpr const char16_t* kNetworkService = u"S-1-5-20";       // NS
inline constexpr const char16_t* kAdministrators = u"S-1-5-32-544";   // BA
inline constexpr const char16_t* kUsers = u"S-1-5-32-545";            // BU
inline constexpr const char16_t* kGuests = u"S-1-5-32-546";           // BG
inline constexpr const char16_t* kPowerUsers = u"S-1-5-32-547";       // PU
}  // namespace sid

// The SID a two-letter SDDL alias stands for; nullopt for an alias the platform does
// not know. An "S-1-..." string stands for itself.
std::optional<os::String> SidOfSddl(const os::String& text);

// The attributes of a group in a token (SID_AND_ATTRIBUTES, TOKEN_GROUPS).
inline constexpr os::Dword kSeGroupMandatory = 0x1;
inline constexpr os::Dword kSeGroupEnabledByDefault = 0x2;
inline constexpr os::Dword kSeGroupEnabled = 0x4;
inline constexpr os::Dword kSeGroupOwner = 0x8;
inline constexpr os::Dword kSeGroupUseForDenyOnly = 0x10;
inline constexpr os::Dword kSeGroupLogonId = 0xC0000000;

struct TokenGroup {
    os::String sid;
    os::Dword attributes = 0;
    bool Enabled() const { return (attributes & kSeGroupEnabled) != 0; }
    bool DenyOnly() const { return (attributes & kSeGroupUseForDenyOnly) != 0; }
};

// ACE flags (ACE_HEADER's AceFlags; SDDL OI, CI, NP, IO, ID).
inline constexpr os::Dword kObjectInheritAce = 0x1;
inline constexpr os::Dword kContainerInheritAce = 0x2;
inline constexpr os::Dword kNoPropagateInheritAce = 0x4;
inline constexpr os::Dword kInheritOnlyAce = 0x8;
inline constexpr os::Dword kInheritedAce = 0x10;

// Standard and generic rights (Standard Access Rights, Generic Access Rights).
inline constexpr os::Dword kReadControl = 0x00020000;
inline constexpr os::Dword kWriteDac = 0x00040000;
inline constexpr os::Dword kWriteOwner = 0x00080000;
inline constexpr os::Dword kSynchronize = 0x00100000;
inline constexpr os::Dword kAccessSystemSecurity = 0x01000000;
inline constexpr os::Dword kGenericAll = 0x10000000;
inline constexpr os::Dword kGenericExecute = 0x20000000;
inline constexpr os::Dword kGenericRead = 0x80000000;

struct Ace {
    enum class Type { Allow, Deny };
    Type type = Type::Allow;
    os::Dword flags = 0;  // the ACE flags above
    os::Dword mask = 0;   // as written: generic rights not yet mapped
    os::String sid;       // the trustee, as its string form
};

// A security descriptor taken apart. dacl: nullopt is no DACL or a null one (everyone
// gets everything); an empty list grants nothing. An object made with a descriptor
// that has no DACL (daclPresent false) gets its creator's default DACL instead.
struct ObjectSecurity {
    std::optional<os::String> owner;  // "O:"; nullopt where the text names none
    std::optional<os::String> group;  // "G:"
    bool daclPresent = false;          // "D:" given; without it the object takes its default DACL
    std::optional<std::vector<Ace>> dacl;
    bool daclProtected = false;        // "P": inherits nothing from a parent
    bool daclAutoInherited = false;    // "AI"
};

// SDDL text taken apart; error is 0 or what ConvertStringSecurityDescriptorTo-
// SecurityDescriptorW gives for the text: ERROR_INVALID_ACL for an ACE it cannot
// read, ERROR_NONE_MAPPED for an alias it does not know, ERROR_INVALID_PARAMETER
// for anything else.
struct ParsedSddl {
    os::Dword error = 0;
    ObjectSecurity security;
};
ParsedSddl ParseSddl(const os::String& text);

// What the generic rights mean for one type of object (GENERIC_MAPPING).
struct GenericMapping {
    os::Dword read, write, execute, all;
};
// Files and folders (File Security and Access Rights: FILE_GENERIC_READ,
// FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS).
inline constexpr GenericMapping kFileMapping = {0x120089, 0x120116, 0x1200A0, 0x1F01FF};
// Mutexes (Synchronization Object Security and Access Rights: MUTEX_ALL_ACCESS; the
// standard read, write and execute rights, with SYNCHRONIZE for execute and the
// query right 0x1 for read).
inline constexpr GenericMapping kMutexMapping = {0x20001, 0x20000, 0x120000, 0x1F0001};
// Private namespaces, which are object directories (DIRECTORY_QUERY 0x1,
// DIRECTORY_TRAVERSE 0x2, DIRECTORY_CREATE_OBJECT 0x4, DIRECTORY_CREATE_SUBDIRECTORY
// 0x8, DIRECTORY_ALL_ACCESS 0xF000F).
inline constexpr GenericMapping kDirectoryMapping = {0x20003, 0x2000C, 0x20003, 0xF000F};

// The mask with its generic rights replaced by the type's own (MapGenericMask).
os::Dword MapGenericMask(os::Dword mask, const GenericMapping& mapping);

struct AccessResult {
    bool allowed = false;
    os::Dword granted = 0;  // what a handle opened this way holds: mapped, never generic
};

// AccessCheck: desired may carry generic rights and MAXIMUM_ALLOWED.
AccessResult AccessCheck(const Token& token, const ObjectSecurity& security, os::Dword desired,
                         const GenericMapping& mapping);

// Whether the token holds the SID as its user or as a group enabled for access checks.
bool TokenHasEnabledSid(const Token& token, const os::String& sid);

}  // namespace sim
