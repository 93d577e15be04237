// The updater's one dialog: the status line, the timers and the order of the steps
// (pre-flight and the stop request in OnInitDialog, the rest in OnTimer). It records
// how the update ended, for the process's exit code, and writes what happens to the
// update log.
#pragma once

#include "Updater/copy_progress.h"
#include "Updater/exit_code.h"
#include "Updater/framework/afx_dialog.h"
#include "Updater/resource.h"
#include "Updater/taskbar_button.h"
#include "Updater/update_log.h"
#include "Updater/update_log_lines.h"

namespace updater {
struct MirrorFailure;
}

class CUpdaterDlg : public CDialog {
public:
    // unattended: nobody can see the dialog; no message boxes, and the restart goes
    // through the service. start: the log's first line, but for the installation
    // folder, which the pre-flight checks add.
    CUpdaterDlg(bool unattended, updater::UpdateLog& log, updater::log_lines::Start start, CWnd* parent = nullptr);

    os::String m_sourceFolder;  // prefix of package paths: empty, the working folder
    os::String m_appFolder;     // installation folder, ending with a backslash
    CStatic m_status;           // IDC_STATUS
    CProgressCtrl m_progress;   // IDC_PROGRESS: how far the copy has come
    os::Icon m_hIcon;           // IDR_MAINFRAME

    // How the update ended, or has come so far when the dialog is closed.
    updater::ExitCode ExitCode() const { return m_exitCode; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    os::Bool OnInitDialog() override;
    void OnTimer(os::UintPtr id);
    // The shell has made the dialog's taskbar button (again, after a restart of the shell).
    os::LResult OnTaskbarButtonCreated(os::WParam wParam, os::LParam lParam);
    // Logged, then as the framework does: the dialog ends.
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

private:
    void BeginStopping();
    void OnServiceStopTimer();
    void OnCopyTimer();
    void OnRestartTimer();

    void SetStatus(const os::Char* text) { m_status.SetWindowText(text); }
    void ShowMessage(const os::String& text) const;
    void ReportFailure(const updater::MirrorFailure& failure) const;

    const bool m_unattended;
    updater::TaskbarButton m_taskbar;
    updater::CopyProgress m_copyProgress{m_progress, m_taskbar};
    updater::UpdateLog& m_log;
    updater::log_lines::Start m_start;
    // Until the copy has run, or after a complete one until the restart, closing the
    // dialog ends the update early.
    updater::ExitCode m_exitCode = updater::ExitCode::EndedEarly;
};
