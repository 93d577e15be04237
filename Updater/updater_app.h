// The updater's application object: decides between interactive and unattended
// operation, runs the dialog and ends the process with the code the dialog recorded,
// which the update log's last line names.
#pragma once

#include "Updater/framework/afx_win_app.h"
#include "Updater/update_log.h"

class CUpdaterApp : public CWinApp {
public:
    os::Bool InitInstance() override;  // FALSE always: the process ends with the dialog
    int ExitInstance() override;       // the exit code of the update (exit_code.h)

    // Started where nobody can see a window (from a service): no message boxes,
    // and the restart goes through the service. Never cleared once set.
    bool m_unattended = false;

private:
    int m_exitCode = 0;
    updater::UpdateLog m_log;  // this run's, from the start of InitInstance to the end of ExitInstance
};
