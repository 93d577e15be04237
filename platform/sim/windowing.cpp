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
    dialog->sent.push_back(sim::SentMessage{w.clock.Now(), message, wParam, lParam});
    if (message != kWmSetIcon) return 0;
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
            if (control.tabStop && !dialog->focus) dialog->focus = window;
        }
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
        {
            auto lock = sim::Lock();
            if (dialog->ended) break;
            const sim::Millis now = w.clock.Now();
            const sim::Millis actionAt = nextAction < actions.size() ? std::max(actions[nextAction].at, now) : sim::kNever;
            sim::Millis timerAt = sim::kNever;
            for (const auto& [id, timer] : dialog->timers)
                if (std::max(timer.due, now) < timerAt) {
                    timerAt = std::max(timer.due, now);
                    timerId = id;
                }
            if (actionAt == sim::kNever && timerAt == sim::kNever) {
                // Nothing will ever happen again: the dialog would stay open for good.
                dialog->outcome = sim::Dialog::Outcome::LeftOpen;
                break;
            }
            // Input is taken before timer ticks, as the platform's queue does.
            isAction = actionAt <= timerAt;
            const sim::Millis at = isAction ? actionAt : timerAt;
            // The modal loop waits for input, then takes the message.
            if (at > now) {
                w.desktop.waitingForInput = true;
                w.clock.WaitUntil(lock, at, [] { return false; });
            }
            w.desktop.LookedAtQueue(w.clock.Now());
            if (isAction) {
                action = actions[nextAction++].action;
            } else {
                dialog->timers[timerId].due = w.clock.Now() + dialog->timers[timerId].period;
            }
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
