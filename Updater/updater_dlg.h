// The updater's one dialog: the status line, and the update run from
// OnInitDialog (checks, stop request) and OnTimer (the steps after it).
#pragma once

#include "Updater/framework/afx_dialog.h"
#include "Updater/resource.h"

class CUpdaterDlg : public CDialog {
public:
    explicit CUpdaterDlg(CWnd* parent = nullptr);

    os::String m_sourceFolder;  // prefix of package paths: empty, the working folder
    os::String m_appFolder;     // installation folder, ending with a backslash
    CStatic m_status;           // IDC_STATUS
    os::Icon m_hIcon;           // IDR_MAINFRAME

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    os::Bool OnInitDialog() override;
    void OnTimer(os::UintPtr id);
    DECLARE_MESSAGE_MAP()

private:
    // Pre-flight: true when the package and the installation fit together;
    // otherwise the refusal has been shown and the dialog ended.
    bool CheckPackageAndInstallation();
    bool Refuse(const os::Char* message);

    // Stops the service, or sends the close request, and starts the matching timer.
    void StopRunningApplication();

    // The timer steps of the update.
    void OnServiceStopTimer();
    void OnCopyTimer();
    void OnRestartTimer();

    void SetStatus(const os::Char* text) { m_status.SetWindowText(text); }
};
