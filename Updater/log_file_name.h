// The names of update logs: one a run, by its local start time and process id, with a
// suffix when that name is taken; and their order, oldest first.
#pragma once

#include <optional>

#include "platform/os_types.h"

namespace updater {

// "updater-20261219-143005-4242.log" for a run started at 2026-12-19 14:30:05 as process
// 4242; from the second try (a name already taken) on, "updater-20261219-143005-4242-2.log"
// and so on.
os::String LogFileName(const os::SystemTime& start, os::Dword processId, unsigned attempt = 1);

// Where a log stands among the others: its start time, process id and suffix (1 without one).
struct LogRank {
    os::String time;  // "20261219-143005"
    unsigned long long processId = 0;
    unsigned long long suffix = 1;
    bool operator<(const LogRank& other) const;
};

// The rank of a name LogFileName gives, and nothing for any other name.
std::optional<LogRank> RankOfLog(const os::String& name);

// True for names LogFileName gives, and only those: the one kind of file the
// retention deletes.
inline bool IsLogFileName(const os::String& name) { return RankOfLog(name).has_value(); }

}  // namespace updater
