// The shell's desktop window and the process a window belongs to.
#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

// Apart from the dialogs' windows (windowing.cpp).
os::Hwnd ShellWindowValue() { return reinterpret_cast<os::Hwnd>(static_cast<os::UintPtr>(0x10010)); }

}  // namespace
}  // namespace sim

namespace os {

// No shell is a state of the desktop, not a failure: left out of the fault tables.
Hwnd GetShellWindow() {
    auto lock = sim::Lock();
    return sim::world().desktop.shellProcessId ? sim::ShellWindowValue() : nullptr;
}

// Only the shell's window is answered; the program's own dialogs are never asked about.
Dword GetWindowThreadProcessId(Hwnd window, Dword* processId) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::GetWindowThreadProcessId)) {
        sim::SetLastError(*error);
        return 0;
    }
    const auto& desktop = w.desktop;
    if (window == nullptr || window != sim::ShellWindowValue() || !desktop.shellProcessId) {
        sim::SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    if (processId) *processId = *desktop.shellProcessId;
    return desktop.shellThreadId;
}

}  // namespace os
