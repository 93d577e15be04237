#include "updater/dialog_probe.h"

#include <commctrl.h>

#include <algorithm>

#include "common/text.h"
#include "support/wait.h"
#include "support/windows_ui.h"

namespace e2e {
namespace {

constexpr DWORD kPollMs = 2;
constexpr int kMessageTextId = 0xFFFF;

// The window's own WS_VISIBLE bit: set once a dialog has finished its
// initialisation, whether or not its desktop can be seen.
bool Shown(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// The text of a message box: its static 0xFFFF, else the first static with text.
std::wstring BoxText(HWND box) {
    if (HWND text = ::GetDlgItem(box, kMessageTextId)) return StoredWindowText(text);
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) != L"Static") continue;
        std::wstring text = StoredWindowText(child);
        if (!text.empty()) return text;
    }
    return {};
}

struct Found {
    DWORD processId;
    std::vector<HWND> dialogs;
    std::vector<HWND> boxes;
};

BOOL CALLBACK Collect(HWND window, LPARAM param) {
    auto& found = *reinterpret_cast<Found*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (found.processId && owner != found.processId) return TRUE;
    if (ClassName(window) != L"#32770") return TRUE;
    const std::wstring caption = StoredWindowText(window);
    if (caption == kUpdaterCaption) found.dialogs.push_back(window);
    else if (caption == kMessageBoxCaption) found.boxes.push_back(window);
    return TRUE;
}

std::vector<std::wstring> TextsOf(const std::vector<Seen>& seen) {
    std::vector<std::wstring> texts;
    for (const auto& s : seen) texts.push_back(s.text);
    return texts;
}

}  // namespace

std::wstring StoredWindowText(HWND window) {
    wchar_t text[2048] = {};
    const int n = ::GetWindowTextW(window, text, 2048);
    return std::wstring(text, n > 0 ? n : 0);
}

DialogProbe::DialogProbe(DWORD processId, HDESK desktop)
    : processId_(processId), desktop_(desktop), started_(std::chrono::steady_clock::now()) {
    thread_ = std::thread([this] { Run(); });
}

DialogProbe::~DialogProbe() {
    stop_ = true;
    thread_.join();
}

void DialogProbe::Run() {
    while (!stop_) {
        Poll();
        ::Sleep(kPollMs);
    }
}

void DialogProbe::Poll() {
    Found found{processId_, {}, {}};
    ::EnumDesktopWindows(desktop_, Collect, reinterpret_cast<LPARAM>(&found));
    HWND dialog = found.dialogs.empty() ? nullptr : found.dialogs.front();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dialog_ = dialog;
        boxOpen_ = !found.boxes.empty();
        // Forget boxes that have gone, so a later box that reuses a handle counts.
        for (auto it = boxesRead_.begin(); it != boxesRead_.end();)
            it = ::IsWindow(*it) ? std::next(it) : boxesRead_.erase(it);
    }
    if (dialog) WatchDialog(dialog);
    for (HWND box : found.boxes) WatchMessageBox(box);
}

void DialogProbe::WatchDialog(HWND dialog) {
    if (!Shown(dialog)) return;
    HWND status = ::GetDlgItem(dialog, kStatusControlId);
    if (!status) return;
    std::wstring text = StoredWindowText(status);
    const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    std::lock_guard<std::mutex> lock(mutex_);
    dialogSeen_ = true;
    if (statuses_.empty() || statuses_.back().text != text) statuses_.push_back({at, std::move(text)});
}

void DialogProbe::WatchMessageBox(HWND box) {
    if (!Shown(box)) return;  // its text is set while it initialises
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (boxesRead_.count(box)) return;
    }
    std::wstring text = BoxText(box);
    const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        boxesRead_.insert(box);
        messages_.push_back({at, std::move(text)});
    }
    // A posted command, not BM_CLICK: it neither waits for the box's thread
    // nor depends on the box being the active window.
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
}

std::vector<Seen> DialogProbe::Statuses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return statuses_;
}

std::vector<std::wstring> DialogProbe::StatusTexts() const { return TextsOf(Statuses()); }

std::vector<Seen> DialogProbe::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::vector<std::wstring> DialogProbe::MessageTexts() const { return TextsOf(Messages()); }

bool DialogProbe::WaitForStatus(const std::wstring& text, std::chrono::milliseconds bound) const {
    return WaitUntil(
        [&] {
            for (const auto& s : Statuses())
                if (s.text == text) return true;
            return false;
        },
        bound, std::chrono::milliseconds(10));
}

bool DialogProbe::WaitForMessages(std::size_t count, std::chrono::milliseconds bound) const {
    return WaitUntil([&] { return Messages().size() >= count; }, bound, std::chrono::milliseconds(10));
}

bool DialogProbe::MessageBoxOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxOpen_;
}

bool DialogProbe::DialogSeen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dialogSeen_;
}

HWND DialogProbe::Dialog() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dialog_;
}

bool DialogProbe::CloseDialog() const {
    HWND dialog = Dialog();
    return dialog && ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
}

namespace {

std::optional<int> AskBar(HWND dialog, UINT message, WPARAM wParam, std::chrono::milliseconds bound) {
    HWND bar = dialog ? ::GetDlgItem(dialog, kProgressControlId) : nullptr;
    if (!bar) return std::nullopt;
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(bar, message, wParam, 0, SMTO_BLOCK, static_cast<UINT>(bound.count()), &answer))
        return std::nullopt;
    return static_cast<int>(answer);
}

}  // namespace

std::optional<int> DialogProbe::ProgressPosition(std::chrono::milliseconds bound) const {
    return AskBar(Dialog(), PBM_GETPOS, 0, bound);
}

std::optional<int> DialogProbe::ProgressTop(std::chrono::milliseconds bound) const {
    return AskBar(Dialog(), PBM_GETRANGE, FALSE, bound);  // FALSE: the high limit, no PBRANGE to fill
}

std::string Timeline(const DialogProbe& probe) {
    struct Line {
        std::chrono::milliseconds at;
        std::string text;
    };
    std::vector<Line> lines;
    for (const auto& s : probe.Statuses()) lines.push_back({s.at, "status " + common::Narrow(s.text)});
    for (const auto& m : probe.Messages()) lines.push_back({m.at, "message " + common::Narrow(m.text)});
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.at < b.at; });
    std::string timeline;
    for (const auto& line : lines) timeline += std::to_string(line.at.count()) + " ms " + line.text + "\n";
    return timeline;
}

}  // namespace e2e
