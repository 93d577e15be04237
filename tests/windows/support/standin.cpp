#include "support/standin.h"

#include <map>
#include <sstream>

#include "support/files.h"
#include "support/wait.h"

namespace e2e {

DWORD PlaceStandin(const std::wstring& folder, StandinBuild build) {
    const wchar_t* source = build == StandinBuild::Current ? L"TarnVosk.exe" : L"TarnVosk-next.exe";
    return CopyOneFile(BinFolder() + source, folder + L"TarnVosk.exe");
}

DWORD WriteStandinConfig(const std::wstring& folder, const standin::Config& config) {
    return WriteWholeFile(folder + standin::kConfigFile, standin::ConfigText(config));
}

namespace {

// "<what> <ticks>"; a line cut short is left out.
void AddClock(StandinRun& run, const std::string& value) {
    std::istringstream words(value);
    std::string what;
    std::uint64_t ticks = 0;
    if (!(words >> what >> ticks)) return;
    if (what == "woken") run.wokenClocks.push_back(ticks);
    else if (what == "read") run.readClocks.push_back(ticks);
    else if (what == "leaving") run.leavingClock = ticks;
}

}  // namespace

std::vector<StandinRun> ReadStandinLog(const std::wstring& folder) {
    std::vector<StandinRun> runs;
    std::map<DWORD, std::size_t> byPid;
    std::istringstream log(ReadWholeFile(folder + standin::kLogFile).value_or(""));
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream words(line);
        unsigned long pid = 0;
        std::string key;
        if (!(words >> pid >> key)) continue;
        std::string value;
        std::getline(words, value);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        if (key == "start") {
            byPid[pid] = runs.size();
            runs.push_back(StandinRun{static_cast<DWORD>(pid)});
            const auto build = value.find("build=");
            if (build != std::string::npos) runs.back().build = value.substr(build + 6, value.find(' ', build) - build - 6);
            continue;
        }
        auto it = byPid.find(pid);
        if (it == byPid.end()) continue;  // a line without its start: the log was cut
        StandinRun& run = runs[it->second];
        if (key == "cwd") run.cwd = value;
        else if (key == "command_line") run.commandLine = value;
        else if (key == "create") run.created.push_back(value);
        else if (key == "hold") run.held.push_back(value);
        else if (key == "ready") run.ready = true;
        else if (key == "message") run.messages.push_back(value);
        else if (key == "mapping_bytes") run.mappingBytes = value;
        else if (key == "closed_by") run.closedBy = value;
        else if (key == "exit") run.exitCode = static_cast<unsigned>(std::stoul(value));
        else if (key == "clock") AddClock(run, value);
    }
    return runs;
}

std::optional<StandinRun> FindRun(const std::wstring& folder, DWORD pid) {
    for (auto& run : ReadStandinLog(folder))
        if (run.pid == pid) return run;
    return std::nullopt;
}

std::optional<StandinRun> WaitForReadyRun(const std::wstring& folder, std::size_t index,
                                          std::chrono::milliseconds bound) {
    std::optional<StandinRun> ready;
    WaitUntil(
        [&] {
            auto runs = ReadStandinLog(folder);
            if (runs.size() <= index || !runs[index].ready) return false;
            ready = runs[index];
            return true;
        },
        bound);
    return ready;
}

bool AwaitReadyRun(const std::wstring& folder, DWORD pid, std::chrono::milliseconds bound) {
    return WaitUntil(
        [&] {
            auto run = FindRun(folder, pid);
            return run && run->ready;
        },
        bound);
}

StartResult StartStandin(const std::wstring& folder) {
    StartResult started = StartProcess(Quoted(folder + L"TarnVosk.exe"), folder);
    if (!started.process) return started;
    const DWORD pid = started.process.id();
    const bool ready = WaitUntil(
        [&] {
            auto run = FindRun(folder, pid);
            return (run && run->ready) || !started.process.Running();
        },
        kStartBound);
    auto run = FindRun(folder, pid);
    if (!ready || !run || !run->ready) {
        started.process.Terminate();
        started.process = RunningProcess();
        started.error = ERROR_TIMEOUT;
    }
    return started;
}

}  // namespace e2e
