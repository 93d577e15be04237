#include "platform/sim/service_dispatcher.h"

#include <algorithm>

#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

constexpr std::size_t kMaxTableEntries = 16;  // a table without its terminator is a bug in the caller

// The thread that runs ServiceMain; only the dispatcher's caller touches it.
std::thread& ServiceThread() {
    static std::thread thread;
    return thread;
}

os::StatusHandle TheStatusHandle() { return reinterpret_cast<os::StatusHandle>(static_cast<os::UintPtr>(0x5E50)); }

}  // namespace

void JoinServiceThread() {
    {
        auto lock = Lock();
        auto& w = world();
        w.clock.WaitUntil(lock, kNever, [&w] { return w.dispatcher.serviceThreadEnded; });
    }
    if (ServiceThread().joinable()) ServiceThread().join();
}

}  // namespace sim

namespace os {

Bool StartServiceCtrlDispatcherW(const ServiceTableEntry* table) {
    sim::JoinServiceThread();
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto& d = w.dispatcher;
    for (std::size_t i = 0; table && i < sim::kMaxTableEntries; ++i) {
        sim::ServiceDispatcher::TableEntry entry;
        if (table[i].serviceName) entry.serviceName = String(table[i].serviceName);
        entry.serviceProc = table[i].serviceProc;
        d.table.push_back(entry);
        if (!table[i].serviceName && !table[i].serviceProc) break;
    }
    if (const auto error = w.faults.Next(sim::Call::StartServiceCtrlDispatcherW)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if (d.startedFromConsole) {
        sim::SetLastError(kErrorFailedServiceControllerConnect);
        return kFalse;
    }
    if (!table || !table[0].serviceName || !table[0].serviceProc) {
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }

    // The manager starts the process's one service, with its name as the only argument.
    d.serviceThreadEnded = false;
    w.clock.AddParticipant();
    sim::ServiceThread() = std::thread([proc = table[0].serviceProc, name = String(table[0].serviceName)] {
        String argv0 = name;
        Char* argv[] = {argv0.data()};
        proc(1, argv);
        auto threadLock = sim::Lock();
        auto& world = sim::world();
        world.dispatcher.serviceMainReturned = true;
        world.dispatcher.serviceMainReturnedAt = world.clock.Now();
        world.dispatcher.serviceThreadEnded = true;
        world.clock.RemoveParticipant();
    });
    d.serviceThreadId = sim::ServiceThread().get_id();

    // Controls reach the handler on this thread until STOPPED (or ServiceMain's end, see the header).
    std::stable_sort(d.controls.begin(), d.controls.end(),
                     [](const sim::ServiceControl& a, const sim::ServiceControl& b) { return a.at < b.at; });
    std::size_t next = 0;
    for (;;) {
        const sim::Millis due = next < d.controls.size() ? d.controls[next].at : sim::kNever;
        if (w.clock.WaitUntil(lock, due, [&d] { return d.stoppedReported || d.serviceMainReturned; })) break;
        const sim::ServiceControl control = d.controls[next++];
        const HandlerFn handler = d.handler;
        d.deliveries.push_back({control, handler != nullptr});
        if (!handler) continue;
        d.inHandler = true;
        if (d.handlerEntryDelay)
            w.clock.WaitUntil(lock, w.clock.Now() + d.handlerEntryDelay, [] { return false; });
        lock.unlock();
        handler(control.control);
        lock.lock();
        d.inHandler = false;
        w.clock.Notify();
    }
    d.dispatcherReturned = true;
    d.dispatcherReturnedAt = w.clock.Now();
    return kTrue;
}

StatusHandle RegisterServiceCtrlHandlerW(const Char* serviceName, HandlerFn handler) {
    auto lock = sim::Lock();
    auto& d = sim::world().dispatcher;
    d.registeredNames.push_back(serviceName ? String(serviceName) : String());
    if (const auto error = sim::world().faults.Next(sim::Call::RegisterServiceCtrlHandlerW)) {
        sim::SetLastError(*error);
        return nullptr;
    }
    if (d.failRegistration) {
        sim::SetLastError(kErrorServiceDoesNotExist);
        return nullptr;
    }
    if (!serviceName || !handler) {
        sim::SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    d.handler = handler;
    d.statusHandle = sim::TheStatusHandle();
    if (d.registrationReturnDelay) {
        auto& clock = sim::world().clock;
        clock.WaitUntil(lock, clock.Now() + d.registrationReturnDelay, [] { return false; });
    }
    return d.statusHandle;
}

Bool SetServiceStatus(StatusHandle handle, const ServiceStatus* status) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto& d = w.dispatcher;
    const bool fromServiceThread = std::this_thread::get_id() == d.serviceThreadId;
    sim::StatusReport report;
    if (status) report.status = *status;
    report.at = w.clock.Now();
    report.fromServiceThread = fromServiceThread;
    Dword error = kErrorSuccess;
    if (const auto injected = w.faults.Next(sim::Call::SetServiceStatus))
        error = *injected;
    else if (!status || !handle || handle != d.statusHandle)
        error = kErrorInvalidHandle;
    else if (d.failFirstReport && d.reports.empty())
        error = kErrorInvalidHandle;
    report.succeeded = error == kErrorSuccess;
    d.reports.push_back(report);
    if (error != kErrorSuccess) {
        sim::SetLastError(error);
        return kFalse;
    }
    // The manager answers its clients with what the service last reported.
    if (!d.table.empty() && d.table[0].serviceName)
        if (auto service = w.services.Find(*d.table[0].serviceName)) {
            service->state = status->currentState;
            service->serviceType = status->serviceType;
            service->controlsAccepted = status->controlsAccepted;
        }
    if (status->currentState == kServiceStopped) {
        // The dispatcher's lock: a handler call under way finishes first.
        if (fromServiceThread) w.clock.WaitUntil(lock, sim::kNever, [&d] { return !d.inHandler; });
        d.stoppedReported = true;
        w.clock.Notify();
        if (d.stoppedReportDelay)
            w.clock.WaitUntil(lock, w.clock.Now() + d.stoppedReportDelay, [] { return false; });
    }
    return kTrue;
}

}  // namespace os
