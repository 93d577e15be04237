// The application object and the process entry that runs it.
#pragma once

#include "platform/os_types.h"

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The program's work. Our programs do everything in modal windows inside it,
    // so the framework has no message loop of its own to run afterwards.
    virtual os::Bool InitInstance() = 0;
    // The process's exit code, asked for once InitInstance has returned. 0 here; an
    // application that has more to say overrides it.
    virtual int ExitInstance();

    CWnd* m_pMainWnd = nullptr;  // owner of the application's message boxes
};

// The application object constructed last, or null.
CWinApp* AfxGetApp();

// The module the program's resources are in.
os::Instance AfxGetInstanceHandle();

// The process entry hands over here: runs the application and gives the exit code,
// ExitInstance's, or -1 when there is no application object.
int AfxWinMain();
