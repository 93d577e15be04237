// SeBackupPrivilege and SeRestorePrivilege, enabled in the updater's own token for as long
// as the object lives, then put back as they were. With both, a backup-intent open of a
// folder has every right its access list may refuse (read and list, owner, access list),
// so a privileged run can take over a level of its log folder that a user made and shut
// it out of. Administrators and LocalSystem hold both, disabled until asked for.
#pragma once

#include "platform/unique_handle.h"

namespace updater {

class BackupPrivileges {
public:
    // Enables what the token holds of the two; one it lacks is simply not there, and an
    // open that needed it is then refused as without it.
    BackupPrivileges();
    ~BackupPrivileges();
    BackupPrivileges(const BackupPrivileges&) = delete;
    BackupPrivileges& operator=(const BackupPrivileges&) = delete;

private:
    os::UniqueToken token_;
    os::TokenPrivileges previous_{};  // as they were, for the destructor
    bool changed_ = false;
};

}  // namespace updater
