#include "platform/sim/processes.h"

#include "platform/os.h"
#include "platform/sim/text.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

bool IsSeparator(os::Char c) { return c == u'\\' || c == u'/'; }
bool HasDrive(const os::String& path) { return path.size() >= 2 && path[1] == u':'; }

os::String Joined(const os::String& folder, const os::String& rest) {
    if (rest.empty()) return folder;
    return IsSeparator(folder.back()) ? folder + rest : folder + u'\\' + rest;
}

// A folder as a new process gets it. Each drive has a current folder of its own; only the
// caller's is kept here, so another drive's is its root, as when none was ever set on it.
std::optional<os::String> ResolveFolder(const std::optional<os::String>& given,
                                        const std::optional<os::String>& callerFolder) {
    if (!given) return callerFolder;  // inherited
    const os::String& path = *given;
    if (HasDrive(path) && (path.size() == 2 || !IsSeparator(path[2]))) {  // "C:" or "C:folder"
        const os::String rest = path.substr(2);
        if (callerFolder && HasDrive(*callerFolder) && EqualNoCase(callerFolder->substr(0, 2), path.substr(0, 2)))
            return Joined(*callerFolder, rest);
        return Joined(path.substr(0, 2) + u"\\", rest);
    }
    if (HasDrive(path) || (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))) return path;
    if (!callerFolder || !HasDrive(*callerFolder)) return path;
    if (!path.empty() && IsSeparator(path[0])) return callerFolder->substr(0, 2) + path;  // rooted on its drive
    return Joined(*callerFolder, path);
}

// A process the system has created: it runs as token, with the next child's script.
void Begin(const std::shared_ptr<Process>& process, const Token& token) {
    World& w = world();
    process->token = std::make_shared<Token>(token);
    process->token->type = os::kTokenPrimary;
    process->token->grantsToCaller = os::kTokenAllAccess;
    process->script = w.processes.nextChild;
    process->processId = 1000 + 4 * static_cast<os::Dword>(w.processes.started.size());
    w.processes.started.push_back(process);
    const auto& script = process->script;
    if (script.exitAfter)
        w.clock.Schedule(w.clock.Now() + *script.exitAfter,
                         [process] { world().processes.Exit(process, process->script.exitCode); });
    if (script.terminatedAfter)
        w.clock.Schedule(w.clock.Now() + *script.terminatedAfter,
                         [process] { world().processes.Exit(process, process->script.terminatedWith); });
}

}  // namespace

std::shared_ptr<Process> Processes::StartedByTheShell(const os::String& commandLine, const os::String& folder,
                                                      const Token& shellsToken) {
    auto process = std::make_shared<Process>();
    process->commandLine = commandLine;
    process->currentDirectory = folder;
    process->workingFolder = folder;
    process->environmentNull = false;  // the shell's own environment
    process->startedBy = Process::StartedBy::Shell;
    process->startedAt = world().clock.Now();
    Begin(process, shellsToken);
    if (process->script.onStart) process->script.onStart(process);
    return process;
}

int Processes::RunningCount() const {
    int n = 0;
    for (const auto& p : started)
        if (!p->exited) ++n;
    return n;
}

std::shared_ptr<Process> Processes::AddRunning(const os::String& commandLine, const Token& token) {
    auto process = std::make_shared<Process>();
    process->commandLine = commandLine;
    process->token = std::make_shared<Token>(token);
    process->processId = 4000 + 4 * static_cast<os::Dword>(others.size());
    process->startedAt = world().clock.Now();
    others.push_back(process);
    return process;
}

std::shared_ptr<Process> Processes::FindRunning(os::Dword processId) const {
    for (const auto* list : {&started, &others})
        for (const auto& p : *list)
            if (p->processId == processId && !p->exited) return p;
    return nullptr;
}

void Processes::Exit(const std::shared_ptr<Process>& process, os::Dword exitCode) {
    if (process->exited) return;
    World& w = world();
    process->exited = true;
    process->exitCode = exitCode;
    process->exitedAt = w.clock.Now();
    w.named.RemoveOwnedBy(process.get());
    w.named.AbandonMutexesOf(process.get());
    process->handlesHeld.clear();  // the system closes what it held
    if (process->script.onExit) process->script.onExit(process);
    w.clock.Notify();
}

}  // namespace sim

namespace os {

namespace {

// What CreateProcessW, CreateProcessWithTokenW and CreateProcessAsUserW share, under the world's lock: the
// record of the call, the checks of what was given, and the start. token: who the new
// process runs as.
Bool Launch(sim::Call call, const sim::Token& token, const Char* applicationName, Char* commandLine,
            Bool inheritHandles, Dword creationFlags, void* environment, const Char* currentDirectory,
            StartupInfo* startupInfo, ProcessInformation* processInformation,
            const std::function<std::optional<Dword>()>& refusal) {
    auto& w = sim::world();
    auto process = std::make_shared<sim::Process>();
    if (applicationName) process->applicationName = String(applicationName);
    if (commandLine) process->commandLine = commandLine;
    process->inheritHandles = inheritHandles;
    process->creationFlags = creationFlags;
    process->environmentNull = environment == nullptr;
    if (currentDirectory) process->currentDirectory = String(currentDirectory);
    process->workingFolder = sim::ResolveFolder(process->currentDirectory, w.processes.currentDirectory);
    if (startupInfo) process->startupInfo = *startupInfo;
    if (startupInfo && startupInfo->desktop) process->desktop = String(startupInfo->desktop);
    if (environment) {
        const auto& blocks = w.sessions.environmentBlocks;
        if (const auto it = blocks.find(environment); it != blocks.end()) process->environmentOf = it->second;
    }
    process->startedAt = w.clock.Now();
    if (const auto error = w.faults.Next(call)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if (const auto error = refusal()) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if (w.processes.launchError) {
        sim::SetLastError(*w.processes.launchError);
        return kFalse;
    }
    if (!startupInfo || startupInfo->cb != sizeof(StartupInfo) || !processInformation) {
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    if (!applicationName && process->commandLine.empty()) {
        sim::SetLastError(kErrorFileNotFound);  // no program named: nothing to find
        return kFalse;
    }
    sim::Begin(process, token);
    processInformation->process = w.handles.Add(sim::Kind::Process, process);
    processInformation->thread =
        w.handles.Add(sim::Kind::Thread, std::make_shared<sim::ThreadObject>(sim::ThreadObject{process}));
    processInformation->processId = process->processId;
    processInformation->threadId = process->processId + 1;
    if (process->script.onStart) process->script.onStart(process);
    return kTrue;
}

}  // namespace

Bool CreateProcessW(const Char* applicationName, Char* commandLine, Bool inheritHandles, Dword creationFlags,
                    void* environment, const Char* currentDirectory, StartupInfo* startupInfo,
                    ProcessInformation* processInformation) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    ++w.processes.createCalls;
    // A child runs as its parent.
    return Launch(sim::Call::CreateProcessW, *w.processes.callerToken, applicationName, commandLine, inheritHandles,
                  creationFlags, environment, currentDirectory, startupInfo, processInformation,
                  [] { return std::optional<Dword>(); });
}

// Runs through the secondary logon service: the caller needs SeImpersonatePrivilege and
// a primary token opened for query, duplication and assignment. Handles are never
// inherited; with no environment given, the new process gets its user's own.
Bool CreateProcessWithTokenW(Handle token, Dword logonFlags, const Char* applicationName, Char* commandLine,
                             Dword creationFlags, void* environment, const Char* currentDirectory,
                             StartupInfo* startupInfo, ProcessInformation* processInformation) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    ++w.processes.createWithTokenCalls;
    auto handle = w.handles.Get<sim::TokenHandle>(token, sim::Kind::Token);
    const sim::Token none;
    const Bool ok = Launch(
        sim::Call::CreateProcessWithTokenW, handle ? *handle->token : none, applicationName, commandLine, kFalse,
        creationFlags, environment, currentDirectory, startupInfo, processInformation,
        [&]() -> std::optional<Dword> {
            // The service is started on demand; a disabled one cannot be (StartServiceW's 1058).
            if (w.sessions.secondaryLogonDisabled) return kErrorServiceDisabled;
            if (!w.processes.callerToken->PrivilegeEnabled(sim::kSeImpersonateLuid)) return kErrorPrivilegeNotHeld;
            if (!handle) return kErrorInvalidHandle;
            if (!sim::Grants(handle->access, kTokenQuery | kTokenDuplicate | kTokenAssignPrimary))
                return kErrorAccessDenied;
            if (handle->token->type != kTokenPrimary) return kErrorBadTokenType;
            return std::nullopt;
        });
    if (ok) {
        auto& started = *w.processes.started.back();
        started.startedBy = sim::Process::StartedBy::CreateProcessWithTokenW;
        started.logonFlags = logonFlags;
    }
    return ok;
}

// The caller starts the process itself with a primary token: "Typically, the process that
// calls the CreateProcessAsUser function must have the SE_INCREASE_QUOTA_NAME privilege
// and may require the SE_ASSIGNPRIMARYTOKEN_NAME privilege if the token is not
// assignable"; the handle needs TOKEN_QUERY, TOKEN_DUPLICATE and TOKEN_ASSIGN_PRIMARY.
Bool CreateProcessAsUserW(Handle token, const Char* applicationName, Char* commandLine, Bool inheritHandles,
                          Dword creationFlags, void* environment, const Char* currentDirectory,
                          StartupInfo* startupInfo, ProcessInformation* processInformation) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    ++w.processes.createAsUserCalls;
    auto handle = w.handles.Get<sim::TokenHandle>(token, sim::Kind::Token);
    const sim::Token none;
    const Bool ok = Launch(
        sim::Call::CreateProcessAsUserW, handle ? *handle->token : none, applicationName, commandLine, inheritHandles,
        creationFlags, environment, currentDirectory, startupInfo, processInformation,
        [&]() -> std::optional<Dword> {
            if (!handle) return kErrorInvalidHandle;
            if (!w.processes.callerToken->PrivilegeHeld(sim::kSeAssignPrimaryTokenLuid) ||
                !w.processes.callerToken->PrivilegeHeld(sim::kSeIncreaseQuotaLuid))
                return kErrorPrivilegeNotHeld;
            if (!sim::Grants(handle->access, kTokenQuery | kTokenDuplicate | kTokenAssignPrimary))
                return kErrorAccessDenied;
            if (handle->token->type != kTokenPrimary) return kErrorBadTokenType;
            // A block from CreateEnvironmentBlock is UTF-16, and the flags must say so.
            if (environment && !(creationFlags & kCreateUnicodeEnvironment)) return kErrorInvalidParameter;
            return std::nullopt;
        });
    if (ok) w.processes.started.back()->startedBy = sim::Process::StartedBy::CreateProcessAsUserW;
    return ok;
}

Bool TerminateProcess(Handle handle, Uint exitCode) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto process = w.handles.Get<sim::Process>(handle, sim::Kind::Process);
    if (!process) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    ++process->terminateCalls;
    if (const auto error = w.faults.Next(sim::Call::TerminateProcess)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if (!process->script.terminable || process->exited) {
        sim::SetLastError(kErrorAccessDenied);
        return kFalse;
    }
    w.processes.Exit(process, exitCode);
    return kTrue;
}

Dword GetModuleFileNameW(Instance /*module*/, Char* buffer, Dword size) {
    auto lock = sim::Lock();
    const auto& p = sim::world().processes;
    if (const auto error = sim::world().faults.Next(sim::Call::GetModuleFileNameW)) {
        sim::SetLastError(*error);
        return 0;
    }
    if (!p.modulePath) {
        sim::SetLastError(p.modulePathError);
        return 0;
    }
    const String& path = *p.modulePath;
    if (size == 0) {
        sim::SetLastError(kErrorInsufficientBuffer);
        return 0;
    }
    if (path.size() < size) {
        path.copy(buffer, path.size());
        buffer[path.size()] = 0;
        sim::SetLastError(kErrorSuccess);
        return static_cast<Dword>(path.size());
    }
    // Too long: cut to size - 1 characters, terminated, and the full size returned.
    path.copy(buffer, size - 1);
    buffer[size - 1] = 0;
    sim::SetLastError(kErrorInsufficientBuffer);
    return size;
}

Dword GetCurrentDirectoryW(Dword size, Char* buffer) {
    auto lock = sim::Lock();
    const auto& p = sim::world().processes;
    if (const auto error = sim::world().faults.Next(sim::Call::GetCurrentDirectoryW)) {
        sim::SetLastError(*error);
        return 0;
    }
    if (!p.currentDirectory) {
        sim::SetLastError(p.currentDirectoryError);
        return 0;
    }
    const String& dir = *p.currentDirectory;
    if (dir.size() + 1 > size) return static_cast<Dword>(dir.size() + 1);  // needed size, nothing written
    dir.copy(buffer, dir.size());
    buffer[dir.size()] = 0;
    return static_cast<Dword>(dir.size());
}

Dword GetCurrentProcessId() {
    auto lock = sim::Lock();
    return sim::world().processes.ownProcessId;
}

Bool GetUserNameW(Char* buffer, Dword* size) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::GetUserNameW)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    const String& name = w.processes.userName;
    const auto needed = static_cast<Dword>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        sim::SetLastError(kErrorInsufficientBuffer);
        return kFalse;
    }
    name.copy(buffer, name.size());
    buffer[name.size()] = 0;
    *size = needed;
    return kTrue;
}

}  // namespace os
