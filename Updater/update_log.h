// The update log: one UTF-8 text file a run, in the machine's program data for a
// privileged run and in the user's own local application data otherwise (log_folder.h),
// so that support can learn what an unattended run did, which leaves nothing else but
// its exit code. Each line is on disk when Write returns, so a run that is killed or
// loses power keeps every line up to that moment. The log never changes the update:
// whatever fails here is skipped silently.
#pragma once

#include <cstddef>
#include <string>

#include "Updater/log_file_name.h"
#include "Updater/log_folder.h"
#include "platform/unique_handle.h"

namespace updater {

class UpdateLog {
public:
    UpdateLog() = default;  // writes nothing

    // This run's log, new in the log folder for the run's rights, named by the run's local
    // start time and process id (with a suffix where that name is taken); the oldest logs
    // beyond kLogsKept are deleted. The same lines also go to kLatestLogName in that
    // folder, made anew for each run. A folder that is not to be used means no log, as does
    // any log that cannot be had: it writes nothing.
    static UpdateLog Open();

    // One line: the local time to the millisecond, a space, text, CR LF.
    void Write(const std::string& text);

    bool IsOpen() const { return static_cast<bool>(file_); }

private:
    UpdateLog(LogFolder folder, os::UniqueFile file, os::UniqueFile latest)
        : folder_(std::move(folder)), file_(std::move(file)), latest_(std::move(latest)) {}
    LogFolder folder_;  // its levels held for the run
    os::UniqueFile file_;
    os::UniqueFile latest_;  // the same lines under the newest log's fixed name; none if it could not be had
};

// "2026-12-19 14:30:05.042": how every line starts.
std::string TimeStamp(const os::SystemTime& time);

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const os::String& text);

}  // namespace updater
