#include "Updater/backup_privileges.h"

namespace updater {

BackupPrivileges::BackupPrivileges() {
    os::TokenPrivileges wanted{2, {}};
    if (!os::LookupPrivilegeValueW(nullptr, os::kSeBackupName, &wanted.privileges[0].luid) ||
        !os::LookupPrivilegeValueW(nullptr, os::kSeRestoreName, &wanted.privileges[1].luid))
        return;
    wanted.privileges[0].attributes = wanted.privileges[1].attributes = os::kSePrivilegeEnabled;
    if (!os::OpenProcessToken(os::GetCurrentProcess(), os::kTokenAdjustPrivileges | os::kTokenQuery, token_.put()))
        return;
    os::Dword length = 0;
    // Succeeds also when the token holds neither (ERROR_NOT_ALL_ASSIGNED); previous_ then
    // lists only what did change, which is what the destructor puts back.
    changed_ = os::AdjustTokenPrivileges(token_.get(), os::kFalse, &wanted, sizeof wanted, &previous_, &length) != 0;
}

BackupPrivileges::~BackupPrivileges() {
    // Best effort: a privilege left enabled changes nothing the update does, since no
    // other open of the updater asks for backup semantics' overrides.
    if (changed_ && previous_.privilegeCount > 0)
        os::AdjustTokenPrivileges(token_.get(), os::kFalse, &previous_, sizeof previous_, nullptr, nullptr);
}

}  // namespace updater
