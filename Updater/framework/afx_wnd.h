// A window the framework knows by its handle, the static text control and the progress bar.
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
    // Paints what is invalid in the window now, without waiting for the message loop.
    os::Bool UpdateWindow();

    os::Hwnd m_hWnd = nullptr;
};

class CStatic : public CWnd {};

// The common controls' progress bar (msctls_progress32).
class CProgressCtrl : public CWnd {
public:
    void SetRange32(int lower, int upper);
    int SetPos(int position);  // the position before
    int GetPos();
};
