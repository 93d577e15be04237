// The copy's progress as the program shows it: the common controls registered, a window
// painted at once, registered messages and their filter, COM's apartments and the
// taskbar's list of buttons.
#include <algorithm>
#include <thread>

#include "platform/os.h"
#include "platform/sim/text.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

void Record(TaskbarCall call) {
    call.at = world().clock.Now();
    world().desktop.taskbar.calls.push_back(call);
}

// The list's methods need a list made here and HrInit done on it first ("This method
// must be called before any other ITaskbarList methods can be called").
os::HResult Usable(os::TaskbarList3 list) {
    const auto& lists = world().desktop.taskbar.lists;
    const auto it = lists.find(list);
    if (it == lists.end()) return os::kEInvalidArg;
    return it->second ? os::kSOk : os::kEFail;
}

}  // namespace
}  // namespace sim

namespace os {

Bool InitCommonControlsEx(const InitCommonControlsExInfo* info) {
    auto lock = sim::Lock();
    if (!info || info->size != sizeof(InitCommonControlsExInfo)) return kFalse;
    sim::world().desktop.commonControlsRegistered.push_back(info->icc);
    return kTrue;
}

Bool UpdateWindow(Hwnd window) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    const int id = w.desktop.ControlIdOf(window);
    if (id < 0) {
        sim::SetLastError(kErrorInvalidWindowHandle);
        return kFalse;
    }
    // A window with nothing invalid is not painted; a parent's children paint on their own.
    auto bar = w.desktop.open->progressBars.find(id);
    if (bar != w.desktop.open->progressBars.end() && bar->second.invalid) {
        bar->second.invalid = false;
        bar->second.paints.push_back(
            sim::ProgressBar::Paint{w.clock.Now(), bar->second.position, bar->second.low, bar->second.high});
    }
    return kTrue;
}

Uint RegisterWindowMessageW(const Char* name) {
    auto lock = sim::Lock();
    if (!name || !*name) {
        sim::SetLastError(kErrorInvalidParameter);
        return 0;
    }
    return sim::world().desktop.MessageNumber(name);
}

Bool ChangeWindowMessageFilterEx(Hwnd window, Uint message, Dword action, void* /*changeFilterStruct*/) {
    auto lock = sim::Lock();
    auto& desktop = sim::world().desktop;
    if (!desktop.DialogOf(window)) {
        sim::SetLastError(kErrorInvalidWindowHandle);
        return kFalse;
    }
    if (action == kMsgfltAllow) desktop.open->allowedThroughFilter.push_back(message);
    return kTrue;
}

HResult CoCreateInstance(const Guid& clsid, void* /*outer*/, Dword /*context*/, const Guid& iid, void** object) {
    auto lock = sim::Lock();
    auto& desktop = sim::world().desktop;
    if (!object) return kEInvalidArg;
    *object = nullptr;
    HResult result = kSOk;
    if (!sim::world().com.InitialisedOnThisThread()) result = kCoENotInitialized;
    else if (!(clsid == kClsidTaskbarList)) result = kRegDbEClassNotReg;
    else if (!(iid == kIidITaskbarList3)) result = kENoInterface;
    else result = desktop.taskbar.createResult;
    if (result == kSOk) {
        const auto list =
            reinterpret_cast<TaskbarList3>(static_cast<UintPtr>(0x50000 + 0x10 * ++desktop.taskbar.listsMade));
        desktop.taskbar.lists[list] = false;
        *object = list;
    }
    sim::Record(sim::TaskbarCall{0, sim::TaskbarCall::Op::Create, nullptr, 0, 0, 0, result});
    return result;
}

HResult ITaskbarList3_HrInit(TaskbarList3 list) {
    auto lock = sim::Lock();
    auto& taskbar = sim::world().desktop.taskbar;
    HResult result = taskbar.lists.count(list) ? taskbar.initResult : kEInvalidArg;
    if (result == kSOk) taskbar.lists[list] = true;
    sim::Record(sim::TaskbarCall{0, sim::TaskbarCall::Op::HrInit, nullptr, 0, 0, 0, result});
    return result;
}

HResult ITaskbarList3_SetProgressValue(TaskbarList3 list, Hwnd window, std::uint64_t completed, std::uint64_t total) {
    auto lock = sim::Lock();
    auto& desktop = sim::world().desktop;
    HResult result = sim::Usable(list);
    if (result == kSOk) result = desktop.taskbar.setResult;
    if (result == kSOk) {
        auto& button = desktop.taskbar.buttons[window];
        button.completed = completed;
        button.total = total;
        // Unless an error or a pause is shown, a value means the normal state.
        if (button.state != kTbpfError && button.state != kTbpfPaused) button.state = kTbpfNormal;
    }
    sim::Record(sim::TaskbarCall{0, sim::TaskbarCall::Op::SetProgressValue, window, completed, total, 0, result});
    return result;
}

HResult ITaskbarList3_SetProgressState(TaskbarList3 list, Hwnd window, int flags) {
    auto lock = sim::Lock();
    auto& desktop = sim::world().desktop;
    HResult result = sim::Usable(list);
    if (result == kSOk) result = desktop.taskbar.setResult;
    if (result == kSOk) desktop.taskbar.buttons[window].state = flags;
    sim::Record(sim::TaskbarCall{0, sim::TaskbarCall::Op::SetProgressState, window, 0, 0, flags, result});
    return result;
}

Uint ITaskbarList3_Release(TaskbarList3 list) {
    auto lock = sim::Lock();
    auto& taskbar = sim::world().desktop.taskbar;
    taskbar.lists.erase(list);
    sim::Record(sim::TaskbarCall{0, sim::TaskbarCall::Op::Release, nullptr, 0, 0, 0, kSOk});
    return 0;  // the one reference is gone
}

}  // namespace os
