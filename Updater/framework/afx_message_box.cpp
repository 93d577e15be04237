#include "Updater/framework/afx_message_box.h"

#include "Updater/framework/afx_win_app.h"
#include "Updater/framework/afx_wnd.h"
#include "platform/os.h"

namespace {
constexpr os::Uint kMbIconMask = 0xF0;
constexpr os::Uint kMbTypeMask = 0x0F;
}  // namespace

os::String AfxProgramName() {
    os::Char path[os::kMaxPath + 1] = {};
    const os::Dword length = os::GetModuleFileNameW(nullptr, path, os::kMaxPath);
    if (length == 0 || length >= os::kMaxPath) return os::String();  // no name rather than half a name
    os::String name(path, length);
    if (auto slash = name.find_last_of(u"\\/"); slash != os::String::npos) name.erase(0, slash + 1);
    if (auto dot = name.find_last_of(u'.'); dot != os::String::npos) name.erase(dot);
    return name;
}

int AfxMessageBox(const os::String& text, os::Uint type, os::Uint /*helpId*/) {
    if ((type & kMbIconMask) == 0 && (type & kMbTypeMask) == os::kMbOk) type |= os::kMbIconExclamation;
    const CWinApp* app = AfxGetApp();
    const os::Hwnd owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    const os::String caption = AfxProgramName();
    return os::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}
