// Window stations and a headless dialog manager: DialogBoxParamW builds the dialog
// from a template the module holds, runs the dialog procedure against the virtual
// clock, delivering timer ticks and scripted user input in time order, and records
// what the dialog shows.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/clock.h"
#include "platform/sim/taskbar.h"

namespace sim {

// Test-only, no Windows counterpart: user input scripted by simulated time.
enum class UserAction {
    PressCancel,  // the Cancel button clicked: WM_COMMAND IDCANCEL from the button
    Escape,       // WM_COMMAND IDCANCEL without a control
    Enter,        // WM_COMMAND IDOK without a control
    CloseBox,     // WM_CLOSE; left unhandled, it becomes WM_COMMAND IDCANCEL
};

// A dialog resource as the module holds it; the test gives the program's own.
struct ControlTemplate {
    int id;
    os::String text;
    bool tabStop = false;  // WS_TABSTOP: the first such control is offered the focus
    os::String className;  // "msctls_progress32" needs the common controls registered
};
struct DialogTemplate {
    unsigned id;
    os::String caption;
    std::vector<ControlTemplate> controls;  // in the template's order
};

struct ScriptedAction {
    Millis at;
    UserAction action;
};

// A message handed to the dialog procedure, with what the procedure returned.
struct DialogMessage {
    Millis at;
    os::Uint message;
    os::WParam wParam;
    os::LParam lParam;
    os::IntPtr result = 0;
};

struct TextChange {
    Millis at;
    int controlId;  // 0: the dialog's own caption
    os::String text;
};

struct SentMessage {
    Millis at;
    os::Uint message;
    os::WParam wParam;
    os::LParam lParam;
};

// A progress bar control (msctls_progress32) as its messages set it, and what the user
// saw of it: the position it was last painted at. Setting the position or the range
// invalidates it; it is painted when its thread dispatches its WM_PAINT (the modal loop
// waiting for input, a message box's loop) or at once by UpdateWindow.
struct ProgressBar {
    int low = 0;  // the documented default range: 0 to 100
    int high = 100;
    int position = 0;
    bool invalid = true;  // a new window is painted once
    struct Paint {
        Millis at;
        int position;
        int low;
        int high;
    };
    std::vector<Paint> paints;
    std::vector<SentMessage> messages;  // every message sent to it
    // The painted positions, in order.
    std::vector<int> PaintedPositions() const;
};

struct TimerCall {
    Millis at;
    bool set;  // SetTimer, else KillTimer
    os::UintPtr id;
    os::Uint milliseconds;
    bool succeeded;
    bool operator==(const TimerCall&) const = default;
};

struct Dialog {
    enum class Outcome { Running, Ended, LeftOpen };

    // What DialogBoxParamW was given.
    unsigned templateId = 0;
    os::Hwnd parent = nullptr;
    Millis openedAt = 0;

    os::Hwnd hwnd = nullptr;
    std::map<int, os::Hwnd> controls;  // the template's controls by id
    std::map<int, os::String> texts;   // their current texts
    std::map<int, ProgressBar> progressBars;  // the template's progress bars by id
    std::vector<os::Uint> allowedThroughFilter;  // ChangeWindowMessageFilterEx's MSGFLT_ALLOW
    os::DlgProc proc = nullptr;
    std::optional<Millis> announceAt;  // the taskbar button's announcement, until it is given
    struct Timer {
        os::Uint period;
        Millis due;
    };
    std::map<os::UintPtr, Timer> timers;

    bool ended = false;
    os::IntPtr result = 0;
    Outcome outcome = Outcome::Running;
    Millis closedAt = 0;

    // Scripted input not yet taken from the queue, in time order; and the control that
    // has the focus (the first with a tab stop), where keys go.
    std::vector<ScriptedAction> input;
    std::size_t nextInput = 0;
    os::Hwnd focus = nullptr;

    std::vector<DialogMessage> delivered;
    std::vector<TextChange> textChanges;
    std::vector<SentMessage> sent;  // to the dialog window itself; a progress bar keeps its own
    std::map<os::WParam, os::LParam> icons;  // WM_SETICON's, by ICON_BIG and ICON_SMALL
    std::vector<TimerCall> timerCalls;

    // The texts set on one control, in order.
    std::vector<os::String> TextsOf(int controlId) const;
    // The same with the simulated time of each change.
    std::vector<std::pair<Millis, os::String>> TimedTextsOf(int controlId) const;
};

struct MessageBoxRecord {
    Millis at;
    os::Hwnd owner;
    os::String text;
    os::String caption;
    os::Uint type;
    std::vector<os::UintPtr> timersPending;  // the open dialog's timers while the box was up
};

struct StationQuery {
    int index;
    os::Dword length;
};

// A top-level window of another process on this desktop.
struct ForeignWindow {
    os::String className;
    os::String caption;
    os::Dword processId;
    os::Hwnd hwnd;
};

class Desktop {
public:
    // Set-up.
    std::optional<os::Dword> stationFlags = os::kWsfVisible;  // nullopt: the query fails
    os::Dword stationQueryError = os::kErrorAccessDenied;
    std::vector<DialogTemplate> dialogTemplates;  // resources the module holds
    std::vector<unsigned> icons;
    // Test-only, no Windows counterpart: the user's input, by simulated time, and how
    // long the user takes to press OK in a message box.
    std::vector<ScriptedAction> actions;
    Millis messageBoxDelay = 0;
    // The shell's desktop window, when a shell runs on this desktop: the process and
    // thread it belongs to (Processes::AddRunning gives the process).
    std::optional<os::Dword> shellProcessId;
    os::Dword shellThreadId = 0;
    // Test-only set-up: a window another process shows here, for FindWindowW to find.
    os::Hwnd AddWindowOfAnotherProcess(const os::String& className, const os::String& caption, os::Dword processId);
    std::vector<ForeignWindow> otherWindows;
    // The system's foreground rules refuse the program (it is not the foreground
    // process, nor started by it, nor did it get the last input): SetForegroundWindow gives 0.
    bool foregroundLocked = false;

    // The shell's taskbar (COM on the program's threads is the world's).
    Taskbar taskbar;

    // Inspection.
    std::vector<std::shared_ptr<Dialog>> dialogs;
    std::vector<os::Dword> commonControlsRegistered;  // each InitCommonControlsEx's ICC_ flags
    std::vector<std::pair<os::String, os::Uint>> registeredMessages;  // RegisterWindowMessageW's names
    std::shared_ptr<Dialog> Last() const { return dialogs.empty() ? nullptr : dialogs.back(); }
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<os::String> MessageTexts() const;
    std::vector<StationQuery> stationQueries;
    std::vector<unsigned> iconsLoaded;
    struct ForegroundRequest {
        Millis at;
        os::Hwnd window;
        bool succeeded;
    };
    std::vector<ForegroundRequest> foregroundRequests;  // every SetForegroundWindow
    os::Hwnd foreground = nullptr;                       // the window last brought to the front

    // The dialog thread's attention to its queue, as the system judges a window hung:
    // when it last took or looked at a message (or its window was made), and whether it
    // waits for input now (its modal loop, a message box).
    Millis lastQueueLook = 0;
    bool waitingForInput = false;
    // The system's 5-second rule: a window whose thread has neither waited for input nor
    // looked at its queue for longer than that is hung (false for no window of ours).
    static constexpr Millis kHungAfter = 5000;
    bool IsHung(os::Hwnd window, Millis now) const;
    void LookedAtQueue(Millis now) {
        lastQueueLook = now;
        waitingForInput = false;
    }

    // Used by the os:: functions.
    std::shared_ptr<Dialog> open;  // the dialog whose modal loop runs
    Dialog* DialogOf(os::Hwnd window) const;  // the open dialog, for it or one of its controls
    int ControlIdOf(os::Hwnd window) const;   // 0 for the dialog itself, -1 when not ours
    bool ClassRegistered(const os::String& className) const;
    // The number RegisterWindowMessageW gives name (registered now if it was not yet).
    os::Uint MessageNumber(const os::String& name);
    // Paints the open dialog's invalid progress bars, as its thread's loop does.
    void PaintInvalid(Millis now);
    // The open dialog's taskbar announcement when it is due now and can reach the dialog
    // (UIPI lets a message of the shell, at medium integrity, through to a window of a
    // process above it only where the window's filter allows it): the message, else 0.
    os::Uint TakeDueAnnouncement(Millis now, int processIntegrity);
};

}  // namespace sim
