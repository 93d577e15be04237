// A window the framework knows by its handle, and the static text control.
#pragma once

#include "platform/os_types.h"

class CWnd {
public:
    virtual ~CWnd() = default;

    os::Bool SetWindowText(const os::String& text);
    os::UintPtr SetTimer(os::UintPtr id, os::Uint milliseconds);  // ticks arrive as WM_TIMER
    os::Bool KillTimer(os::UintPtr id);
    os::Icon SetIcon(os::Icon icon, bool big);
    os::LResult SendMessage(os::Uint message, os::WParam wParam, os::LParam lParam);

    os::Hwnd m_hWnd = nullptr;
};

class CStatic : public CWnd {};
