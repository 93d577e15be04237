// The dialog thread's message queue as PeekMessageW sees it, and the system's judgement
// of a hung window (IsHungAppWindow).
#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

// The messages a person's input puts in the queue, before the dialog manager turns
// them into commands.
constexpr os::Uint kWmKeyDown = 0x0100;
constexpr os::Uint kWmLButtonDown = 0x0201;
constexpr os::Uint kWmNcLButtonDown = 0x00A1;
constexpr os::WParam kVkReturn = 0x0D;
constexpr os::WParam kVkEscape = 0x1B;
constexpr os::WParam kHtClose = 20;
constexpr os::WParam kMkLButton = 0x0001;

os::Msg InputMessage(const Dialog& dialog, UserAction action) {
    os::Msg msg{};
    switch (action) {
        case UserAction::PressCancel: {
            const auto button = dialog.controls.find(os::kIdCancel);
            msg.hwnd = button == dialog.controls.end() ? dialog.hwnd : button->second;
            msg.message = kWmLButtonDown;
            msg.wParam = kMkLButton;
            break;
        }
        case UserAction::Escape:
        case UserAction::Enter:
            msg.hwnd = dialog.focus ? dialog.focus : dialog.hwnd;
            msg.message = kWmKeyDown;
            msg.wParam = action == UserAction::Escape ? kVkEscape : kVkReturn;
            break;
        case UserAction::CloseBox:
            msg.hwnd = dialog.hwnd;
            msg.message = kWmNcLButtonDown;
            msg.wParam = kHtClose;
            break;
    }
    return msg;
}

// A window filter lets through that window's messages and its children's; a range of
// 0 to 0 lets through every message.
bool Matches(const os::Msg& msg, const Dialog& dialog, os::Hwnd window, os::Uint filterMin, os::Uint filterMax) {
    if (window && msg.hwnd != window && window != dialog.hwnd) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// The first message waiting for the dialog's thread that the filters let through: input
// whose time has come, then (the lowest priority) a timer that is due.
bool FirstWaiting(const Dialog& dialog, Millis now, os::Hwnd window, os::Uint filterMin, os::Uint filterMax,
                  os::Msg& out) {
    for (std::size_t i = dialog.nextInput; i < dialog.input.size() && dialog.input[i].at <= now; ++i) {
        os::Msg msg = InputMessage(dialog, dialog.input[i].action);
        if (Matches(msg, dialog, window, filterMin, filterMax)) {
            out = msg;
            return true;
        }
    }
    for (const auto& [id, timer] : dialog.timers) {
        if (timer.due > now) continue;
        os::Msg msg{};
        msg.hwnd = dialog.hwnd;
        msg.message = os::kWmTimer;
        msg.wParam = id;
        if (Matches(msg, dialog, window, filterMin, filterMax)) {
            out = msg;
            return true;
        }
    }
    return false;
}

}  // namespace

bool Desktop::IsHung(os::Hwnd window, Millis now) const {
    if (!DialogOf(window)) return false;
    return !waitingForInput && now - lastQueueLook > kHungAfter;
}

}  // namespace sim

namespace os {

// Only PM_NOREMOVE is modelled: a look that takes nothing out. Any other flag fails with
// ERROR_INVALID_PARAMETER, so that a new use shows up here first. The look itself tells
// the system the thread still attends to its queue.
Bool PeekMessageW(Msg* msg, Hwnd window, Uint filterMin, Uint filterMax, Uint removeFlags) {
    auto& w = sim::world();
    if (removeFlags != kPmNoRemove || !msg) {
        auto lock = sim::Lock();
        sim::SetLastError(kErrorInvalidParameter);
        return kFalse;
    }
    // A message another thread sent (the shell's announcement of the taskbar button) is
    // handed to the window's procedure inside the look, whatever the filters.
    std::shared_ptr<sim::Dialog> receiver;
    Uint sent = 0;
    {
        auto lock = sim::Lock();
        sent = w.desktop.TakeDueAnnouncement(w.clock.Now(),
                                             static_cast<int>(w.processes.callerToken->integrity));
        if (sent) {
            receiver = w.desktop.open;
            receiver->delivered.push_back(sim::DialogMessage{w.clock.Now(), sent, 0, 0});
        }
    }
    if (sent) {
        const IntPtr result = receiver->proc(receiver->hwnd, sent, 0, 0);
        auto lock = sim::Lock();
        receiver->delivered.back().result = result;  // the loop delivers nothing meanwhile: same thread
    }
    auto lock = sim::Lock();
    const sim::Millis now = w.clock.Now();
    w.desktop.LookedAtQueue(now);
    const sim::Dialog* dialog = w.desktop.open.get();
    if (!dialog || dialog->ended) return kFalse;
    if (window && !w.desktop.DialogOf(window)) return kFalse;
    Msg found{};
    if (!sim::FirstWaiting(*dialog, now, window, filterMin, filterMax, found)) return kFalse;
    found.time = static_cast<Dword>(now);
    *msg = found;
    return kTrue;
}

Bool IsHungAppWindow(Hwnd window) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    return w.desktop.IsHung(window, w.clock.Now()) ? kTrue : kFalse;
}

}  // namespace os
