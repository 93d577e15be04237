// What a row of the processes table needs arranged: programs to start, the caller's
// own module and folder, and what a started child saw. The simulated binding sets up
// sim::World; the real one places the stand-in main application in a scratch folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/os_types.h"

namespace contract {

// How a program a row starts behaves once it runs.
struct ChildPlan {
    unsigned exitAfterMs = 0;  // 0: runs until it is terminated
    os::Dword exitCode = 0;    // when it exits by itself
};

class ProcessArranger {
public:
    virtual ~ProcessArranger() = default;

    // An existing folder of the row's own, without a trailing backslash.
    virtual os::String Folder() const = 0;
    // A program in Folder() that behaves as planned; its quoted path, as a command line.
    virtual os::String PlaceProgram(const ChildPlan& plan) = 0;
    // The quoted path of a program that is not there: in Folder(), or in a missing folder.
    virtual os::String MissingProgram(bool folderMissing) = 0;

    // True once the started child runs (the real one has said so in its log).
    virtual bool AwaitRunning(os::Dword processId) = 0;
    // The folder a started child runs in and the command line it got, as it sees them.
    virtual std::optional<os::String> WorkingFolderOf(os::Dword processId) = 0;
    virtual std::optional<os::String> CommandLineOf(os::Dword processId) = 0;
    // True when the child ended by itself, false when it was ended from outside.
    virtual bool EndedByItself(os::Dword processId) = 0;
    // The exit code of an ended process.
    virtual std::optional<os::Dword> ExitCodeOf(os::Handle process) = 0;

    // This process's current folder for the rest of the row (put back afterwards).
    virtual void SetCallerFolder(const os::String& folder) = 0;
    // The running program's own path: what GetModuleFileNameW(nullptr) must give.
    virtual os::String OwnModulePath() const = 0;
    // Milliseconds on the clock Sleep and the waits run on.
    virtual std::uint64_t NowMs() const = 0;
    // Runs work on a second thread of this process and waits for it to end.
    virtual void OnOtherThread(const std::function<void()>& work) = 0;
};

// Defined by each binding.
std::unique_ptr<ProcessArranger> MakeProcessArranger();

}  // namespace contract
