// Windows, dialogs, timers and message boxes.
#include <cstddef>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

HWND Native(Hwnd window) { return reinterpret_cast<HWND>(window); }
Hwnd FromNative(HWND window) { return reinterpret_cast<Hwnd>(window); }
HINSTANCE Native(Instance instance) { return reinterpret_cast<HINSTANCE>(instance); }

// The seam's dialog procedure travels with the dialog: handed over in
// WM_INITDIALOG's parameter, then kept as a window property until WM_NCDESTROY.
struct DialogStart {
    DlgProc proc;
    LParam initParam;
};

constexpr wchar_t kDialogProperty[] = L"TarnVosk.DialogProc";

INT_PTR CALLBACK DialogTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* start = reinterpret_cast<DialogStart*>(lParam);
        ::SetPropW(window, kDialogProperty, start);
        return start->proc(FromNative(window), message, wParam, start->initParam);
    }
    // Messages before WM_INITDIALOG (fonts, sizing) keep the platform's defaults.
    auto* start = static_cast<DialogStart*>(::GetPropW(window, kDialogProperty));
    if (!start) return FALSE;
    const INT_PTR result = start->proc(FromNative(window), message, wParam, lParam);
    if (message == WM_NCDESTROY) ::RemovePropW(window, kDialogProperty);
    return result;
}

}  // namespace

Instance GetModuleHandleW(const Char* moduleName) {
    return reinterpret_cast<Instance>(::GetModuleHandleW(win32::W(moduleName)));
}

Icon LoadIconW(Instance instance, const Char* name) {
    return reinterpret_cast<Icon>(::LoadIconW(Native(instance), win32::W(name)));
}

LResult SendMessageW(Hwnd window, Uint message, WParam wParam, LParam lParam) {
    return ::SendMessageW(Native(window), message, wParam, lParam);
}

IntPtr DialogBoxParamW(Instance instance, const Char* templateName, Hwnd parent, DlgProc proc,
                       LParam initParam) {
    // The modal loop ends before this returns, so the record outlives the dialog.
    DialogStart start{proc, initParam};
    return ::DialogBoxParamW(Native(instance), win32::W(templateName), Native(parent),
                             proc ? &DialogTrampoline : nullptr, reinterpret_cast<LPARAM>(&start));
}

Bool EndDialog(Hwnd dialog, IntPtr result) { return ::EndDialog(Native(dialog), result); }

Hwnd GetDlgItem(Hwnd dialog, int id) { return FromNative(::GetDlgItem(Native(dialog), id)); }

Bool SetWindowTextW(Hwnd window, const Char* text) { return ::SetWindowTextW(Native(window), win32::W(text)); }

UintPtr SetTimer(Hwnd window, UintPtr id, Uint milliseconds) {
    return ::SetTimer(Native(window), id, milliseconds, nullptr);
}

Bool KillTimer(Hwnd window, UintPtr id) { return ::KillTimer(Native(window), id); }

int MessageBoxW(Hwnd owner, const Char* text, const Char* caption, Uint type) {
    return ::MessageBoxW(Native(owner), win32::W(text), win32::W(caption), type);
}

}  // namespace os

// The message queue and the system's view of a hung window.
namespace os {

static_assert(sizeof(Msg) == sizeof(MSG));
static_assert(offsetof(Msg, hwnd) == offsetof(MSG, hwnd));
static_assert(offsetof(Msg, message) == offsetof(MSG, message));
static_assert(offsetof(Msg, wParam) == offsetof(MSG, wParam));
static_assert(offsetof(Msg, lParam) == offsetof(MSG, lParam));
static_assert(offsetof(Msg, time) == offsetof(MSG, time));
static_assert(offsetof(Msg, ptX) == offsetof(MSG, pt));
static_assert(kPmNoRemove == PM_NOREMOVE);

Bool PeekMessageW(Msg* msg, Hwnd window, Uint filterMin, Uint filterMax, Uint removeFlags) {
    return ::PeekMessageW(reinterpret_cast<MSG*>(msg), reinterpret_cast<HWND>(window), filterMin, filterMax,
                          removeFlags);
}

Bool IsHungAppWindow(Hwnd window) { return ::IsHungAppWindow(reinterpret_cast<HWND>(window)); }

}  // namespace os
