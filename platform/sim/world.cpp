#include "platform/sim/world.h"

#include <thread>
#include <utility>

#include "platform/os.h"

namespace sim {
namespace {
thread_local os::Dword t_lastError = 0;
}  // namespace

World& world() {
    static World instance;
    return instance;
}

World& Reset() {
    World& w = world();
    auto lock = Lock();
    w.clock.Reset();
    w.handles.Reset();
    w.registry = Registry{};
    w.named = NamedObjects{};
    w.processes = Processes{};
    w.files = FileSystem{};
    w.dispatcher = ServiceDispatcher{};
    w.services = ServiceManager{};
    w.desktop = Desktop{};
    w.faults = Faults{};
    for (const void* block : w.knownFolders.allocated) delete[] static_cast<const os::Char*>(block);
    w.knownFolders = KnownFolders{};
    w.localTime = LocalTime{};
    for (const void* block : w.sessions.sessionTexts) delete[] static_cast<const os::Char*>(block);
    for (const auto& [block, user] : w.sessions.environmentBlocks) delete[] static_cast<const os::Char*>(block);
    w.sessions = Sessions{};
    w.com = Com{};
    t_lastError = 0;
    return w;
}

void SetLastError(os::Dword error) { t_lastError = error; }

void EndProcess() {
    auto lock = Lock();
    World& w = world();
    w.named.AbandonMutexesOf(nullptr);
    w.named.ProgramEnded();
    w.handles.Reset();
    w.named.views_.clear();
    if (w.desktop.open) w.desktop.open->timers.clear();
    w.desktop.open = nullptr;
    w.com.apartments.clear();  // its threads' apartments end with them
}

}  // namespace sim

namespace os {

Dword GetLastError() { return sim::t_lastError; }

Bool CloseHandle(Handle handle) {
    auto lock = sim::Lock();
    auto& handles = sim::world().handles;
    if (!handles.IsOpen(handle)) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    switch (handles.KindOf(handle)) {
        case sim::Kind::Key:
        case sim::Kind::Find:
        case sim::Kind::ScManager:
        case sim::Kind::Service:
        case sim::Kind::Boundary:
        case sim::Kind::Namespace:
            // Those have close calls of their own; CloseHandle on them is a bug in the caller.
            sim::SetLastError(kErrorInvalidHandle);
            return kFalse;
        default:
            handles.Close(handle);
            return kTrue;
    }
}

void Sleep(Dword milliseconds) {
    if (milliseconds == 0) return;
    auto lock = sim::Lock();
    auto& clock = sim::world().clock;
    const sim::Millis deadline = milliseconds == kInfinite ? sim::kNever : clock.Now() + milliseconds;
    clock.WaitUntil(lock, deadline, [] { return false; });
}

std::uint64_t GetTickCount64() {
    auto lock = sim::Lock();
    return static_cast<std::uint64_t>(sim::world().clock.Now());  // the machine started with the clock
}

Dword WaitForSingleObject(Handle handle, Dword milliseconds) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::WaitForSingleObject)) {
        sim::SetLastError(*error);
        return kWaitFailed;
    }
    std::function<bool()> signalled;
    if (auto process = w.handles.Get<sim::Process>(handle, sim::Kind::Process)) {
        if (const auto failsAfter = process->script.oneWaitFailsAfter;
            failsAfter && !process->waitFailed && w.clock.Now() >= process->startedAt + *failsAfter) {
            process->waitFailed = true;
            sim::SetLastError(kErrorAccessDenied);
            return kWaitFailed;
        }
        signalled = [process] { return process->exited; };
    } else if (auto thread = w.handles.Get<sim::ThreadObject>(handle, sim::Kind::Thread)) {
        signalled = [thread] { return thread->process->exited; };
    } else if (auto event = w.handles.Get<sim::NamedEvent>(handle, sim::Kind::Event)) {
        signalled = [event] { return event->signalled; };
    } else if (auto mutex = w.handles.Get<sim::NamedMutex>(handle, sim::Kind::Mutex)) {
        // "The handle must have the SYNCHRONIZE access right" (WaitForSingleObject).
        if (const auto it = w.named.mutexAccess.find(handle);
            it != w.named.mutexAccess.end() && !(it->second & kSynchronize)) {
            sim::SetLastError(kErrorAccessDenied);
            return kWaitFailed;
        }
        const auto self = std::this_thread::get_id();
        signalled = [mutex, self] {
            return mutex->holder == sim::NamedMutex::Holder::Nobody ||
                   (mutex->holder == sim::NamedMutex::Holder::ThisProgram && mutex->ownerThread == self);
        };
    } else {
        sim::SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
    }
    const sim::Millis deadline = milliseconds == kInfinite ? sim::kNever : w.clock.Now() + milliseconds;
    if (!w.clock.WaitUntil(lock, deadline, std::move(signalled))) return kWaitTimeout;
    if (auto mutex = w.handles.Get<sim::NamedMutex>(handle, sim::Kind::Mutex)) {
        // The wait makes the caller its owner (once more, if it owns it already).
        mutex->holder = sim::NamedMutex::Holder::ThisProgram;
        mutex->ownerThread = std::this_thread::get_id();
        ++mutex->recursion;
        return std::exchange(mutex->abandoned, false) ? kWaitAbandoned : kWaitObject0;
    }
    if (auto event = w.handles.Get<sim::NamedEvent>(handle, sim::Kind::Event); event && !event->manualReset)
        event->signalled = false;
    return kWaitObject0;
}

Handle CreateEventW(Bool manualReset, Bool initialState) {
    auto lock = sim::Lock();
    if (const auto error = sim::world().faults.Next(sim::Call::CreateEventW)) {
        sim::SetLastError(*error);
        return nullptr;
    }
    auto event = std::make_shared<sim::NamedEvent>();
    event->manualReset = manualReset != 0;
    event->signalled = initialState != 0;
    return sim::world().handles.Add(sim::Kind::Event, event);
}

}  // namespace os
