#include "Updater/framework/afx_wnd.h"

#include "platform/os.h"

os::Bool CWnd::SetWindowText(const os::String& text) { return os::SetWindowTextW(m_hWnd, text.c_str()); }

os::UintPtr CWnd::SetTimer(os::UintPtr id, os::Uint milliseconds) { return os::SetTimer(m_hWnd, id, milliseconds); }

os::Bool CWnd::KillTimer(os::UintPtr id) { return os::KillTimer(m_hWnd, id); }

os::Icon CWnd::SetIcon(os::Icon icon, bool big) {
    return reinterpret_cast<os::Icon>(SendMessage(os::kWmSetIcon, big ? os::kIconBig : os::kIconSmall,
                                                  reinterpret_cast<os::LParam>(icon)));
}

os::LResult CWnd::SendMessage(os::Uint message, os::WParam wParam, os::LParam lParam) {
    return os::SendMessageW(m_hWnd, message, wParam, lParam);
}

os::Bool CWnd::UpdateWindow() { return os::UpdateWindow(m_hWnd); }

void CProgressCtrl::SetRange32(int lower, int upper) {
    SendMessage(os::kPbmSetRange32, static_cast<os::WParam>(lower), static_cast<os::LParam>(upper));
}

int CProgressCtrl::SetPos(int position) {
    return static_cast<int>(SendMessage(os::kPbmSetPos, static_cast<os::WParam>(position), 0));
}

int CProgressCtrl::GetPos() { return static_cast<int>(SendMessage(os::kPbmGetPos, 0, 0)); }
