// The update log: one UTF-8 text file a run in the machine's program data, so that
// support can learn what an unattended run did, which leaves nothing else but its
// exit code. Each line is on disk when Write returns, so a run that is killed or
// loses power keeps every line up to that moment. The log never changes the update:
// whatever fails here is skipped silently.
#pragma once

#include <cstddef>
#include <string>

#include "platform/unique_handle.h"

namespace updater {

// The newest logs kept, this run's among them.
inline constexpr std::size_t kLogsKept = 20;

class UpdateLog {
public:
    UpdateLog() = default;  // writes nothing

    // This run's log, new in the log folder (its levels made where missing with the log
    // folder's own access list), named by the run's local start time and process id; the
    // oldest logs beyond kLogsKept are deleted. A level that is not a plain folder (a
    // junction, a file) means no log, as does any log that cannot be had: it writes nothing.
    static UpdateLog Open();

    // One line: the local time to the millisecond, a space, text, CR LF.
    void Write(const std::string& text);

    bool IsOpen() const { return static_cast<bool>(file_); }

private:
    explicit UpdateLog(os::UniqueFile file) : file_(std::move(file)) {}
    os::UniqueFile file_;
};

// "updater-20261219-143005-4242.log" for a run started at 2026-12-19 14:30:05 as process 4242.
os::String LogFileName(const os::SystemTime& start, os::Dword processId);

// True for names LogFileName gives, and only those: the one kind of file the
// retention deletes.
bool IsLogFileName(const os::String& name);

// "2026-12-19 14:30:05.042": how every line starts.
std::string TimeStamp(const os::SystemTime& time);

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const os::String& text);

}  // namespace updater
