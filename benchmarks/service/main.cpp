// The service host benchmark under Wine: installs the real TarnVoskService.exe
// beside the stand-in in the given folder, measures, prints Markdown tables on
// stdout (progress on stderr) and removes the service again.
//
//   service_bench.exe FOLDER [RUNS]     measure, RUNS runs per latency (default 20)
//   service_bench.exe --cleanup FOLDER  remove the service and end stand-ins left running
// Exits nonzero only when something broke, never because of a figure.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "cleanup.h"
#include "installed_service.h"
#include "latencies.h"
#include "resources.h"

namespace {

constexpr unsigned kDefaultRuns = 20;

std::wstring WithSlash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

int Failed(const char* what, DWORD error) {
    std::fprintf(stderr, "service bench: %s failed, error %lu\n", what, static_cast<unsigned long>(error));
    return 1;
}

int Measure(const std::wstring& folder, unsigned runs) {
    if (const DWORD error = bench::RemoveLeftoverService()) return Failed("removing an earlier service", error);
    DWORD error = 0;
    auto service = bench::InstalledService::Install(folder, error);
    if (!service) return Failed("installing the service", error);

    std::fprintf(stderr, "service bench: %u runs of a child that exits by itself\n", runs);
    const auto exits = bench::MeasureExitLatencies(*service, runs);
    if (exits.error) return Failed("measuring the child's exit", exits.error);
    std::fprintf(stderr, "service bench: %u runs of a stop control\n", runs);
    const auto stops = bench::MeasureStopLatencies(*service, runs);
    if (stops.error) return Failed("measuring the stop", stops.error);
    std::fprintf(stderr, "service bench: one run of a minute for memory and handles\n");
    const auto usage = bench::MeasureResourceUsage(*service);
    if (usage.error) return Failed("sampling memory and handles", usage.error);

    std::printf("### Service host under Wine: latencies\n\n%s\n", bench::LatencyTable(exits, stops).c_str());
    std::printf("### Service host under Wine: memory and handles\n\n%s", bench::ResourceTable(usage).c_str());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--cleanup") == 0) return bench::CleanUp(WithSlash(argv[2])) ? 0 : 1;
    if (argc < 2 || argc > 3 || argv[1][0] == L'-') {
        std::fprintf(stderr, "usage: service_bench.exe FOLDER [RUNS] | --cleanup FOLDER\n");
        return 2;
    }
    const unsigned runs = argc == 3 ? static_cast<unsigned>(std::wcstoul(argv[2], nullptr, 10)) : kDefaultRuns;
    if (runs == 0) return Failed("reading RUNS", ERROR_INVALID_PARAMETER);
    return Measure(WithSlash(argv[1]), runs);
}
