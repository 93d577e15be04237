#include "Updater/updater_dlg.h"

#include "Updater/framework/afx_win_app.h"
#include "Updater/updater_constants.h"
#include "platform/os.h"

using namespace updater;

CUpdaterDlg::CUpdaterDlg(CWnd* parent)
    : CDialog(IDD_UPDATER_DIALOG, parent),
      m_hIcon(os::LoadIconW(AfxGetInstanceHandle(), os::MakeIntResource(IDR_MAINFRAME))) {}

void CUpdaterDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATUS, m_status);
}

BEGIN_MESSAGE_MAP(CUpdaterDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

os::Bool CUpdaterDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    if (!CheckPackageAndInstallation()) return os::kFalse;
    StopRunningApplication();
    return os::kTrue;
}

void CUpdaterDlg::OnTimer(os::UintPtr id) {
    switch (id) {
        case TIMER_COPY: OnCopyTimer(); break;
        case TIMER_RESTART: OnRestartTimer(); break;
        case TIMER_SERVICE_STOP: OnServiceStopTimer(); break;
        default: break;  // not one of ours, and nothing else wants it
    }
}
