// The folder a run's log goes in, each of its levels held open for the run.
//
// A privileged run (elevated or LocalSystem) logs below ProgramData, which lets every
// user make folders: a level a user made first would be theirs, and a junction put in
// place of one would lead the run to create and delete files wherever it points. So
// each level is opened by handle, relative to the level above, without following a
// reparse point, made where missing with the folder's own descriptor (kLogFolderAccess)
// and, where found, given that descriptor's owner and access list through its handle.
// The handles are held without FILE_SHARE_DELETE, so no level can be renamed, deleted
// or swapped while the run goes on, and the log is created and old logs are deleted
// relative to the last level's handle, never by a path that could lead elsewhere.
//
// A run with standard rights logs below the user's own local application data, which
// nobody else may write: the same held levels, with the descriptors they inherit.
#pragma once

#include <optional>
#include <vector>

#include "Updater/process_rights.h"
#include "platform/unique_handle.h"

namespace updater {

// The newest logs kept, this run's among them.
inline constexpr std::size_t kLogsKept = 20;

class LogFolder {
public:
    LogFolder() = default;  // none: nothing is held

    // The log folder for a run with these rights, made where missing; nothing when
    // it is not to be used (no base folder, a level that is not a plain folder or that
    // cannot be made or taken over, a descriptor that cannot be built).
    static std::optional<LogFolder> Open(RunningAs rights);

    // A new file name in the folder (never one opened that was there): the file, or the
    // status that refused it (kStatusObjectNameCollision: the name is taken).
    os::NtStatus CreateLog(const os::String& name, os::UniqueFile& file) const;

    // A new file under the fixed name of the newest log, the previous run's there deleted
    // first (only when it is the folder's own, as DeleteOldLogs judges it): the file, or
    // the status that refused it.
    os::NtStatus ReplaceLatest(const os::String& name, os::UniqueFile& file) const;

    // The folder's own logs beyond the newest kLogsKept, own (this run's) among them,
    // deleted oldest first. Only plain files with one link named like a log count, and
    // in the privileged runs' folder only those the administrators or SYSTEM own: a
    // level taken over may hold what a user put there before.
    void DeleteOldLogs(const os::String& own) const;

private:
    LogFolder(bool privileged, os::String path, std::vector<os::UniqueFile> levels)
        : privileged_(privileged), path_(std::move(path)), levels_(std::move(levels)) {}

    bool privileged_ = false;
    os::String path_;                     // the last level's path, ending with a backslash: for listing only
    std::vector<os::UniqueFile> levels_;  // the base folder, then each level; the last holds the logs
};

}  // namespace updater
