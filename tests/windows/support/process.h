// Starting Windows programs from a test and waiting for them.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/owned_handle.h"

namespace e2e {

// A started process. If it still runs when its owner goes, it is terminated
// and waited for, so one failed test leaves nothing behind for the next.
class RunningProcess {
public:
    RunningProcess() = default;
    RunningProcess(common::OwnedHandle process, DWORD id) : process_(std::move(process)), id_(id) {}
    RunningProcess(RunningProcess&&) = default;
    RunningProcess& operator=(RunningProcess&& other) noexcept;
    ~RunningProcess();

    explicit operator bool() const { return static_cast<bool>(process_); }
    HANDLE handle() const { return process_.get(); }
    DWORD id() const { return id_; }

    bool Running() const;
    // The exit code once it has ended within `bound`; nothing if it still runs.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds bound) const;
    void Terminate(UINT exitCode = 99) const;

private:
    common::OwnedHandle process_;
    DWORD id_ = 0;
};

struct StartResult {
    RunningProcess process;
    DWORD error = 0;  // CreateProcessW's error when it failed
    common::OwnedHandle thread;  // its first thread, kept for a process started with CREATE_SUSPENDED
};

// `commandLine` as given (quote the program's path yourself); an empty
// `folder` inherits the test's current folder, an empty `desktop` ("station\desktop")
// the test's desktop.
StartResult StartProcess(const std::wstring& commandLine, const std::wstring& folder = {}, DWORD creationFlags = 0,
                         const std::wstring& desktop = {});

struct RunResult {
    DWORD error = 0;                 // the start failed with this error
    std::optional<DWORD> exitCode;   // nothing when it did not end within the bound
};

// Starts the program and waits for it to end.
RunResult RunProcess(const std::wstring& commandLine, const std::wstring& folder, std::chrono::milliseconds bound);

// The ids of every running process whose executable is named `executable`
// ("TarnVosk.exe"; compared without regard to case), from a process snapshot.
std::vector<DWORD> ProcessIdsNamed(const std::wstring& executable);

// The command line that starts `path` with no arguments: the path in double quotes.
std::wstring Quoted(const std::wstring& path);

}  // namespace e2e
