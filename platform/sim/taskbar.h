// The shell's taskbar as a program reaches it: COM apartments on the program's threads,
// the taskbar's list of buttons (ITaskbarList3) made in one, and what each window's
// button shows of its progress.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/clock.h"

namespace sim {

struct TaskbarCall {
    enum class Op { Create, HrInit, SetProgressValue, SetProgressState, Release };
    Millis at;
    Op op;
    os::Hwnd window = nullptr;
    std::uint64_t completed = 0;
    std::uint64_t total = 0;
    int flags = 0;
    os::HResult result = os::kSOk;
};

// What a window's taskbar button shows: its progress state (TBPFLAG) and value.
struct TaskbarButton {
    int state = os::kTbpfNoProgress;
    std::uint64_t completed = 0;
    std::uint64_t total = 0;
};

struct Taskbar {
    // Set-up. The shell announces a window's button ("TaskbarButtonCreated") this long
    // after the window is shown, where it has one (a top-level window on a visible
    // station); nullopt: no shell runs there to make buttons.
    std::optional<Millis> announceAfter = 0;
    // Test-only, no Windows counterpart: the results the list gives where it fails.
    os::HResult createResult = os::kSOk;
    os::HResult initResult = os::kSOk;
    os::HResult setResult = os::kSOk;  // SetProgressValue and SetProgressState

    // Inspection.
    std::vector<TaskbarCall> calls;
    std::map<os::Hwnd, TaskbarButton> buttons;  // by window, as last set
    // The lists made and not yet released, each with whether HrInit has succeeded on it.
    std::map<os::TaskbarList3, bool> lists;
    std::size_t listsMade = 0;
    std::vector<Millis> announcedAt;             // each announcement the dialog was given

    // The calls of one kind, in order.
    std::vector<TaskbarCall> CallsOf(TaskbarCall::Op op) const;
};

}  // namespace sim
