#include "resources.h"

#include <psapi.h>

#include <cstdio>
#include <vector>

#include "common/owned_handle.h"
#include "common/precise_clock.h"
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

ResourceSample Sample(HANDLE process) {
    ResourceSample sample;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (::K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
        sample.privateBytes = counters.PrivateUsage;
    else
        sample.memoryError = ::GetLastError();
    DWORD handles = 0;
    if (::GetProcessHandleCount(process, &handles)) sample.handles = handles;
    else sample.handleError = ::GetLastError();
    return sample;
}

FiguresCheck CheckFigures() {
    FiguresCheck check;
    HANDLE self = ::GetCurrentProcess();
    const ResourceSample before = Sample(self);
    auto* block = static_cast<unsigned char*>(
        ::VirtualAlloc(nullptr, kCheckBlockBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (block)
        for (SIZE_T i = 0; i < kCheckBlockBytes; i += 4096) block[i] = 1;
    std::vector<common::OwnedHandle> events;
    for (DWORD i = 0; i < kCheckHandles; ++i) events.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const ResourceSample after = Sample(self);
    if (block) ::VirtualFree(block, 0, MEM_RELEASE);

    if (before.privateBytes && after.privateBytes && *before.privateBytes > 0) {
        const double grown = static_cast<double>(*after.privateBytes) - static_cast<double>(*before.privateBytes);
        check.memoryFollows = grown >= 0.9 * kCheckBlockBytes;
        check.detail += "own PrivateUsage grew by " + Fixed(grown / 1024, 0) + " KiB after committing and touching " +
                        std::to_string(kCheckBlockBytes / 1024) + " KiB";
    } else {
        check.detail += "own PrivateUsage not available (error " + std::to_string(before.memoryError) + ")";
    }
    if (before.handles && after.handles) {
        check.handlesFollow = *after.handles == *before.handles + kCheckHandles;
        check.detail += "; own handle count went from " + std::to_string(*before.handles) + " to " +
                        std::to_string(*after.handles) + " after opening " + std::to_string(kCheckHandles) + " events";
    } else {
        check.detail += "; own handle count not available (error " + std::to_string(before.handleError) + ")";
    }
    return check;
}

// Sleeps until `ms` after `since` on the shared clock.
void SleepUntil(std::uint64_t since, double ms) {
    const double left = ms - common::MillisecondsBetween(since, common::PreciseNow());
    if (left > 0) ::Sleep(static_cast<DWORD>(left));
}

std::string Kib(SIZE_T bytes) { return Fixed(static_cast<double>(bytes) / 1024, 0) + " KiB"; }

std::string SignedDifference(double value, const std::string& unit) {
    return (value > 0 ? "+" : "") + Fixed(value, 0) + unit;
}

}  // namespace

ResourceUsage MeasureResourceUsage(const InstalledService& service) {
    ResourceUsage usage;
    usage.check = CheckFigures();
    if ((usage.error = service.Configure(standin::Config{}))) return usage;
    if ((usage.error = service.Start())) return usage;
    if (!service.WaitForState(SERVICE_RUNNING, kStateBound, milliseconds(1))) {
        usage.error = ERROR_TIMEOUT;
        return usage;
    }
    const std::uint64_t runningAt = common::PreciseNow();
    const auto status = service.Query();
    common::OwnedHandle host(status ? ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE,
                                                    status->dwProcessId)
                                    : nullptr);
    if (!host) {
        usage.error = ::GetLastError();
        return usage;
    }
    SleepUntil(runningAt, kEarlyMs);
    usage.early = Sample(host.get());
    std::fprintf(stderr, "service bench: sampled the service host at 5 s, the next sample at 60 s\n");
    SleepUntil(runningAt, kLateMs);
    usage.late = Sample(host.get());

    const auto still = service.Query();
    if (!still || still->dwCurrentState != SERVICE_RUNNING || still->dwProcessId != status->dwProcessId) {
        usage.error = ERROR_SERVICE_NOT_ACTIVE;  // the samples would not be of one running host
        return usage;
    }
    if ((usage.error = service.Control(SERVICE_CONTROL_STOP))) return usage;
    if (!service.WaitForState(SERVICE_STOPPED, kStoppedBound)) usage.error = ERROR_TIMEOUT;
    ::WaitForSingleObject(host.get(), 10000);
    return usage;
}

std::string ResourceTable(const ResourceUsage& usage) {
    auto memory = [&](const ResourceSample& s) {
        if (!s.privateBytes) return "not available (error " + std::to_string(s.memoryError) + ")";
        if (!usage.check.memoryFollows) return "not reliable under this platform (" + Kib(*s.privateBytes) + " reported)";
        return Kib(*s.privateBytes);
    };
    auto handles = [&](const ResourceSample& s) {
        if (!s.handles) return "not available (error " + std::to_string(s.handleError) + ")";
        if (!usage.check.handlesFollow) return "not reliable under this platform (" + std::to_string(*s.handles) + " reported)";
        return std::to_string(*s.handles);
    };
    std::string memoryDifference = "-";
    if (usage.early.privateBytes && usage.late.privateBytes && usage.check.memoryFollows)
        memoryDifference = SignedDifference((static_cast<double>(*usage.late.privateBytes) -
                                             static_cast<double>(*usage.early.privateBytes)) / 1024, " KiB");
    std::string handleDifference = "-";
    if (usage.early.handles && usage.late.handles && usage.check.handlesFollow)
        handleDifference = SignedDifference(static_cast<double>(*usage.late.handles) - static_cast<double>(*usage.early.handles), "");

    std::string table;
    table += "| Service host process, RUNNING | after 5 s | after 60 s | difference |\n";
    table += "|---|---|---|---|\n";
    table += "| private memory (PrivateUsage) | " + memory(usage.early) + " | " + memory(usage.late) + " | " +
             memoryDifference + " |\n";
    table += "| handle count | " + handles(usage.early) + " | " + handles(usage.late) + " | " + handleDifference + " |\n";
    table += "\n";
    table += "Figures check on this platform: " + usage.check.detail + ".\n";
    return table;
}

}  // namespace bench
