#include "support/windows_ui.h"

#include "support/wait.h"

namespace e2e {
namespace {

constexpr int kMessageBoxTextId = 0xFFFF;

struct Search {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid && ::IsWindowVisible(window)) search->found.push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD pid) {
    Search search{pid, {}};
    ::EnumWindows(&Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(DWORD pid, const std::wstring& title, std::chrono::milliseconds bound) {
    HWND match = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : TopLevelWindows(pid))
                if (WindowText(window) == title) {
                    match = window;
                    return true;
                }
            return false;
        },
        bound);
    return match;
}

std::wstring WindowText(HWND window) {
    // WM_GETTEXT rather than GetWindowTextW, which does not ask another process's window.
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(text),
                               SMTO_ABORTIFHUNG, 5000, &copied))
        return {};
    return std::wstring(text, copied);
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    const int n = ::GetClassNameW(window, name, 256);
    return std::wstring(name, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::wstring DialogItemText(HWND dialog, int id) {
    HWND item = ::GetDlgItem(dialog, id);
    return item ? WindowText(item) : std::wstring();
}

std::wstring MessageBoxText(HWND box) { return DialogItemText(box, kMessageBoxTextId); }

bool PressButton(HWND dialog, int id) {
    HWND button = ::GetDlgItem(dialog, id);
    if (!button) return false;
    return ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != 0;
}

}  // namespace e2e
