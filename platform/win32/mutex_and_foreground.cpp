// One run at a time: the named mutex, and the window of a run already going.
#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {

Handle CreateMutexW(Bool initialOwner, const Char* name) { return ::CreateMutexW(nullptr, initialOwner, win32::W(name)); }

Bool ReleaseMutex(Handle mutex) { return ::ReleaseMutex(mutex); }

Hwnd FindWindowW(const Char* className, const Char* windowName) {
    return reinterpret_cast<Hwnd>(::FindWindowW(win32::W(className), win32::W(windowName)));
}

Bool SetForegroundWindow(Hwnd window) { return ::SetForegroundWindow(reinterpret_cast<HWND>(window)); }

}  // namespace os
