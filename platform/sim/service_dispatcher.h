// The service control manager as a service process sees it: the dispatcher that
// runs ServiceMain on a thread of its own and delivers controls on the calling
// thread, the handler registration and the status reports.
//
// StartServiceCtrlDispatcherW returns once STOPPED has been reported, like the real
// one, so ServiceMain may still be running when it does. Like Wine's, it calls the
// handler under a lock of its own, which a successful SetServiceStatus(STOPPED) from
// the service thread takes as well before the dispatcher may return. It also returns when
// ServiceMain has ended without reporting STOPPED: the real process would hang on
// in its last state, which no test can wait out.
#pragma once

#include <optional>
#include <thread>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/clock.h"

namespace sim {

// One SetServiceStatus call: all seven fields as given, when, from which thread.
struct StatusReport {
    os::ServiceStatus status{};
    Millis at = 0;
    bool fromServiceThread = false;
    bool succeeded = false;
};

struct ServiceControl {
    Millis at = 0;
    os::Dword control = 0;
};

// A scripted control as it went: delivered to the handler, or not (none registered yet).
struct ControlDelivery {
    ServiceControl control;
    bool delivered = false;
};

struct ServiceDispatcher {
    // Set-up. Test-only, no Windows counterpart: the faults and timings below are
    // chosen by the test, and controls are delivered straight to the handler.
    bool startedFromConsole = false;  // the dispatcher call fails at once with 1063
    bool failRegistration = false;    // RegisterServiceCtrlHandlerW fails with 1060
    bool failFirstReport = false;     // the first SetServiceStatus fails with 6
    // SetServiceStatus(STOPPED) returns this long after its report has reached the
    // manager, as when the service thread loses the processor right after it.
    Millis stoppedReportDelay = 0;
    // The dispatcher holds its lock this long before it calls the handler, as Wine's does
    // while it opens the service on the first control.
    Millis handlerEntryDelay = 0;
    // RegisterServiceCtrlHandlerW returns this long after the handler is in place, as
    // when the service thread loses the processor before it can store the status handle.
    Millis registrationReturnDelay = 0;
    // Delivered at these times, in order, to the registered handler. Every one is
    // delivered, even what the real manager refuses (a second stop while STOP_PENDING
    // is refused there with 1061), so a test can show what the handler does with it.
    std::vector<ServiceControl> controls;
    // Test-only: a control delivered straight to the handler at that time, whatever the
    // service's state; a client's ControlService goes through the ServiceManager instead.
    void ScheduleControl(Millis at, os::Dword control) { controls.push_back({at, control}); }

    // Inspection.
    struct TableEntry {
        std::optional<os::String> serviceName;  // nullopt: a null pointer
        os::ServiceMainFn serviceProc = nullptr;
    };
    std::vector<TableEntry> table;  // as handed to the dispatcher, up to and with the terminator
    std::vector<os::String> registeredNames;
    os::HandlerFn handler = nullptr;
    std::vector<StatusReport> reports;
    std::vector<ControlDelivery> deliveries;
    bool stoppedReported = false;  // a successful STOPPED report
    bool serviceMainReturned = false;
    Millis serviceMainReturnedAt = 0;
    bool dispatcherReturned = false;
    Millis dispatcherReturnedAt = 0;

    // Used by the os:: functions.
    os::StatusHandle statusHandle = nullptr;
    std::thread::id serviceThreadId;
    bool inHandler = false;  // the dispatcher's own lock is held around the handler call
    bool serviceThreadEnded = true;
};

// Lets the clock run until the thread that ran ServiceMain has ended, then joins it.
// Call without the world lock, before the world is reset.
void JoinServiceThread();

}  // namespace sim
