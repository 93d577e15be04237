// Driving the stand-in main application (tests/standin): where to put it, what
// to tell it, and what it logged. The file formats are in standin_protocol.h.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/config.h"
#include "standin_protocol.h"
#include "support/process.h"

namespace e2e {

// One run of the stand-in, as its log tells it.
struct StandinRun {
    DWORD pid = 0;
    std::string build;
    std::string cwd;
    std::string commandLine;
    std::vector<std::string> created;  // "mailslot ok", "event error 5", ...
    std::vector<std::string> held;     // "<path> ok", "<path> error 32"
    bool ready = false;
    std::vector<std::string> messages;  // hex, one entry per mailslot message
    std::optional<std::string> mappingBytes;
    std::optional<std::string> closedBy;
    std::optional<unsigned> exitCode;
    // Its "clock" lines (ticks of common::PreciseNow), in the order logged.
    std::vector<std::uint64_t> wokenClocks;  // one per wake-up by the event
    std::vector<std::uint64_t> readClocks;   // one per entry of `messages`: when it was read
    std::optional<std::uint64_t> leavingClock;  // just before the exit line
};

enum class StandinBuild { Current, Next };

// Copies the stand-in of that build into `folder` as TarnVosk.exe; 0 or the error.
DWORD PlaceStandin(const std::wstring& folder, StandinBuild build = StandinBuild::Current);
DWORD WriteStandinConfig(const std::wstring& folder, const standin::Config& config);
// Every run logged in `folder`, in the order they started; empty without a log.
std::vector<StandinRun> ReadStandinLog(const std::wstring& folder);
std::optional<StandinRun> FindRun(const std::wstring& folder, DWORD pid);
// The `index`-th run logged in `folder` (0 = the first) once it has logged "ready",
// waiting up to `bound`; nothing if it did not get that far.
std::optional<StandinRun> WaitForReadyRun(const std::wstring& folder, std::size_t index,
                                          std::chrono::milliseconds bound);
// Whether the run of process `pid` in `folder` logged "ready" within `bound`.
bool AwaitReadyRun(const std::wstring& folder, DWORD pid, std::chrono::milliseconds bound);

// Starts `folder`\TarnVosk.exe with `folder` as its current folder and waits
// until it has logged "ready"; the process is empty (and `error` set) when not.
StartResult StartStandin(const std::wstring& folder);

}  // namespace e2e
