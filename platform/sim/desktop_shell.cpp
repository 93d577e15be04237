// COM on the calling thread, and a program started by the shell that draws the desktop:
// the shell's own process starts it, as the shell's user.
#include "platform/sim/desktop_shell.h"

#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {

bool Com::InitialisedOnThisThread() const {
    const auto it = apartments.find(std::this_thread::get_id());
    return it != apartments.end() && it->second.initialisations > 0;
}

}  // namespace sim

namespace os {

// S_OK the first time on a thread, S_FALSE again in the same model, RPC_E_CHANGED_MODE
// for the other model (and that call needs no CoUninitialize).
HResult CoInitializeEx(void* /*reserved*/, Dword coInit) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::CoInitializeEx)) return static_cast<HResult>(*error);
    const bool singleThreaded = (coInit & kCoInitApartmentThreaded) != 0;
    auto& apartment = w.com.apartments[std::this_thread::get_id()];
    if (apartment.initialisations > 0 && apartment.singleThreaded != singleThreaded) return kRpcEChangedMode;
    apartment.singleThreaded = singleThreaded;
    return apartment.initialisations++ == 0 ? kSOk : kSFalse;
}

void CoUninitialize() {
    auto lock = sim::Lock();
    auto& apartments = sim::world().com.apartments;
    const auto it = apartments.find(std::this_thread::get_id());
    if (it == apartments.end() || it->second.initialisations == 0) return;  // nothing to undo
    if (--it->second.initialisations == 0) apartments.erase(it);
}

// The shell's windows are its own process's COM objects: with no shell running none is
// registered (REGDB_E_CLASSNOTREG; what Windows gives then is not settled here), with
// no folder view on the desktop FindWindowSW finds none (S_FALSE). The shell starts the
// program itself; one it cannot start comes back as the start's error in an HRESULT
// (HRESULT_FROM_WIN32), which the documentation does not settle.
HResult ShellExecuteThroughDesktopShell(const Char* file, const Char* directory) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    sim::ShellStartRequest request{file ? String(file) : String(), directory ? String(directory) : String(), kSOk};
    auto answer = [&](HResult hr) {
        request.answer = hr;
        w.com.shellStarts.push_back(request);
        return hr;
    };
    if (!w.com.InitialisedOnThisThread()) return answer(kCoENotInitialized);
    if (const auto error = w.faults.Next(sim::Call::ShellExecuteThroughDesktopShell))
        return answer(static_cast<HResult>(*error));
    const auto shell = w.desktop.shellProcessId ? w.processes.FindRunning(*w.desktop.shellProcessId) : nullptr;
    if (!shell) return answer(kRegDbEClassNotReg);
    if (!w.com.desktopFolderView) return answer(kSFalse);
    if (!file || !*file) return answer(kEInvalidArg);
    if (w.processes.launchError) return answer(static_cast<HResult>(0x80070000u | *w.processes.launchError));
    w.processes.StartedByTheShell(u"\"" + request.file + u"\"", request.directory, *shell->token);
    return answer(kSOk);
}

}  // namespace os
