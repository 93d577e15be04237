// Starts updater.exe from an update package, with the package as its working
// folder, and prints what a person at its dialog sees: each status line as it
// changes and every message box (answered with OK, so that the run goes on),
// then how the updater ended. For the demo (scripts/demo.sh).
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

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "common/text.h"
#include "support/process.h"
#include "support/windows_ui.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStatusControlId = 1000;  // the updater dialog's status line
constexpr int kMessageTextId = 0xFFFF;   // a message box's text
constexpr std::chrono::milliseconds kBound{120000};
constexpr DWORD kPollMs = 20;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void PrintAt(Clock::time_point since, const char* what, const std::wstring& text) {
    std::printf("%6.1f s %s: %s\n", Seconds(since), what, common::Narrow(text).c_str());
    std::fflush(stdout);
}

// The updater's windows as they are now: the dialog's status line when it
// changed, and each message box once, which is then answered.
class Watcher {
public:
    Watcher(DWORD pid, Clock::time_point started) : pid_(pid), started_(started) {}

    void Poll() {
        // Told apart by their controls, not their texts: a window on its way
        // out answers no text.
        for (HWND window : e2e::TopLevelWindows(pid_)) {
            if (e2e::ClassName(window) != L"#32770") continue;
            if (::GetDlgItem(window, kStatusControlId)) {
                std::wstring status = e2e::DialogItemText(window, kStatusControlId);
                if (!status.empty() && status != status_) {
                    status_ = status;
                    PrintAt(started_, "status", status);
                }
            } else if (::GetDlgItem(window, kMessageTextId) && answered_.insert(window).second) {
                PrintAt(started_, "message", e2e::MessageBoxText(window));
                e2e::PressButton(window, IDOK);
            }
        }
    }

private:
    const DWORD pid_;
    const Clock::time_point started_;
    std::wstring status_;
    std::set<HWND> answered_;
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

    Watcher watcher(updater.process.id(), started);
    while (updater.process.Running() && Clock::now() - started < kBound) {
        watcher.Poll();
        ::Sleep(kPollMs);
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", Seconds(started));
    if (const auto code = updater.process.WaitForExit(std::chrono::milliseconds(0))) {
        Print("ended " + std::to_string(*code) + " after " + seconds + " s");
        return 0;
    }
    Print(std::string("still running after ") + seconds + " s; terminated");
    return 1;  // the RunningProcess terminates it
}
