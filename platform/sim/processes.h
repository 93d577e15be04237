// Processes the code starts, and the calling process's own module path and folder.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/clock.h"
#include "platform/sim/tokens.h"

namespace sim {

struct Process;

// How a started child behaves. Test-only, no Windows counterpart: a child here runs
// no program; its script says when and how it ends, and its hooks let the test's
// support play whatever the program would do (create named objects, hold files).
struct ChildScript {
    std::optional<Millis> exitAfter;  // exits by itself this long after its start
    os::Dword exitCode = 0;           // with this exit code
    bool terminable = true;  // TerminateProcess succeeds
    // Another party (an administrator, a task manager) terminates it this long after its
    // start with terminatedWith, whatever our own TerminateProcess could do.
    std::optional<Millis> terminatedAfter;
    os::Dword terminatedWith = 1;
    // The first wait on its process handle begun this long after its start, or later,
    // fails (WAIT_FAILED); waits before and after it behave as usual.
    std::optional<Millis> oneWaitFailsAfter;
    // Run under the world's lock once it has started (its handles exist) and once it
    // has exited (its named objects are gone); they read and change the world directly.
    std::function<void(const std::shared_ptr<Process>&)> onStart;
    std::function<void(const std::shared_ptr<Process>&)> onExit;
};

struct Process {
    // What CreateProcessW was given.
    std::optional<os::String> applicationName;
    os::String commandLine;
    os::Bool inheritHandles = 0;
    os::Dword creationFlags = 0;
    bool environmentNull = true;
    std::optional<os::String> currentDirectory;
    os::StartupInfo startupInfo{};
    // The folder it runs in: what it was given, resolved against the caller's current
    // folder as Windows resolves a path ("C:" alone is the current folder of drive C).
    std::optional<os::String> workingFolder;

    ChildScript script;
    os::Dword processId = 0;
    Millis startedAt = 0;
    bool exited = false;
    os::Dword exitCode = os::kStillActive;
    Millis exitedAt = 0;
    int terminateCalls = 0;
    bool waitFailed = false;

    // Who it runs as: a copy of its parent's token, or of the token it was started with.
    std::shared_ptr<Token> token;
    // How it was started: by the program itself with its own token or another's, or by
    // the desktop's shell on the program's request (then its parent is the shell).
    enum class StartedBy { CreateProcessW, CreateProcessWithTokenW, CreateProcessAsUserW, Shell };
    StartedBy startedBy = StartedBy::CreateProcessW;
    os::Dword logonFlags = 0;             // what CreateProcessWithTokenW was given
    std::optional<os::String> desktop;    // the startup record's lpDesktop, when one was given
    // Whose environment block it was given (CreateEnvironmentBlock's), when one was.
    std::optional<std::vector<os::Dword>> environmentOf;
    // What the process's DACL grants the calling program.
    os::Dword grantsToCaller = os::kProcessAllAccess;
    // Test-only set-up: objects it keeps a handle to until it exits (NamedObjects::AddMutex).
    std::vector<std::shared_ptr<void>> handlesHeld;
};

struct ThreadObject {
    std::shared_ptr<Process> process;
};

class Processes {
public:
    // Set-up.
    ChildScript nextChild;                 // used for every CreateProcessW
    std::optional<os::Dword> launchError;  // CreateProcessW fails with this error
    // The calling process's own image and current folder; nullopt: the call fails
    // (returns 0) with the error below.
    std::optional<os::String> modulePath = u"C:\\program.exe";
    os::Dword modulePathError = os::kErrorFileNotFound;
    std::optional<os::String> currentDirectory = u"C:\\";
    os::Dword currentDirectoryError = os::kErrorFileNotFound;
    // The calling process's id and the account it runs as ("SYSTEM" under LocalSystem).
    os::Dword ownProcessId = 4242;
    os::String userName = u"User";

    // Who the calling program runs as.
    std::shared_ptr<Token> callerToken = std::make_shared<Token>(Token::StandardUser());
    // Test-only set-up: a process of the machine the program did not start (the shell,
    // another run of the program), running from now until Exit ends it.
    std::shared_ptr<Process> AddRunning(const os::String& commandLine, const Token& token);

    // Inspection.
    int createCalls = 0;           // CreateProcessW calls, failed ones included
    int createWithTokenCalls = 0;  // CreateProcessWithTokenW calls, failed ones included
    int createAsUserCalls = 0;     // CreateProcessAsUserW calls, failed ones included
    std::vector<std::shared_ptr<Process>> started;
    std::shared_ptr<Process> Last() const { return started.empty() ? nullptr : started.back(); }
    int RunningCount() const;

    // Used by the simulation and the children's hooks: ends the process now with exitCode.
    void Exit(const std::shared_ptr<Process>& process, os::Dword exitCode);
    // Used by the os:: functions: a process that runs, started or not, by its id; and the
    // access each OpenProcess handle was given (CreateProcessW's have every right).
    std::shared_ptr<Process> FindRunning(os::Dword processId) const;
    std::map<const void*, os::Dword> openedAccess;

    std::vector<std::shared_ptr<Process>> others;  // those AddRunning gave

    // Used by the simulated shell: a program it starts itself, as its own user, from folder.
    std::shared_ptr<Process> StartedByTheShell(const os::String& commandLine, const os::String& folder,
                                               const Token& shellsToken);
};

}  // namespace sim
