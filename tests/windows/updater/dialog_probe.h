// Watches another process's updater dialog from outside, the way a person at
// the screen would: the status line as it changes, and every message box,
// which it reads and answers with OK.
//
// What Wine 8.0 does here, found by trying:
// - GetWindowTextW on a window of another process sends it no message: it
//   returns the text the window manager keeps for the window (Wine keeps it in
//   its server), which for a static control is its text. So a dialog thread
//   busy in a long copy never stalls the probe, where WM_GETTEXT would wait
//   for it (support/windows_ui.h asks by WM_GETTEXT, for idle windows).
// - A message box is a #32770 window whose text is the static control 0xFFFF,
//   as on Windows; its icon is the static 1088, its OK button IDOK (1).
// - A posted WM_COMMAND IDOK ends the box, and so does BM_CLICK sent to its
//   OK button (which waits for the box's thread). On the rig's X display (no
//   window manager) the box's window takes about 2 s to go away, and the box's
//   caller gets on only then; on a desktop of an invisible window station,
//   where Wine makes no X windows, it goes at once.
// - A modal dialog exists, hidden and with its template text, before its
//   WM_INITDIALOG has run; its own WS_VISIBLE bit is set only afterwards. On a
//   desktop of an invisible window station IsWindowVisible() stays FALSE for
//   every window, so the probe looks at the window's own style bit instead.
// - A message sent to the dialog's progress bar from here (PBM_GETPOS) is answered
//   while the dialog's thread copies, inside its look at the queue (PeekMessageW
//   with PM_NOREMOVE hands sent messages to their window), as on Windows.
// - EnumDesktopWindows on a desktop handle of another window station lists
//   that desktop's windows, and posted messages reach them; SetThreadDesktop
//   to such a desktop fails with error 5.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

inline constexpr const wchar_t* kUpdaterCaption = L"Tarn Vosk Update";
inline constexpr const wchar_t* kMessageBoxCaption = L"updater";
inline constexpr int kStatusControlId = 1000;
inline constexpr int kProgressControlId = 1001;

// One text the probe saw, and when (from the probe's start).
struct Seen {
    std::chrono::milliseconds at;
    std::wstring text;
};

class DialogProbe {
public:
    // Watches the windows of `processId` on `desktop` (null: the caller's desktop).
    explicit DialogProbe(DWORD processId, HDESK desktop = nullptr);
    DialogProbe(const DialogProbe&) = delete;
    DialogProbe& operator=(const DialogProbe&) = delete;
    ~DialogProbe();

    // Each distinct status text in the order shown (a text shown again after
    // another counts again), taken once the dialog has been shown.
    std::vector<Seen> Statuses() const;
    std::vector<std::wstring> StatusTexts() const;
    // The text of every message box, in the order they appeared.
    std::vector<Seen> Messages() const;
    std::vector<std::wstring> MessageTexts() const;

    // True once `text` has been shown (now or before) within `bound`.
    bool WaitForStatus(const std::wstring& text, std::chrono::milliseconds bound) const;
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds bound) const;

    // True while one of its message boxes is on the desktop (answered or not).
    bool MessageBoxOpen() const;

    bool DialogSeen() const;
    // The dialog window as last found; null once it has gone.
    HWND Dialog() const;
    // Asks the dialog to close as its Cancel button would; false without a dialog.
    bool CloseDialog() const;

    // The dialog's progress bar as it answers PBM_GETPOS, and the top of its range
    // (PBM_GETRANGE), sent from here. The dialog's thread answers a message sent from
    // another process only when it looks at its queue, which the copy does every quarter
    // second: nullopt when there is no dialog or bar, or no answer came within bound.
    std::optional<int> ProgressPosition(std::chrono::milliseconds bound) const;
    std::optional<int> ProgressTop(std::chrono::milliseconds bound) const;

private:
    void Run();
    void Poll();
    void WatchDialog(HWND dialog);
    void WatchMessageBox(HWND box);

    const DWORD processId_;
    const HDESK desktop_;
    const std::chrono::steady_clock::time_point started_;

    mutable std::mutex mutex_;
    std::vector<Seen> statuses_;
    std::vector<Seen> messages_;
    HWND dialog_ = nullptr;
    bool dialogSeen_ = false;
    bool boxOpen_ = false;
    std::set<HWND> boxesRead_;

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Everything the probe saw, by time: "<ms> status|message <text>" a line.
std::string Timeline(const DialogProbe& probe);

// The text the window manager keeps for a window of any process, read
// without sending the window a message.
std::wstring StoredWindowText(HWND window);

}  // namespace e2e
