// A stand-in for the updater's dialog, to try the dialog probe against without the updater.
// Each argument is one step, run one after the other on the dialog's thread:
//   s=TEXT   set the status line            w=MS    wait (messages keep flowing)
//   b=MS     block the dialog thread        m=TEXT  message box, caption "updater", OK only
//   f        status := "WSF_VISIBLE=0|1" from the window station's flags
//   o=PATH   write the same text to PATH    e       end the dialog
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT_PTR kStepTimer = 7;
constexpr int kStatusId = 1000;

std::vector<std::wstring> g_steps;
size_t g_next = 0;

std::wstring StationVisibility() {
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed))
        return L"WSF_VISIBLE=?(" + std::to_wstring(GetLastError()) + L")";
    return (flags.dwFlags & WSF_VISIBLE) ? L"WSF_VISIBLE=1" : L"WSF_VISIBLE=0";
}

void WriteText(const std::wstring& path, const std::wstring& text) {
    FILE* file = _wfopen(path.c_str(), L"w");
    if (!file) return;
    std::fputws(text.c_str(), file);
    std::fclose(file);
}

// Runs steps until one needs the message loop (a wait) or the dialog ends.
void RunSteps(HWND dialog) {
    while (g_next < g_steps.size()) {
        const std::wstring& step = g_steps[g_next++];
        const wchar_t kind = step.empty() ? L'?' : step[0];
        const std::wstring arg = step.size() > 2 ? step.substr(2) : L"";
        switch (kind) {
        case L's': SetDlgItemTextW(dialog, kStatusId, arg.c_str()); break;
        case L'f': SetDlgItemTextW(dialog, kStatusId, StationVisibility().c_str()); break;
        case L'o': WriteText(arg, StationVisibility()); break;
        case L'b': Sleep(static_cast<DWORD>(_wtoi(arg.c_str()))); break;
        case L'm': MessageBoxW(dialog, arg.c_str(), L"updater", MB_OK | MB_ICONEXCLAMATION); break;
        case L'w': SetTimer(dialog, kStepTimer, static_cast<UINT>(_wtoi(arg.c_str())), nullptr); return;
        case L'e': EndDialog(dialog, 0); return;
        default: break;
        }
    }
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: RunSteps(dialog); return TRUE;
    case WM_TIMER:
        if (wParam == kStepTimer) {
            KillTimer(dialog, kStepTimer);
            RunSteps(dialog);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) g_steps.emplace_back(argv[i]);
    LocalFree(argv);
    DialogBoxParamW(instance, MAKEINTRESOURCEW(102), nullptr, DialogProc, 0);
    return 0;
}
