// The updater's process exit code: how a deployment tool, which sees nothing of the
// dialog, learns what the run did. The same interactive or unattended.
#pragma once

namespace updater {

enum class ExitCode : int {
    Updated = 0,          // every file copied and the start call succeeded
    CopyIncomplete = 2,   // the copy ran and some files (or folder listings) failed, whatever followed
    EndedEarly = 3,       // Cancel, Esc, Enter or the close box before the copy, or before the restart
    RestartFailed = 4,    // every file copied, but the application could not be started again
    // A pre-flight check refused the update; nothing was stopped or changed. Not 1: that
    // is what a process ended from outside gets (the task manager's End task, taskkill /f),
    // which may have stopped the service and left the copy half done.
    Refused = 5,
    // Another update runs (ERROR_INSTALL_ALREADY_RUNNING, which deployment tools retry
    // later); this run changed nothing.
    AlreadyRunning = 1618,
};

}  // namespace updater
