#include "latencies.h"

#include <atomic>
#include <cstdio>
#include <future>
#include <optional>

#include "common/precise_clock.h"
#include "progress_watch.h"
#include "service/progress_trace.h"
#include "summary.h"
#include "support/standin.h"
#include "support/wait.h"

namespace bench {
namespace {

using common::MillisecondsBetween;
using common::PreciseNow;
using std::chrono::milliseconds;

// The stand-in exits this long after its own start: well after the service host
// has reported RUNNING (1 s after the launch) on a slow start too.
constexpr unsigned kExitAfterMs = 1500;
constexpr unsigned kExtraAttempts = 5;
constexpr milliseconds kStateBound{30000};
constexpr milliseconds kStoppedBound{60000};
constexpr DWORD kHostExitBoundMs = 10000;
// After "ready" the stand-in is left alone this long, so the stop finds it waiting.
constexpr DWORD kSettleMs = 200;

// Progress for whoever watches the run; stdout carries only the tables.
void Progress(const char* text) { std::fprintf(stderr, "service bench: %s\n", text); }

// The first run the stand-in logged after `runsBefore` runs, once it is ready.
std::optional<e2e::StandinRun> NewReadyRun(const std::wstring& folder, std::size_t runsBefore, milliseconds poll,
                                           const std::atomic<bool>& abandon) {
    std::optional<e2e::StandinRun> found;
    e2e::WaitUntil(
        [&] {
            if (abandon) return true;
            auto runs = e2e::ReadStandinLog(folder);
            if (runs.size() <= runsBefore || !runs[runsBefore].ready) return false;
            found = runs[runsBefore];
            return true;
        },
        kStateBound, poll);
    return found;
}

// When the new stand-in's process handle is signalled, as the service host's own
// wait on it sees it (both wait on the same process).
struct ChildEnd {
    DWORD pid = 0;
    std::uint64_t signalledAt = 0;  // 0 when it was not seen
};

ChildEnd WatchChild(const std::wstring& folder, std::size_t runsBefore, const std::atomic<bool>& abandon) {
    ChildEnd end;
    const auto run = NewReadyRun(folder, runsBefore, milliseconds(2), abandon);
    if (!run) return end;
    end.pid = run->pid;
    common::OwnedHandle child(::OpenProcess(SYNCHRONIZE, FALSE, run->pid));
    if (!child) return end;
    for (;;) {
        const DWORD waited = ::WaitForSingleObject(child.get(), 100);
        if (waited == WAIT_OBJECT_0) {
            end.signalledAt = PreciseNow();
            return end;
        }
        if (waited != WAIT_TIMEOUT || abandon) return end;
    }
}

// A tight loop of QueryServiceStatusEx until `state`: when the query that saw it
// was called and when it returned.
struct Sighting {
    DWORD error = 0;
    std::uint64_t calledAt = 0;
    std::uint64_t seenAt = 0;
    SERVICE_STATUS_PROCESS status{};
};

struct QueryCost {
    double totalMs = 0;
    unsigned long long calls = 0;
};

Sighting PollUntil(const InstalledService& service, DWORD state, milliseconds bound, QueryCost* cost = nullptr) {
    const std::uint64_t deadline = PreciseNow() + static_cast<std::uint64_t>(bound.count()) * 10000;
    Sighting sighting;
    for (;;) {
        const std::uint64_t calledAt = PreciseNow();
        const auto status = service.Query();
        const std::uint64_t returnedAt = PreciseNow();
        if (cost) {
            cost->totalMs += MillisecondsBetween(calledAt, returnedAt);
            ++cost->calls;
        }
        if (!status) {
            sighting.error = ::GetLastError();
            return sighting;
        }
        if (status->dwCurrentState == state) {
            sighting.calledAt = calledAt;
            sighting.seenAt = returnedAt;
            sighting.status = *status;
            return sighting;
        }
        // Stopped on the way to another state: the run went wrong.
        if (status->dwCurrentState == SERVICE_STOPPED) {
            sighting.error = status->dwWin32ExitCode ? status->dwWin32ExitCode : ERROR_SERVICE_NOT_ACTIVE;
            return sighting;
        }
        if (returnedAt >= deadline) {
            sighting.error = ERROR_TIMEOUT;
            return sighting;
        }
    }
}

// Waits for the service host's process to be gone, so the next start meets a clean manager.
std::uint64_t WaitForHostExit(HANDLE host) {
    if (!host || ::WaitForSingleObject(host, kHostExitBoundMs) != WAIT_OBJECT_0) return 0;
    return PreciseNow();
}

common::OwnedHandle OpenHost(DWORD pid) { return common::OwnedHandle(::OpenProcess(SYNCHRONIZE, FALSE, pid)); }

}  // namespace

ExitLatencies MeasureExitLatencies(const InstalledService& service, unsigned runs) {
    ExitLatencies result;
    standin::Config config;
    config.exitAfterMs = kExitAfterMs;
    if ((result.error = service.Configure(config))) return result;
    QueryCost cost;
    ProgressWatch progress(result.error);
    if (result.error) return result;
    using namespace service::progress;

    for (unsigned attempt = 0; result.exitToStopped.size() < runs && attempt < runs + kExtraAttempts; ++attempt) {
        const std::size_t runsBefore = e2e::ReadStandinLog(service.folder()).size();
        if ((result.error = service.Start())) return result;
        std::atomic<bool> abandon{false};
        auto watch = std::async(std::launch::async, [&] { return WatchChild(service.folder(), runsBefore, abandon); });

        const Sighting running = PollUntil(service, SERVICE_RUNNING, kStateBound, &cost);
        common::OwnedHandle host = OpenHost(running.status.dwProcessId);
        const Sighting stopped = running.error ? running : PollUntil(service, SERVICE_STOPPED, kStoppedBound, &cost);
        if (stopped.error) abandon = true;
        const ChildEnd child = watch.get();
        if ((result.error = stopped.error)) return result;
        const std::uint64_t hostGoneAt = WaitForHostExit(host.get());

        const auto run = e2e::FindRun(service.folder(), child.pid);
        if (!run || !run->leavingClock || !child.signalledAt || run->closedBy != std::optional<std::string>("timer")) {
            result.error = ERROR_INVALID_DATA;  // the stand-in did not end the way this run needs
            return result;
        }
        if (*run->leavingClock <= running.seenAt) {
            ++result.discarded;
            continue;
        }
        result.exitToStopped.push_back(MillisecondsBetween(*run->leavingClock, stopped.seenAt));
        result.exitToHandle.push_back(MillisecondsBetween(*run->leavingClock, child.signalledAt));
        result.handleToStopped.push_back(MillisecondsBetween(child.signalledAt, stopped.seenAt));
        // Notifications may fold steps together: a later step seen means the earlier one was passed.
        const auto waitEnded = progress.FirstSeen(
            {kWaitEnded, kChildHandlesClosed, kStoppedReported, kLaunchCycleEnd, kServiceMainReturns, kDispatcherReturned},
            running.seenAt);
        const auto stoppedSent =
            progress.FirstSeen({kStoppedReported, kLaunchCycleEnd, kServiceMainReturns, kDispatcherReturned}, running.seenAt);
        if (waitEnded) result.handleToWaitEnded.push_back(MillisecondsBetween(child.signalledAt, *waitEnded));
        if (stoppedSent) result.handleToStoppedSent.push_back(MillisecondsBetween(child.signalledAt, *stoppedSent));
        result.lastQuery.push_back(MillisecondsBetween(stopped.calledAt, stopped.seenAt));
        if (hostGoneAt) result.stoppedToHostGone.push_back(MillisecondsBetween(stopped.seenAt, hostGoneAt));
        Progress(("exit run " + std::to_string(result.exitToStopped.size()) + ": " +
                  Fixed(result.exitToStopped.back()) + " ms")
                     .c_str());
    }
    if (result.exitToStopped.size() < runs) result.error = ERROR_TIMEOUT;
    result.meanQueryMs = cost.calls ? cost.totalMs / static_cast<double>(cost.calls) : 0;
    return result;
}

StopLatencies MeasureStopLatencies(const InstalledService& service, unsigned runs) {
    StopLatencies result;
    if ((result.error = service.Configure(standin::Config{}))) return result;
    const std::atomic<bool> never{false};

    for (unsigned i = 0; i < runs; ++i) {
        const std::size_t runsBefore = e2e::ReadStandinLog(service.folder()).size();
        if ((result.error = service.Start())) return result;
        const Sighting running = PollUntil(service, SERVICE_RUNNING, kStateBound);
        if ((result.error = running.error)) return result;
        common::OwnedHandle host = OpenHost(running.status.dwProcessId);
        const auto ready = NewReadyRun(service.folder(), runsBefore, milliseconds(10), never);
        if (!ready) {
            result.error = ERROR_TIMEOUT;
            return result;
        }
        ::Sleep(kSettleMs);

        const std::uint64_t sentAt = PreciseNow();
        const DWORD stopError = service.Control(SERVICE_CONTROL_STOP);
        const std::uint64_t returnedAt = PreciseNow();
        if ((result.error = stopError)) return result;
        const Sighting stopped = PollUntil(service, SERVICE_STOPPED, kStoppedBound);
        if ((result.error = stopped.error)) return result;
        WaitForHostExit(host.get());

        const auto run = e2e::FindRun(service.folder(), ready->pid);
        if (!run || run->messages.empty() || run->messages.front() != standin::kCloseMessageHex ||
            run->readClocks.empty() || run->wokenClocks.empty() ||
            run->closedBy != std::optional<std::string>("mailslot")) {
            result.error = ERROR_INVALID_DATA;  // the close request did not arrive as it should
            return result;
        }
        result.stopToMessage.push_back(MillisecondsBetween(sentAt, run->readClocks.front()));
        result.stopToEvent.push_back(MillisecondsBetween(sentAt, run->wokenClocks.front()));
        result.stopToReturn.push_back(MillisecondsBetween(sentAt, returnedAt));
        result.stopToStopped.push_back(MillisecondsBetween(sentAt, stopped.seenAt));
        Progress(("stop run " + std::to_string(i + 1) + ": " + Fixed(result.stopToMessage.back()) + " ms").c_str());
    }
    return result;
}

std::string LatencyTable(const ExitLatencies& exits, const StopLatencies& stops) {
    const std::string target = "50 ms or less";
    std::string table;
    table += "| Interval (ms) | median | p90 | min | max | target |\n";
    table += "|---|---|---|---|---|---|\n";
    table += SummaryRow("child exits by itself while RUNNING -> a polling client sees STOPPED", exits.exitToStopped,
                        target) + "\n";
    table += SummaryRow("... child's exit stamp -> its process handle signalled", exits.exitToHandle, "") + "\n";
    table += SummaryRow("... process handle signalled -> STOPPED seen", exits.handleToStopped, "") + "\n";
    table += SummaryRow("... of which: handle signalled -> host's step 112 (wait ended) seen in the registry",
                        exits.handleToWaitEnded, "") + "\n";
    table += SummaryRow("... of which: handle signalled -> host's step 114 (STOPPED sent) seen in the registry",
                        exits.handleToStoppedSent, "") + "\n";
    table += SummaryRow("... the one query that saw STOPPED (call to return)", exits.lastQuery, "") + "\n";
    table += SummaryRow("STOPPED seen -> service host process ended", exits.stoppedToHostGone, "") + "\n";
    table += SummaryRow("stop control sent -> close message read by the stand-in", stops.stopToMessage, target) + "\n";
    table += SummaryRow("... stop control sent -> stand-in woken by the event", stops.stopToEvent, "") + "\n";
    table += SummaryRow("stop control sent -> ControlService returned", stops.stopToReturn, "") + "\n";
    table += SummaryRow("stop control sent -> STOPPED seen", stops.stopToStopped, "") + "\n";
    table += "\n";
    table += "Runs: " + std::to_string(exits.exitToStopped.size()) + " child exits (" +
             std::to_string(exits.discarded) + " discarded: the child ended before RUNNING was seen), " +
             std::to_string(stops.stopToMessage.size()) + " stops. Clock: GetSystemTimePreciseAsFileTime in both " +
             "processes. STOPPED is watched with QueryServiceStatusEx in a tight loop; one query took " +
             Fixed(exits.meanQueryMs, 3) + " ms on average. The host's steps are seen through registry change " +
             "notifications, a little after they were written: upper bounds of the host's share.\n";
    return table;
}

}  // namespace bench
