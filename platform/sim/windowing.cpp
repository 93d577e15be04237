#include "platform/sim/windowing.h"

#include <algorithm>
#include <utility>

#include "platform/os.h"
#include "platform/sim/text.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

constexpr os::Uint kWmClose = 0x0010;
constexpr os::Dword kErrorInvalidWindowHandle = 1400;
constexpr os::Dword kErrorControlIdNotFound = 1421;
constexpr os::Dword kErrorResourceTypeNotFound = 1813;
constexpr os::Dword kErrorCannotFindWndClass = 1407;
constexpr const os::Char* kTaskbarButtonCreated = u"TaskbarButtonCreated";

// The integrity the program's process runs at; the shell runs at medium.
int ProcessIntegrity() { return static_cast<int>(world().processes.callerToken->integrity); }

os::Dword LowWord(std::int64_t value) { return static_cast<os::Dword>(value) & 0xFFFF; }

// A progress bar's answer to a message, following the PBM_ messages' documentation.
os::LResult ProgressBarMessage(ProgressBar& bar, os::Uint message, os::WParam wParam, os::LParam lParam) {
    const auto previousRange = static_cast<os::LResult>(LowWord(bar.low) | (LowWord(bar.high) << 16));
    switch (message) {
        case os::kPbmSetRange:  // 16-bit limits in lParam's words
            bar.low = static_cast<int>(lParam & 0xFFFF);
            bar.high = static_cast<int>((lParam >> 16) & 0xFFFF);
            bar.invalid = true;
            return previousRange;
        case os::kPbmSetRange32:
            bar.low = static_cast<int>(wParam);
            bar.high = static_cast<int>(lParam);
            bar.invalid = true;
            return previousRange;  // the low words of the limits before
        case os::kPbmGetRange:
            if (lParam) *reinterpret_cast<os::PbRange*>(lParam) = os::PbRange{bar.low, bar.high};
            return wParam ? bar.low : bar.high;
        case os::kPbmSetPos:
        case os::kPbmDeltaPos: {
            const int previous = bar.position;
            const std::int64_t wanted = message == os::kPbmSetPos
                                            ? static_cast<int>(wParam)
                                            : std::int64_t{previous} + static_cast<int>(wParam);
            // Outside the range, the position is set to the closest boundary.
            bar.position = static_cast<int>(std::clamp<std::int64_t>(wanted, bar.low, bar.high));
            bar.invalid = true;
            return previous;
        }
        case os::kPbmGetPos: return bar.position;
        default: return 0;
    }
}

void Paint(ProgressBar& bar, Millis now) {
    bar.invalid = false;
    bar.paints.push_back(ProgressBar::Paint{now, bar.position, bar.low, bar.high});
}

os::Instance ModuleInstance() { return reinterpret_cast<os::Instance>(static_cast<os::UintPtr>(0x140000000u)); }
os::WinSta ProcessStation() { return reinterpret_cast<os::WinSta>(static_cast<os::UintPtr>(0x3c)); }
os::Icon IconFor(unsigned id) { return reinterpret_cast<os::Icon>(static_cast<os::UintPtr>(0x70000 + id)); }
os::Hwnd WindowValue(std::size_t dialogNumber, int slot) {
    return reinterpret_cast<os::Hwnd>(static_cast<os::UintPtr>(0x20000 + 0x100 * dialogNumber + 0x10 * slot));
}

bool Holds(const std::vector<unsigned>& list, const os::Char* name) {
    return os::IsIntResource(name) &&
           std::find(list.begin(), list.end(), static_cast<unsigned>(reinterpret_cast<os::UintPtr>(name))) != list.end();
}

const DialogTemplate* FindTemplate(const std::vector<DialogTemplate>& templates, const os::Char* name) {
    if (!os::IsIntResource(name)) return nullptr;
    const auto id = static_cast<unsigned>(reinterpret_cast<os::UintPtr>(name));
    for (const auto& t : templates)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace

std::vector<os::String> Dialog::TextsOf(int controlId) const {
    std::vector<os::String> out;
    for (const auto& change : textChanges)
        if (change.controlId == controlId) out.push_back(change.text);
    return out;
}

std::vector<std::pair<Millis, os::String>> Dialog::TimedTextsOf(int controlId) const {
    std::vector<std::pair<Millis, os::String>> out;
    for (const auto& change : textChanges)
        if (change.controlId == controlId) out.emplace_back(change.at, change.text);
    return out;
}

std::vector<int> ProgressBar::PaintedPositions() const {
    std::vector<int> out;
    for (const auto& paint : paints) out.push_back(paint.position);
    return out;
}

std::vector<TaskbarCall> Taskbar::CallsOf(TaskbarCall::Op op) const {
    std::vector<TaskbarCall> out;
    for (const auto& call : calls)
        if (call.op == op) out.push_back(call);
    return out;
}

bool Desktop::ClassRegistered(const os::String& className) const {
    if (!EqualNoCase(className, os::kProgressClass)) return true;  // the system's own classes always are
    for (const os::Dword icc : commonControlsRegistered)
        if (icc & os::kIccProgressClass) return true;
    return false;
}

os::Uint Desktop::MessageNumber(const os::String& name) {
    for (const auto& [known, number] : registeredMessages)
        if (EqualNoCase(known, name)) return number;
    const auto number = static_cast<os::Uint>(os::kFirstRegisteredMessage + registeredMessages.size());
    registeredMessages.emplace_back(name, number);
    return number;
}

void Desktop::PaintInvalid(Millis now) {
    if (!open || open->ended) return;
    for (auto& [id, bar] : open->progressBars)
        if (bar.invalid) Paint(bar, now);
}

os::Uint Desktop::TakeDueAnnouncement(Millis now, int processIntegrity) {
    if (!open || open->ended || !open->announceAt || *open->announceAt > now) return 0;
    open->announceAt.reset();  // the shell tells a window once
    const os::Uint message = MessageNumber(kTaskbarButtonCreated);
    const bool allowed = std::find(open->allowedThroughFilter.begin(), open->allowedThroughFilter.end(), message) !=
                         open->allowedThroughFilter.end();
    if (processIntegrity > static_cast<int>(Integrity::Medium) && !allowed) return 0;  // UIPI drops it
    taskbar.announcedAt.push_back(now);
    return message;
}

std::vector<os::String> Desktop::MessageTexts() const {
    std::vector<os::String> out;
    for (const auto& box : messageBoxes) out.push_back(box.text);
    return out;
}

os::Hwnd Desktop::AddWindowOfAnotherProcess(const os::String& className, const os::String& caption,
                                            os::Dword processId) {
    const auto hwnd = reinterpret_cast<os::Hwnd>(static_cast<os::UintPtr>(0x90000 + 0x10 * otherWindows.size()));
    otherWindows.push_back(ForeignWindow{className, caption, processId, hwnd});
    return hwnd;
}

Dialog* Desktop::DialogOf(os::Hwnd window) const {
    if (!open || open->ended || !window) return nullptr;
    if (window == open->hwnd) return open.get();
    for (const auto& [id, control] : open->controls)
        if (control == window) return open.get();
    return nullptr;
}

int Desktop::ControlIdOf(os::Hwnd window) const {
    if (!DialogOf(window)) return -1;
    if (window == open->hwnd) return 0;
    for (const auto& [id, control] : open->controls)
        if (control == window) return id;
    return -1;
}

}  // namespace sim

namespace os {

WinSta GetProcessWindowStation() { return sim::ProcessStation(); }

Bool GetUserObjectInformationW(WinSta object, int index, void* info, Dword length, Dword* needed) {
    auto lock = sim::Lock();
    auto& desktop = sim::world().desktop;
    desktop.stationQueries.push_back(sim::StationQuery{index, length});
    if (const auto error = sim::world().faults.Next(sim::Call::GetUserObjectInformationW)) {
        sim::SetLastError(*error);
        return kFalse;
    }
    if (object != sim::ProcessStation()) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    if (index != kUoiFlags) {
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    if (!desktop.stationFlags) {
        sim::SetLastError(desktop.stationQueryError);
        return kFalse;
    }
    if (needed) *needed = sizeof(UserObjectFlags);
    if (!info || length < sizeof(UserObjectFlags)) {
        sim::SetLastError(kErrorInsufficientBuffer);
        return kFalse;
    }
    *static_cast<UserObjectFlags*>(info) = UserObjectFlags{kFalse, kFalse, *desktop.stationFlags};
    return kTrue;
}

Instance GetModuleHandleW(const Char* moduleName) {
    if (moduleName) {  // only the program itself is loaded
        sim::SetLastError(os::kErrorModNotFound);
        return nullptr;
    }
    return sim::ModuleInstance();
}

Icon LoadIconW(Instance instance, const Char* name) {
    auto lock = sim::Lock();
    auto& desktop = sim::world().desktop;
    if (const auto error = sim::world().faults.Next(sim::Call::LoadIconW)) {
        sim::SetLastError(*error);
        return nullptr;
    }
    // The system's own icons (IDI_APPLICATION to IDI_SHIELD) are loaded without a module.
    constexpr UintPtr kFirstPredefined = 32512, kLastPredefined = 32518;
    if (!instance && IsIntResource(name) && reinterpret_cast<UintPtr>(name) >= kFirstPredefined &&
        reinterpret_cast<UintPtr>(name) <= kLastPredefined)
        return sim::IconFor(static_cast<unsigned>(reinterpret_cast<UintPtr>(name)));
    if (instance != sim::ModuleInstance() || !sim::Holds(desktop.icons, name)) {
        sim::SetLastError(sim::kErrorResourceTypeNotFound);
        return nullptr;
    }
    const auto id = static_cast<unsigned>(reinterpret_cast<UintPtr>(name));
    desktop.iconsLoaded.push_back(id);
    return sim::IconFor(id);
}

LResult SendMessageW(Hwnd window, Uint message, WParam wParam, LParam lParam) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    sim::Dialog* dialog = w.desktop.DialogOf(window);
    if (!dialog) {
        sim::SetLastError(sim::kErrorInvalidWindowHandle);
        return 0;
    }
    const int id = w.desktop.ControlIdOf(window);
    if (auto bar = dialog->progressBars.find(id); bar != dialog->progressBars.end()) {
        bar->second.messages.push_back(sim::SentMessage{w.clock.Now(), message, wParam, lParam});
        return sim::ProgressBarMessage(bar->second, message, wParam, lParam);
    }
    dialog->sent.push_back(sim::SentMessage{w.clock.Now(), message, wParam, lParam});
    if (message != kWmSetIcon || id != 0) return 0;
    // The icon of that size set before, null the first time.
    return std::exchange(dialog->icons[wParam], lParam);
}

IntPtr DialogBoxParamW(Instance instance, const Char* templateName, Hwnd parent, DlgProc proc, LParam initParam) {
    auto& w = sim::world();
    auto dialog = std::make_shared<sim::Dialog>();
    {
        auto lock = sim::Lock();
        if (const auto error = w.faults.Next(sim::Call::DialogBoxParamW)) {
            sim::SetLastError(*error);
            return -1;
        }
        const sim::DialogTemplate* source = sim::FindTemplate(w.desktop.dialogTemplates, templateName);
        if (instance != sim::ModuleInstance() || !source || !proc) {
            sim::SetLastError(os::kErrorResourceNameNotFound);
            return -1;
        }
        if (w.desktop.open) {  // one modal dialog at a time is all the programs use
            sim::SetLastError(kErrorInvalidParameter);
            return -1;
        }
        // A control of a class nobody registered cannot be made, and with it the dialog.
        for (const auto& control : source->controls)
            if (!w.desktop.ClassRegistered(control.className)) {
                sim::SetLastError(sim::kErrorCannotFindWndClass);
                return -1;
            }
        const std::size_t number = w.desktop.dialogs.size();
        dialog->templateId = source->id;
        dialog->parent = parent;
        dialog->openedAt = w.clock.Now();
        dialog->hwnd = sim::WindowValue(number, 0);
        dialog->texts[0] = source->caption;
        int slot = 0;
        for (const auto& control : source->controls) {
            const Hwnd window = sim::WindowValue(number, ++slot);
            dialog->controls[control.id] = window;
            dialog->texts[control.id] = control.text;
            if (sim::EqualNoCase(control.className, kProgressClass)) dialog->progressBars[control.id] = sim::ProgressBar{};
            if (control.tabStop && !dialog->focus) dialog->focus = window;
        }
        dialog->proc = proc;
        // The shell makes a taskbar button for a window of a visible station once it is shown.
        const bool visible = !w.desktop.stationFlags || (*w.desktop.stationFlags & kWsfVisible);
        if (visible && w.desktop.taskbar.announceAfter) dialog->announceAt = dialog->openedAt + *w.desktop.taskbar.announceAfter;
        w.desktop.dialogs.push_back(dialog);
        w.desktop.open = dialog;
        w.desktop.LookedAtQueue(w.clock.Now());  // a new window is not hung
        dialog->input = w.desktop.actions;
        std::stable_sort(dialog->input.begin(), dialog->input.end(),
                         [](const auto& a, const auto& b) { return a.at < b.at; });
    }

    auto deliver = [&](Uint message, WParam wParam, LParam lParam) {
        std::size_t index;
        {
            auto lock = sim::Lock();
            index = dialog->delivered.size();
            dialog->delivered.push_back(sim::DialogMessage{w.clock.Now(), message, wParam, lParam});
        }
        const IntPtr result = proc(dialog->hwnd, message, wParam, lParam);
        auto lock = sim::Lock();
        dialog->delivered[index].result = result;
        return result;
    };

    deliver(kWmInitDialog, reinterpret_cast<WParam>(dialog->focus), initParam);
    const auto& actions = dialog->input;
    std::size_t& nextAction = dialog->nextInput;
    for (;;) {
        sim::UserAction action{};
        UintPtr timerId = 0;
        bool isAction = false;
        Uint announcement = 0;
        {
            auto lock = sim::Lock();
            if (dialog->ended) break;
            const sim::Millis now = w.clock.Now();
            // A message sent from another thread (the shell's) is taken before anything queued.
            if (dialog->announceAt && *dialog->announceAt <= now)
                announcement = w.desktop.TakeDueAnnouncement(now, sim::ProcessIntegrity());
            const sim::Millis actionAt = nextAction < actions.size() ? std::max(actions[nextAction].at, now) : sim::kNever;
            sim::Millis timerAt = sim::kNever;
            for (const auto& [id, timer] : dialog->timers)
                if (std::max(timer.due, now) < timerAt) {
                    timerAt = std::max(timer.due, now);
                    timerId = id;
                }
            bool wakeOnly = false;  // for the shell's announcement, not a tick
            if (announcement) {
                w.desktop.LookedAtQueue(now);
            } else if (dialog->announceAt && std::max(*dialog->announceAt, now) < timerAt) {
                timerAt = std::max(*dialog->announceAt, now);
                wakeOnly = true;
            }
            if (!announcement && actionAt == sim::kNever && timerAt == sim::kNever) {
                // Nothing will ever happen again: the dialog would stay open for good.
                dialog->outcome = sim::Dialog::Outcome::LeftOpen;
                break;
            }
            if (!announcement) {
                // Input is taken before timer ticks, as the platform's queue does.
                isAction = actionAt <= timerAt;
                const sim::Millis at = isAction ? actionAt : timerAt;
                // With nothing but a timer to take, or nothing at all, the loop paints what is
                // invalid (WM_PAINT comes before WM_TIMER), then waits for input.
                if (!isAction || at > now) w.desktop.PaintInvalid(now);
                if (at > now) {
                    w.desktop.waitingForInput = true;
                    w.clock.WaitUntil(lock, at, [] { return false; });
                }
                w.desktop.LookedAtQueue(w.clock.Now());
                if (isAction) {
                    action = actions[nextAction++].action;
                } else if (wakeOnly) {
                    continue;
                } else {
                    dialog->timers[timerId].due = w.clock.Now() + dialog->timers[timerId].period;
                }
            }
        }
        if (announcement) {
            deliver(announcement, 0, 0);
            continue;
        }
        if (!isAction) {
            deliver(kWmTimer, timerId, 0);
            continue;
        }
        // A click comes from the button itself; without one in the template, from no control.
        const auto button = dialog->controls.find(kIdCancel);
        const LParam cancelButton = button == dialog->controls.end() ? 0 : reinterpret_cast<LParam>(button->second);
        switch (action) {
            case sim::UserAction::PressCancel: deliver(kWmCommand, kIdCancel, cancelButton); break;
            case sim::UserAction::Escape: deliver(kWmCommand, kIdCancel, 0); break;
            case sim::UserAction::Enter: deliver(kWmCommand, kIdOk, 0); break;
            case sim::UserAction::CloseBox:
                // The default dialog procedure turns an unhandled close into Cancel.
                if (deliver(sim::kWmClose, 0, 0) == kFalse) deliver(kWmCommand, kIdCancel, 0);
                break;
        }
    }

    auto lock = sim::Lock();
    dialog->timers.clear();  // a window's timers die with it
    dialog->closedAt = w.clock.Now();
    if (dialog->ended) dialog->outcome = sim::Dialog::Outcome::Ended;
    w.desktop.open = nullptr;
    return dialog->ended ? dialog->result : 0;
}

Bool EndDialog(Hwnd window, IntPtr result) {
    auto lock = sim::Lock();
    auto& desktop = sim::world().desktop;
    if (desktop.ControlIdOf(window) != 0) {
        sim::SetLastError(sim::kErrorInvalidWindowHandle);
        return kFalse;
    }
    desktop.open->ended = true;
    desktop.open->result = result;
    return kTrue;
}

Hwnd GetDlgItem(Hwnd window, int id) {
    auto lock = sim::Lock();
    auto& desktop = sim::world().desktop;
    if (desktop.ControlIdOf(window) != 0) {
        sim::SetLastError(sim::kErrorInvalidWindowHandle);
        return nullptr;
    }
    auto it = desktop.open->controls.find(id);
    if (it == desktop.open->controls.end()) {
        sim::SetLastError(sim::kErrorControlIdNotFound);
        return nullptr;
    }
    return it->second;
}

Bool SetWindowTextW(Hwnd window, const Char* text) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    const int id = w.desktop.ControlIdOf(window);
    if (id < 0) {
        sim::SetLastError(sim::kErrorInvalidWindowHandle);
        return kFalse;
    }
    const String value = text ? String(text) : String();
    w.desktop.open->texts[id] = value;
    w.desktop.open->textChanges.push_back(sim::TextChange{w.clock.Now(), id, value});
    return kTrue;
}

UintPtr SetTimer(Hwnd window, UintPtr id, Uint milliseconds) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    const sim::Millis now = w.clock.Now();
    if (const auto error = w.faults.Next(sim::Call::SetTimer)) {
        sim::SetLastError(*error);
        return 0;
    }
    if (w.desktop.ControlIdOf(window) != 0) {
        sim::SetLastError(sim::kErrorInvalidWindowHandle);
        return 0;
    }
    sim::Dialog& dialog = *w.desktop.open;
    dialog.timers[id] = sim::Dialog::Timer{milliseconds, now + milliseconds};  // setting again restarts it
    dialog.timerCalls.push_back(sim::TimerCall{now, true, id, milliseconds, true});
    return id;
}

Bool KillTimer(Hwnd window, UintPtr id) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (w.desktop.ControlIdOf(window) != 0) {
        sim::SetLastError(sim::kErrorInvalidWindowHandle);
        return kFalse;
    }
    sim::Dialog& dialog = *w.desktop.open;
    const bool existed = dialog.timers.erase(id) != 0;
    dialog.timerCalls.push_back(sim::TimerCall{w.clock.Now(), false, id, 0, existed});
    if (!existed) sim::SetLastError(kErrorInvalidParameter);
    return existed ? kTrue : kFalse;
}

Hwnd FindWindowW(const Char* className, const Char* windowName) {
    auto lock = sim::Lock();
    const auto& desktop = sim::world().desktop;
    // Class names are compared without regard to case; a null argument matches every window.
    auto matches = [&](const String& windowClass, const String& caption) {
        return (!className || sim::EqualNoCase(windowClass, className)) && (!windowName || caption == windowName);
    };
    if (desktop.open && !desktop.open->ended && matches(u"#32770", desktop.open->texts[0])) return desktop.open->hwnd;
    for (const auto& window : desktop.otherWindows)
        if (matches(window.className, window.caption)) return window.hwnd;
    return nullptr;
}

Bool SetForegroundWindow(Hwnd window) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto& desktop = w.desktop;
    bool known = desktop.DialogOf(window) != nullptr;
    for (const auto& other : desktop.otherWindows) known = known || other.hwnd == window;
    const bool brought = known && !desktop.foregroundLocked;
    desktop.foregroundRequests.push_back(sim::Desktop::ForegroundRequest{w.clock.Now(), window, brought});
    if (!known) sim::SetLastError(sim::kErrorInvalidWindowHandle);
    if (brought) desktop.foreground = window;
    return brought ? kTrue : kFalse;
}

int MessageBoxW(Hwnd owner, const Char* text, const Char* caption, Uint type) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::MessageBoxW)) {
        sim::SetLastError(*error);
        return 0;
    }
    sim::MessageBoxRecord box{w.clock.Now(), owner, text ? String(text) : String(), caption ? String(caption) : String(),
                              type};
    if (w.desktop.open)
        for (const auto& [id, timer] : w.desktop.open->timers) box.timersPending.push_back(id);
    w.desktop.messageBoxes.push_back(std::move(box));
    w.desktop.PaintInvalid(w.clock.Now());  // the box's loop dispatches its owner's paints too
    // The box's own modal loop waits for input until the user presses OK, and takes that click.
    if (w.desktop.messageBoxDelay) {
        const sim::Millis until = w.clock.Now() + w.desktop.messageBoxDelay;
        w.desktop.waitingForInput = true;
        w.clock.WaitUntil(lock, until, [] { return false; });
    }
    w.desktop.LookedAtQueue(w.clock.Now());
    return kIdOk;
}

}  // namespace os
