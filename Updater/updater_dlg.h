// The updater's one dialog: the status line, the timers and the order of the steps
// (pre-flight and the stop request in OnInitDialog, the rest in OnTimer). It records
// how the update ended, for the process's exit code.
#pragma once

#include "Updater/exit_code.h"
#include "Updater/framework/afx_dialog.h"
#include "Updater/resource.h"

namespace updater {
struct MirrorFailure;
}

class CUpdaterDlg : public CDialog {
public:
    // unattended: nobody can see the dialog; no message boxes, and the restart goes
    // through the service.
    explicit CUpdaterDlg(bool unattended, CWnd* parent = nullptr);

    os::String m_sourceFolder;  // prefix of package paths: empty, the working folder
    os::String m_appFolder;     // installation folder, ending with a backslash
    CStatic m_status;           // IDC_STATUS
    os::Icon m_hIcon;           // IDR_MAINFRAME

    // How the update ended, or has come so far when the dialog is closed.
    updater::ExitCode ExitCode() const { return m_exitCode; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    os::Bool OnInitDialog() override;
    void OnTimer(os::UintPtr id);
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
    // Until the copy has run, or after a complete one until the restart, closing the
    // dialog ends the update early.
    updater::ExitCode m_exitCode = updater::ExitCode::EndedEarly;
};
