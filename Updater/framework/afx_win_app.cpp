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

int CWinApp::ExitInstance() { return 0; }

int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    // FALSE ends the application at once with ExitInstance's code, as in the platform's
    // class library. TRUE would enter its message loop, which ends in ExitInstance too;
    // our programs have none to run, so both ways end the same.
    app->InitInstance();
    return app->ExitInstance();
}
