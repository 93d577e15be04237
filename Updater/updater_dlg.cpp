#include "Updater/updater_dlg.h"

#include <utility>

#include "Updater/framework/afx_format.h"
#include "Updater/framework/afx_message_box.h"
#include "Updater/framework/afx_win_app.h"
#include "Updater/mirror_folder.h"
#include "Updater/preflight.h"
#include "Updater/restart_application.h"
#include "Updater/stop_application.h"
#include "Updater/updater_constants.h"
#include "platform/os.h"

using namespace updater;

namespace {

// The shell's message to a window whose taskbar button it has made: its number is had
// from its name when the dialog starts.
constexpr const os::Char* kTaskbarButtonCreated = u"TaskbarButtonCreated";
os::Uint g_taskbarButtonCreated = 0;

}  // namespace

CUpdaterDlg::CUpdaterDlg(bool unattended, UpdateLog& log, log_lines::Start start, CWnd* parent)
    : CDialog(IDD_UPDATER_DIALOG, parent),
      m_hIcon(os::LoadIconW(AfxGetInstanceHandle(), os::MakeIntResource(IDR_MAINFRAME))),
      m_unattended(unattended),
      m_log(log),
      m_start(std::move(start)) {}

void CUpdaterDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATUS, m_status);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BEGIN_MESSAGE_MAP(CUpdaterDlg, CDialog)
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(g_taskbarButtonCreated, OnTaskbarButtonCreated)
END_MESSAGE_MAP()

os::Bool CUpdaterDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    g_taskbarButtonCreated = os::RegisterWindowMessageW(kTaskbarButtonCreated);
    // An elevated updater would not hear the shell, which runs with the user's rights.
    if (g_taskbarButtonCreated)
        os::ChangeWindowMessageFilterEx(m_hWnd, g_taskbarButtonCreated, os::kMsgfltAllow, nullptr);

    PreflightResult preflight = CheckPackageAndInstallation();
    m_sourceFolder = std::move(preflight.sourceFolder);
    m_appFolder = std::move(preflight.appFolder);
    m_start.appFolder = m_appFolder;
    m_log.Write(log_lines::StartLine(m_start));
    if (preflight.refusal) {
        m_log.Write(log_lines::Refused(preflight.refusal));
        ShowMessage(preflight.refusal);
        m_exitCode = ExitCode::Refused;
        EndDialog(0);
        return os::kFalse;
    }
    BeginStopping();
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

void CUpdaterDlg::BeginStopping() {
    const StopRequest stop = StopRunningApplication();
    if (stop.throughService) {
        SetStatus(kStatusStoppingService);
        m_log.Write(log_lines::Stopping(stop, kStatusStoppingService));
        SetTimer(TIMER_SERVICE_STOP, kTimerPeriod);
        return;
    }
    const os::Char* status = kStatusNotSent;
    switch (stop.closeRequest) {
        case shared::CloseRequestResult::SentByMailslot: status = kStatusSentByMailslot; break;
        case shared::CloseRequestResult::SentByFileMap: status = kStatusSentByFileMap; break;
        case shared::CloseRequestResult::NotSent: status = kStatusNotSent; break;
    }
    SetStatus(status);
    m_log.Write(log_lines::Stopping(stop, status));
    SetTimer(TIMER_COPY, kTimerPeriod);
}

void CUpdaterDlg::OnServiceStopTimer() {
    if (!ServiceHasStopped()) return;  // no limit: Cancel is the way out
    KillTimer(TIMER_SERVICE_STOP);
    SetTimer(TIMER_COPY, kTimerPeriod);
    SetStatus(kStatusServiceStopped);
    m_log.Write(log_lines::ServiceStopped(kStatusServiceStopped));
}

os::LResult CUpdaterDlg::OnTaskbarButtonCreated(os::WParam, os::LParam) {
    if (m_taskbar.Connect(m_hWnd)) m_copyProgress.ShowOnNewButton();
    return 0;
}

void CUpdaterDlg::OnCopyTimer() {
    KillTimer(TIMER_COPY);
    // Where nobody sees the dialog, the package is not listed for a bar nobody sees.
    if (!m_unattended) m_copyProgress.Start(CountPackageFiles(m_sourceFolder));
    const ShowMirrorProgress progress = [this](std::uint32_t filesTried) { m_copyProgress.Show(filesTried); };
    MirrorFolder(
        m_sourceFolder, m_appFolder, m_unattended, [this](const MirrorFailure& failure) { ReportFailure(failure); },
        [this](const MirrorFailure& failure) { m_log.Write(log_lines::CopyFailed(failure)); },
        m_unattended ? ShowMirrorProgress{} : progress);
    if (!m_unattended) m_copyProgress.Finish(g_filesTotal == g_filesCopied);
    m_log.Write(log_lines::Copied(g_filesCopied, g_filesTotal));
    // One mirror per process: the process-wide counts are this update's.
    if (g_filesTotal == g_filesCopied) {
        SetStatus(kStatusRestarting);
        SetTimer(TIMER_RESTART, kTimerPeriod);
        return;
    }
    // Incomplete, whatever follows: a restart, or the dialog closed.
    m_exitCode = ExitCode::CopyIncomplete;
    if (m_unattended) {
        SetTimer(TIMER_RESTART, kTimerPeriod);  // nobody to tell: restart with what was copied
        return;
    }
    ShowMessage(AfxFormat(kMessagePartialUpdate, {std::int64_t{g_filesCopied}, std::int64_t{g_filesTotal}}));
    // No restart: the dialog stays open with its last status until the user closes it.
}

void CUpdaterDlg::OnRestartTimer() {
    KillTimer(TIMER_RESTART);
    bool started = false;
    if (m_unattended) {
        started = StartThroughService();
        m_log.Write(log_lines::Restart(true, started));
    } else {
        const DesktopStart start = StartAsDesktopProcess(m_appFolder);
        started = start.started;
        m_log.Write(log_lines::DesktopRestart(start));
    }
    // A failed start is shown nowhere, only in the exit code.
    if (m_exitCode != ExitCode::CopyIncomplete) m_exitCode = started ? ExitCode::Updated : ExitCode::RestartFailed;
    EndDialog(0);
}

void CUpdaterDlg::OnOK() {
    m_log.Write(log_lines::Closed(os::kIdOk));
    CDialog::OnOK();
}

void CUpdaterDlg::OnCancel() {
    m_log.Write(log_lines::Closed(os::kIdCancel));
    CDialog::OnCancel();
}

void CUpdaterDlg::ShowMessage(const os::String& text) const {
    if (!m_unattended) AfxMessageBox(text, 0, 0);
}

void CUpdaterDlg::ReportFailure(const MirrorFailure& failure) const {
    ShowMessage(AfxFormat(kMessageCopyFailed, {failure.path, std::int64_t{failure.error}}));
}
