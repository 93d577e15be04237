// Reading and driving another process's windows (dialogs, message boxes) from a
// test, through the window manager's own messages.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace e2e {

// The visible top-level windows of process `pid`, in z-order.
std::vector<HWND> TopLevelWindows(DWORD pid);
// The first visible top-level window of `pid` with that title, waited for within
// `bound`; null when none appeared.
HWND WaitForWindow(DWORD pid, const std::wstring& title, std::chrono::milliseconds bound);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
std::wstring DialogItemText(HWND dialog, int id);
// The message of a standard message box (its static text, id 0xFFFF).
std::wstring MessageBoxText(HWND box);
// Presses the button `id` of the dialog as a click would; false when it has none.
bool PressButton(HWND dialog, int id);

}  // namespace e2e
