// How soon what the service host does can be seen from outside, on the clock
// the stand-in stamps its log with (common::PreciseNow).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "installed_service.h"

namespace bench {

// The child ends by itself while RUNNING: from its last stamp to a polling
// client's first sight of STOPPED, and the parts of that.
struct ExitLatencies {
    DWORD error = 0;  // something broke; the figures are incomplete
    std::vector<double> exitToStopped;      // ms: stand-in's exit stamp -> STOPPED seen
    std::vector<double> exitToHandle;       // ms: exit stamp -> its process handle signalled here
    std::vector<double> handleToStopped;    // ms: process handle signalled -> STOPPED seen
    std::vector<double> handleToWaitEnded;  // ms: process handle signalled -> host's step 112 seen in the registry
    std::vector<double> handleToStoppedSent;  // ms: process handle signalled -> host's step 114 (STOPPED sent) seen
    std::vector<double> lastQuery;          // ms: the query that saw STOPPED, from call to return
    std::vector<double> stoppedToHostGone;  // ms: STOPPED seen -> the service host's process ended
    double meanQueryMs = 0;                 // one QueryServiceStatusEx of the tight loop
    unsigned discarded = 0;                 // runs whose child ended before RUNNING was seen
};
ExitLatencies MeasureExitLatencies(const InstalledService& service, unsigned runs);

// The client sends the stop control: from just before ControlService to the
// stand-in's stamps.
struct StopLatencies {
    DWORD error = 0;
    std::vector<double> stopToMessage;  // ms: ControlService called -> close message read by the stand-in
    std::vector<double> stopToEvent;    // ms: ControlService called -> the stand-in woken by the event
    std::vector<double> stopToReturn;   // ms: ControlService called -> it returned
    std::vector<double> stopToStopped;  // ms: ControlService called -> STOPPED seen (tight polling)
};
StopLatencies MeasureStopLatencies(const InstalledService& service, unsigned runs);

std::string LatencyTable(const ExitLatencies& exits, const StopLatencies& stops);

}  // namespace bench
