// The one simulated machine. Tests set it up and read it through world();
// the os:: functions of this folder answer from it under its lock.
#pragma once

#include <mutex>

#include "platform/sim/clock.h"
#include "platform/sim/desktop_shell.h"
#include "platform/sim/faults.h"
#include "platform/sim/files.h"
#include "platform/sim/handle_table.h"
#include "platform/sim/local_time.h"
#include "platform/sim/named_objects.h"
#include "platform/sim/processes.h"
#include "platform/sim/registry.h"
#include "platform/sim/service_dispatcher.h"
#include "platform/sim/service_manager.h"
#include "platform/sim/sessions.h"
#include "platform/sim/shell.h"
#include "platform/sim/windowing.h"

namespace sim {

struct World {
    std::mutex mutex;
    Clock clock;
    HandleTable handles;
    Registry registry;
    NamedObjects named;
    Processes processes;
    FileSystem files;
    ServiceDispatcher dispatcher;
    ServiceManager services;
    Desktop desktop;
    Faults faults;
    // The update log's: where it goes and when.
    KnownFolders knownFolders;
    LocalTime localTime;
    // The desktop restart's: sessions and their users, COM and the desktop's shell.
    Sessions sessions;
    Com com;
};

World& world();
// A fresh machine with the clock at 0; call with no simulated thread running.
World& Reset();

inline std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(world().mutex); }
inline Millis Now() { return world().clock.Now(); }

// The calling thread's last-error value, as GetLastError reports it.
void SetLastError(os::Dword error);

// Test-only, no Windows counterpart: thrown out of the call at which a test has the
// simulated program's process ended (FileSystem::endProcessAtCopy). The test catches it where the process would have
// ended, then calls EndProcess.
struct ProcessEnded {};

// Test-only: what the system does once that process has ended: the mutexes it owned
// abandoned, every handle it held closed, every view unmapped, its dialog and the
// dialog's timers gone.
void EndProcess();

}  // namespace sim
