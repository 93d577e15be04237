// Who may do what with the simulated files and folders: each entry's owner and DACL
// (FileNode::securityDescriptor), what a new entry inherits from its folder, the access
// an open gets, and the privileges a backup-intent open uses.
//
// From the documentation (learn.microsoft.com, Authorization and File Security):
// - The owner of a new object is the one its descriptor names, which must be "one that
//   can be assigned as the owner" (the token's user, a group of it with SE_GROUP_OWNER,
//   or anyone with SeRestorePrivilege: "set any valid user or group SID as the owner of a
//   file", Privilege Constants); else the token's default owner (Owner of a New Object).
// - Its DACL is the one its descriptor gives, with the folder's inheritable ACEs after
//   it unless it is protected; without one, the inheritable ACEs alone; without those,
//   the token's default DACL (DACL for a New Object). ACE Inheritance Rules: an OI ACE
//   passes to files, a CI ACE to folders (an OI one to folders as inherit-only, for their
//   files), NP stops it going further, IO is cleared on what takes effect, and a CREATOR
//   OWNER ACE takes effect for the new owner (kept as CREATOR OWNER, inherit-only, where
//   it passes on). Inherited ACEs carry ID.
// - With SeBackupPrivilege or SeRestorePrivilege enabled, a backup-intent open
//   (FILE_FLAG_BACKUP_SEMANTICS, FILE_OPEN_FOR_BACKUP_INTENT) is granted, whatever the
//   ACL says, READ_CONTROL, ACCESS_SYSTEM_SECURITY, FILE_GENERIC_READ and FILE_TRAVERSE
//   (backup), or WRITE_DAC, WRITE_OWNER, ACCESS_SYSTEM_SECURITY, FILE_GENERIC_WRITE,
//   FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY and DELETE (restore) (Privilege Constants).
// - DELETE on an entry is also granted by FILE_DELETE_CHILD on its folder (File Security
//   and Access Rights).
#pragma once

#include <optional>
#include <vector>

#include "platform/sim/access_check.h"
#include "platform/sim/files.h"
#include "platform/sim/tokens.h"

namespace sim {

inline constexpr os::Dword kErrorInvalidOwner = 1307;

// The entry's descriptor taken apart; nullopt where it is not modelled.
std::optional<ObjectSecurity> SecurityOf(const FileNode& node);

// As SDDL text: "O:<sid>D:<flags>(A;<flags>;0x<mask>;;;<sid>)...", with SID strings.
os::String ToSddl(const ObjectSecurity& security);
// The same text for the same owner and DACL; empty stays empty.
os::String CanonicalSddl(const os::String& sddl);

// Whether the token may make sid the owner of what it makes or changes.
bool MayOwn(const Token& token, const os::String& sid);

// The descriptor of a new entry of folder, made by token with requested (null: none
// given), as SDDL text; empty where neither is modelled. error: kErrorInvalidOwner
// for an owner the token may not assign (the text is then empty).
os::String NewEntrySecurity(const FileNode& folder, bool directory, const Token& token,
                            const ObjectSecurity* requested, os::Dword& error);

// Whether token may make a file or folder in folder.
bool MayAdd(const Token& token, const FileNode& folder, bool directory, bool backupIntent);

// The access an open of node (in folder, when known) gets: all of desired (generic
// rights mapped) or nothing.
AccessResult FileAccess(const Token& token, const FileNode& node, const FileNode* folder, os::Dword desired,
                        bool backupIntent);

// A SID string as the platform lays the SID out in memory.
std::vector<os::Byte> SidBytes(const os::String& sid);

}  // namespace sim
