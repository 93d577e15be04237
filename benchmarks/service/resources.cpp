#include "resources.h"

#include <psapi.h>

#include <cstdio>
#include <vector>

#include "common/owned_handle.h"
#include "common/precise_clock.h"
#include "support/handle_count.h"
#include "summary.h"

namespace bench {
namespace {

using std::chrono::milliseconds;

constexpr double kEarlyMs = 5000;
constexpr double kLateMs = 60000;
constexpr milliseconds kStateBound{30000};
constexpr milliseconds kStoppedBound{60000};
constexpr SIZE_T kCheckBlockBytes = 16 * 1024 * 1024;
constexpr DWORD kCheckHandles = 64;
// Handles the platform may open on its own meanwhile.
constexpr DWORD kHandleSlack = 8;

struct FigureName {
    const char* row;
    bool memory;
};
constexpr FigureName kFigures[kFigureCount] = {
    {"private memory (PrivateUsage)", true},
    {"commit charge (PagefileUsage)", true},
    {"handle count (GetProcessHandleCount)", false},
    {"handles in the system's handle list", false},
};

ResourceSample Sample(HANDLE process, DWORD pid) {
    ResourceSample sample;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (::K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters)) {
        sample[kPrivateUsage].value = static_cast<double>(counters.PrivateUsage);
        sample[kPagefileUsage].value = static_cast<double>(counters.PagefileUsage);
    } else {
        sample[kPrivateUsage].error = sample[kPagefileUsage].error = ::GetLastError();
    }
    DWORD handles = 0;
    if (::GetProcessHandleCount(process, &handles)) sample[kHandleCount].value = handles;
    else sample[kHandleCount].error = ::GetLastError();
    LONG listFailure = 0;
    if (const auto listed = e2e::HandlesInSystemTable(pid, &listFailure)) sample[kListedHandles].value = *listed;
    else sample[kListedHandles].error = static_cast<DWORD>(listFailure);
    return sample;
}

std::string Shown(const Reading& reading, bool memory) {
    if (!reading.value) return "error " + std::to_string(reading.error);
    return memory ? Fixed(*reading.value / 1024, 0) + " KiB" : Fixed(*reading.value, 0);
}

std::array<FigureCheck, kFigureCount> CheckFigures() {
    HANDLE self = ::GetCurrentProcess();
    const DWORD pid = ::GetCurrentProcessId();
    const ResourceSample before = Sample(self, pid);
    auto* block =
        static_cast<unsigned char*>(::VirtualAlloc(nullptr, kCheckBlockBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (block)
        for (SIZE_T i = 0; i < kCheckBlockBytes; i += 4096) block[i] = 1;  // touched: some platforms commit lazily
    std::vector<common::OwnedHandle> events;
    for (DWORD i = 0; i < kCheckHandles; ++i) events.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const ResourceSample after = Sample(self, pid);
    if (block) ::VirtualFree(block, 0, MEM_RELEASE);

    std::array<FigureCheck, kFigureCount> checks;
    for (std::size_t f = 0; f < kFigureCount; ++f) {
        const bool memory = kFigures[f].memory;
        checks[f].seen = Shown(before[f], memory) + " -> " + Shown(after[f], memory);
        if (!before[f].value || !after[f].value || !block) continue;
        const double grown = *after[f].value - *before[f].value;
        checks[f].follows = memory ? grown >= 0.9 * kCheckBlockBytes
                                   : grown >= kCheckHandles && grown <= kCheckHandles + kHandleSlack;
    }
    return checks;
}

// Sleeps until `ms` after `since` on the shared clock.
void SleepUntil(std::uint64_t since, double ms) {
    const double left = ms - common::MillisecondsBetween(since, common::PreciseNow());
    if (left > 0) ::Sleep(static_cast<DWORD>(left));
}

}  // namespace

ResourceUsage MeasureResourceUsage(const InstalledService& service) {
    ResourceUsage usage;
    usage.checks = CheckFigures();
    if ((usage.error = service.Configure(standin::Config{}))) return usage;
    if ((usage.error = service.Start())) return usage;
    if (!service.WaitForState(SERVICE_RUNNING, kStateBound, milliseconds(1))) {
        usage.error = ERROR_TIMEOUT;
        return usage;
    }
    const std::uint64_t runningAt = common::PreciseNow();
    const auto status = service.Query();
    if (!status) {
        usage.error = ::GetLastError();
        return usage;
    }
    const DWORD pid = status->dwProcessId;
    common::OwnedHandle host(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid));
    if (!host) {
        usage.error = ::GetLastError();
        return usage;
    }
    SleepUntil(runningAt, kEarlyMs);
    usage.early = Sample(host.get(), pid);
    std::fprintf(stderr, "service bench: sampled the service host at 5 s, the next sample at 60 s\n");
    SleepUntil(runningAt, kLateMs);
    usage.late = Sample(host.get(), pid);

    const auto still = service.Query();
    if (!still || still->dwCurrentState != SERVICE_RUNNING || still->dwProcessId != pid) {
        usage.error = ERROR_SERVICE_NOT_ACTIVE;  // the samples would not be of one running host
        return usage;
    }
    if ((usage.error = service.Control(SERVICE_CONTROL_STOP))) return usage;
    if (!service.WaitForState(SERVICE_STOPPED, kStoppedBound)) usage.error = ERROR_TIMEOUT;
    ::WaitForSingleObject(host.get(), 10000);
    return usage;
}

std::string ResourceTable(const ResourceUsage& usage) {
    std::string table;
    table += "| Service host process, RUNNING | after 5 s | after 60 s | difference |\n";
    table += "|---|---|---|---|\n";
    std::string notes;
    for (std::size_t f = 0; f < kFigureCount; ++f) {
        const bool memory = kFigures[f].memory;
        const Reading& early = usage.early[f];
        const Reading& late = usage.late[f];
        table += std::string("| ") + kFigures[f].row + " | ";
        if (!usage.checks[f].follows) {
            table += "not available here | not available here | - |\n";
            notes += std::string("- ") + kFigures[f].row + ": not a real figure on this platform: in this process it read " +
                     usage.checks[f].seen + " around committing and touching " +
                     std::to_string(kCheckBlockBytes / 1024) + " KiB and opening " + std::to_string(kCheckHandles) +
                     " events (the service host read " + Shown(early, memory) + ").\n";
            continue;
        }
        std::string difference = "-";
        if (early.value && late.value) {
            const double grown = (*late.value - *early.value) / (memory ? 1024 : 1);
            difference = (grown > 0 ? "+" : "") + Fixed(grown, 0) + (memory ? " KiB" : "");
        }
        table += Shown(early, memory) + " | " + Shown(late, memory) + " | " + difference + " |\n";
        notes += std::string("- ") + kFigures[f].row + ": follows what a process does here (in this process " +
                 usage.checks[f].seen + ").\n";
    }
    return table + "\n" + notes;
}

}  // namespace bench
