// Starts updater.exe from an update package, with the package as its working
// folder, and prints what a person at its dialog sees: each status line as it
// changes and every message box (answered with OK, so that the run goes on),
// then how the updater ended. For the demo (scripts/demo.sh). The dialog is
// watched by the end-to-end tests' DialogProbe, so the demo sees what they see.
//
//   watch_updater.exe PACKAGE_FOLDER
//
// Output, one line each, UTF-8, times from the start:
//   started <command line> in <folder>
//   <seconds> s status: <text>
//   <seconds> s message: <text>
//   ended <exit code> after <seconds> s     or     still running after <seconds> s
// Exit code 0 when the updater ended by itself within two minutes, 1 when it
// did not (it is then terminated) or could not be started, 2 on a wrong call.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/process.h"
#include "updater/dialog_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kBound{120000};
constexpr DWORD kPollMs = 20;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Prints what the probe has seen since the last call, in the order seen, with
// times from the updater's start: a status line when it changed (an empty one,
// read from a window on its way out, is no change), and each message box (the
// probe answers it).
class Printer {
public:
    Printer(const e2e::DialogProbe& probe, Clock::duration probeStartedAfter)
        : probe_(probe), offset_(probeStartedAfter) {}

    void PrintNew() {
        struct Line {
            std::chrono::milliseconds at;
            const char* what;
            std::wstring text;
        };
        std::vector<Line> lines;
        const auto statuses = probe_.Statuses();
        for (; statusesDone_ < statuses.size(); ++statusesDone_) {
            const e2e::Seen& s = statuses[statusesDone_];
            if (s.text.empty() || s.text == status_) continue;
            status_ = s.text;
            lines.push_back({s.at, "status", s.text});
        }
        const auto messages = probe_.Messages();
        for (; messagesDone_ < messages.size(); ++messagesDone_)
            lines.push_back({messages[messagesDone_].at, "message", messages[messagesDone_].text});
        std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.at < b.at; });
        for (const auto& line : lines)
            std::printf("%6.1f s %s: %s\n", std::chrono::duration<double>(offset_ + line.at).count(), line.what,
                        common::Narrow(line.text).c_str());
        std::fflush(stdout);
    }

private:
    const e2e::DialogProbe& probe_;
    const Clock::duration offset_;
    std::size_t statusesDone_ = 0;
    std::size_t messagesDone_ = 0;
    std::wstring status_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: watch_updater.exe PACKAGE_FOLDER\n");
        return 2;
    }
    std::wstring package = argv[1];
    if (!package.empty() && package.back() == L'\\') package.pop_back();
    const std::wstring command = e2e::Quoted(package + L"\\updater.exe");

    const Clock::time_point started = Clock::now();
    e2e::StartResult updater = e2e::StartProcess(command, package);
    if (!updater.process) {
        Print("could not start " + common::Narrow(command) + ": error " + std::to_string(updater.error));
        return 1;
    }
    Print("started " + common::Narrow(command) + " in " + common::Narrow(package));

    const Clock::duration probeStartedAfter = Clock::now() - started;
    const e2e::DialogProbe probe(updater.process.id());
    Printer printer(probe, probeStartedAfter);
    while (updater.process.Running() && Clock::now() - started < kBound) {
        printer.PrintNew();
        ::Sleep(kPollMs);
    }
    printer.PrintNew();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", Seconds(started));
    if (const auto code = updater.process.WaitForExit(std::chrono::milliseconds(0))) {
        Print("ended " + std::to_string(*code) + " after " + seconds + " s");
        return 0;
    }
    Print(std::string("still running after ") + seconds + " s; terminated");
    return 1;  // the RunningProcess terminates it
}
