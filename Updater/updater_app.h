// The updater's application object: decides between interactive and unattended
// operation and runs the dialog.
#pragma once

#include "Updater/framework/afx_win_app.h"

class CUpdaterApp : public CWinApp {
public:
    os::Bool InitInstance() override;  // FALSE always: the process ends with the dialog

    // Started where nobody can see a window (from a service): no message boxes,
    // and the restart goes through the service. Never cleared once set.
    bool m_unattended = false;
};

// The running application's flag; false when there is no updater application.
bool IsUnattended();
