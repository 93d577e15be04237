#include "Updater/framework/afx_win_app.h"

#include "platform/os.h"

namespace {
CWinApp* g_app = nullptr;
}  // namespace

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

os::Instance AfxGetInstanceHandle() { return os::GetModuleHandleW(nullptr); }

int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    app->InitInstance();  // TRUE or FALSE, there is no loop to enter: the process ends
    return 0;
}
