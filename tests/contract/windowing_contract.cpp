// The windowing calls the updater makes, as far as a test can show them: its module
// and icon, its modal dialog (the procedure's parameter, its controls and texts, its
// icons, its timers, its end), its message boxes, answered with OK, and how a dialog is
// found and brought to the front.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/os.h"
#include "tests/contract/contract_dialog.h"
#include "tests/contract/row_check.h"
#include "tests/contract/windowing_arrange.h"

namespace contract {
namespace {

using Arrange = WindowingArrange;

constexpr os::LParam kInitParam = 0x5EA7;
constexpr os::IntPtr kDialogResult = 7;
constexpr os::UintPtr kTimerId = 5;
constexpr int kMissingControl = 4242;
constexpr unsigned kPredefinedApplicationIcon = 32512;  // IDI_APPLICATION

Outcome Present(const void* value) { return {value ? 1 : 0, value ? 0 : os::GetLastError(), !value}; }
Outcome Answer(bool ok) { return {ok ? 1 : 0, ok ? 0 : os::GetLastError(), !ok}; }
Outcome Value(long long value) { return {value, 0, false}; }
constexpr Outcome kSucceeds{1, 0, false};
os::Instance Module() { return os::GetModuleHandleW(nullptr); }

// What a row does inside the dialog: at WM_INITDIALOG, and at the first WM_TIMER when
// it has one; the dialog then ends with kDialogResult.
using AtInit = Outcome (*)(os::Hwnd dialog, os::LParam initParam, const Arrange&, std::string& returned);
using AtTimer = Outcome (*)(os::Hwnd dialog, os::WParam timer, const Arrange&, std::string& returned);

struct DialogRun {
    AtInit atInit;
    AtTimer atTimer;
    const Arrange* arranged;
    std::string* returned;
    Outcome outcome{};
};
DialogRun* g_run = nullptr;  // the dialog procedure is a plain function

os::IntPtr RowProcedure(os::Hwnd dialog, os::Uint message, os::WParam wParam, os::LParam lParam) {
    if (!g_run) return os::kFalse;
    if (message == os::kWmInitDialog) {
        g_run->outcome = g_run->atInit(dialog, lParam, *g_run->arranged, *g_run->returned);
        if (!g_run->atTimer) os::EndDialog(dialog, kDialogResult);
        return os::kTrue;
    }
    if (message == os::kWmTimer && g_run->atTimer) {
        g_run->outcome = g_run->atTimer(dialog, wParam, *g_run->arranged, *g_run->returned);
        g_run->atTimer = nullptr;
        os::EndDialog(dialog, kDialogResult);
        return os::kTrue;
    }
    return os::kFalse;
}

// The in-dialog call's outcome; what the dialog ended with is added to `returned`.
Outcome InDialog(const Arrange& arranged, std::string& returned, AtInit atInit, AtTimer atTimer = nullptr) {
    // The template's progress bar is one of the common controls, as in the updater.
    const os::InitCommonControlsExInfo controls{sizeof(os::InitCommonControlsExInfo), os::kIccProgressClass};
    os::InitCommonControlsEx(&controls);
    DialogRun run{atInit, atTimer, &arranged, &returned};
    g_run = &run;
    const os::IntPtr ended = os::DialogBoxParamW(Module(), os::MakeIntResource(IDD_CONTRACT_DIALOG), nullptr,
                                                 &RowProcedure, kInitParam);
    g_run = nullptr;
    returned += "; ended " + std::to_string(ended);
    return run.outcome;
}

os::LResult ToBar(os::Hwnd dialog, os::Uint message, os::WParam wParam, os::LParam lParam) {
    return os::SendMessageW(os::GetDlgItem(dialog, IDC_CONTRACT_PROGRESS), message, wParam, lParam);
}
std::string Hex(long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

os::Icon ProgramIcon() { return os::LoadIconW(Module(), os::MakeIntResource(IDR_CONTRACT_ICON)); }
os::LResult SetIcon(os::Hwnd dialog, os::WParam which, os::Icon icon) {
    return os::SendMessageW(dialog, os::kWmSetIcon, which, reinterpret_cast<os::LParam>(icon));
}

struct Row {
    const char* name;
    bool answersMessageBox = false;
    Outcome (*call)(Arrange&, std::string& returned);
    Outcome windows;
    const char* returned = "";
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    // GetModuleHandleW and LoadIconW, as the updater finds its module and loads its icon.
    {.name = "module_of_the_program",
     .call = [](Arrange&, std::string&) { return Present(Module()); },
     .windows = kSucceeds},
    {.name = "module_not_loaded",
     .call = [](Arrange&, std::string&) { return Present(os::GetModuleHandleW(u"tv-not-loaded.dll")); },
     .windows = {0, 126, true}},  // ERROR_MOD_NOT_FOUND
    {.name = "icon_of_the_program",
     .call = [](Arrange&, std::string&) { return Present(ProgramIcon()); },
     .windows = kSucceeds},
    {.name = "icon_the_program_lacks",
     // LoadIconW documents no error of its own (Wine gives 1813): only the null counts.
     .call = [](Arrange&, std::string&) { return Value(os::LoadIconW(Module(), os::MakeIntResource(999)) ? 1 : 0); },
     .windows = Value(0)},
    {.name = "predefined_icon",
     .call = [](Arrange&, std::string&) {
         return Present(os::LoadIconW(nullptr, os::MakeIntResource(kPredefinedApplicationIcon)));
     },
     .windows = kSucceeds},

    // DialogBoxParamW, GetDlgItem, SetWindowTextW, SetTimer, KillTimer, EndDialog, as the
    // updater's dialog runs: the status line set at start, a one-second timer driving it.
    {.name = "dialog_gets_its_parameter_and_timer_and_ends_with_its_result",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(
             a, r,
             [](os::Hwnd d, os::LParam initParam, const Arrange&, std::string& r) {
                 r = initParam == kInitParam ? "its parameter" : "another parameter";
                 os::SetWindowTextW(os::GetDlgItem(d, IDC_CONTRACT_STATUS), u"Stopping service...");
                 return Value(static_cast<long long>(os::SetTimer(d, kTimerId, 10)));
             },
             [](os::Hwnd d, os::WParam timer, const Arrange& a, std::string& r) {
                 r += ", timer " + std::to_string(timer) + ", status " + a.TextOf(os::GetDlgItem(d, IDC_CONTRACT_STATUS));
                 return Answer(os::KillTimer(d, timer) != 0);
             });
     },
     .windows = kSucceeds, .returned = "its parameter, timer 5, status Stopping service...; ended 7"},
    {.name = "dialog_the_program_lacks",
     .call = [](Arrange&, std::string&) {
         const os::IntPtr ended = os::DialogBoxParamW(Module(), os::MakeIntResource(999), nullptr, &RowProcedure, 0);
         return Outcome{ended, ended == -1 ? os::GetLastError() : 0, ended == -1};
     },
     .windows = {-1, 1814, true}},  // ERROR_RESOURCE_NAME_NOT_FOUND
    {.name = "dialog_shows_its_templates_caption_and_controls",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange& a, std::string& r) {
             const os::Hwnd status = os::GetDlgItem(d, IDC_CONTRACT_STATUS);
             r = a.TextOf(d) + " / " + a.TextOf(status) + " / " + a.TextOf(os::GetDlgItem(d, os::kIdCancel));
             return Present(status);
         });
     },
     .windows = kSucceeds, .returned = "Contract dialog / Updating files... / Cancel; ended 7"},
    {.name = "dialog_item_not_in_the_template",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string&) {
             // GetDlgItem documents no error of its own for a missing control: only the null counts.
             return Value(os::GetDlgItem(d, kMissingControl) ? 1 : 0);
         });
     },
     .windows = Value(0), .returned = "; ended 7"},
    {.name = "status_line_set",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange& a, std::string& r) {
             const os::Hwnd status = os::GetDlgItem(d, IDC_CONTRACT_STATUS);
             const Outcome outcome = Answer(os::SetWindowTextW(status, u"[4] Updating files...") != 0);
             r = a.TextOf(status);
             return outcome;
         });
     },
     .windows = kSucceeds, .returned = "[4] Updating files...; ended 7"},

    // SendMessageW with WM_SETICON, as the dialog sets its icon big and then small.
    {.name = "icons_set_big_then_small_replace_none",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string& r) {
             const os::LResult big = SetIcon(d, os::kIconBig, ProgramIcon());
             const os::LResult small = SetIcon(d, os::kIconSmall, ProgramIcon());
             r = std::string("big ") + (big ? "replaced one" : "replaced none") + ", small " +
                 (small ? "replaced one" : "replaced none");
             return kSucceeds;
         });
     },
     .windows = kSucceeds, .returned = "big replaced none, small replaced none; ended 7"},
    {.name = "icon_set_again_gives_back_the_one_before",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string& r) {
             const os::Icon first = ProgramIcon();
             SetIcon(d, os::kIconBig, first);
             const os::LResult before = SetIcon(d, os::kIconBig, os::LoadIconW(nullptr, os::MakeIntResource(kPredefinedApplicationIcon)));
             r = before == reinterpret_cast<os::LResult>(first) ? "the first icon" : before ? "another icon" : "none";
             return kSucceeds;
         });
     },
     .windows = kSucceeds, .returned = "the first icon; ended 7"},

    {.name = "timer_set_and_killed",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string& r) {
             const os::UintPtr set = os::SetTimer(d, kTimerId, 1000);
             r = os::KillTimer(d, kTimerId) ? "killed" : "not killed";
             return Value(static_cast<long long>(set));
         });
     },
     .windows = Value(kTimerId), .returned = "killed; ended 7"},
    {.name = "timer_killed_that_was_never_set",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string&) {
             return Answer(os::KillTimer(d, 9) != 0);
         });
     },
     .windows = {0, os::kErrorInvalidParameter, true}, .returned = "; ended 7"},
    {.name = "end_dialog_of_no_window",
     .call = [](Arrange&, std::string&) { return Answer(os::EndDialog(nullptr, 0) != 0); },
     .windows = {0, 1400, true}},  // ERROR_INVALID_WINDOW_HANDLE

    // PeekMessageW with PM_NOREMOVE and IsHungAppWindow, as the mirror keeps the dialog
    // from being taken for hung: a look takes nothing out of the queue, and a thread that
    // has neither waited for input nor looked for more than 5 seconds is hung.
    {.name = "peek_finds_no_tick_before_one_is_due",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string&) {
             os::Msg msg{};
             return Value(os::PeekMessageW(&msg, d, os::kWmTimer, os::kWmTimer, os::kPmNoRemove));
         });
     },
     .windows = Value(0), .returned = "; ended 7"},
    {.name = "peek_leaves_a_due_tick_in_the_queue",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(
             a, r,
             [](os::Hwnd d, os::LParam, const Arrange&, std::string& r) {
                 os::SetTimer(d, kTimerId, 10);
                 os::Sleep(100);
                 os::Msg first{}, second{};
                 const os::Bool found = os::PeekMessageW(&first, nullptr, 0, 0, os::kPmNoRemove);
                 os::PeekMessageW(&second, d, os::kWmTimer, os::kWmTimer, os::kPmNoRemove);
                 r = "peeked " + std::to_string(first.message == os::kWmTimer ? first.wParam : 0) + " then " +
                     std::to_string(second.message == os::kWmTimer ? second.wParam : 0);
                 return Value(found);
             },
             [](os::Hwnd d, os::WParam timer, const Arrange&, std::string& r) {
                 r += ", delivered " + std::to_string(timer);
                 return Answer(os::KillTimer(d, timer) != 0);
             });
     },
     .windows = kSucceeds, .returned = "peeked 5 then 5, delivered 5; ended 7"},
    {.name = "dialog_not_hung_while_its_thread_attends_to_it",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string&) {
             return Value(os::IsHungAppWindow(d));
         });
     },
     .windows = Value(0), .returned = "; ended 7"},
    {.name = "dialog_hung_after_five_seconds_without_a_look_and_not_after_a_peek",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(
             a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string&) {
                 return Value(static_cast<long long>(os::SetTimer(d, kTimerId, 10)));
             },
             [](os::Hwnd d, os::WParam timer, const Arrange&, std::string& r) {
                 os::KillTimer(d, timer);
                 os::Sleep(5500);  // the tick was the last message taken
                 const os::Bool hung = os::IsHungAppWindow(d);
                 os::Msg msg{};
                 os::PeekMessageW(&msg, nullptr, 0, 0, os::kPmNoRemove);
                 r = std::string(hung ? "hung" : "not hung") + ", after a peek " +
                     (os::IsHungAppWindow(d) ? "hung" : "not hung");
                 return kSucceeds;
             });
     },
     .windows = kSucceeds, .returned = "hung, after a peek not hung; ended 7"},
    {.name = "no_window_is_not_hung",
     .call = [](Arrange&, std::string&) { return Value(os::IsHungAppWindow(nullptr)); },
     .windows = Value(0)},
    // FindWindowW and SetForegroundWindow, as a second updater shows the user the one
    // that runs: a dialog is of the class "#32770" and found by its caption, hidden or not.
    {.name = "find_window_finds_a_dialog_by_its_class_and_caption",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string& r) {
             const os::Hwnd found = os::FindWindowW(u"#32770", u"Contract dialog");
             r = found == d ? "the dialog" : "another window or none";
             return Present(found);
         });
     },
     .windows = kSucceeds, .returned = "the dialog; ended 7"},
    {.name = "find_window_of_a_caption_no_window_has",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd, os::LParam, const Arrange&, std::string&) {
             return Value(os::FindWindowW(u"#32770", u"Contract dialog 4242") ? 1 : 0);
         });
     },
     .windows = Value(0), .returned = "; ended 7"},
    {.name = "set_foreground_window_brings_the_dialog_forward",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string&) {
             return Answer(os::SetForegroundWindow(d) != 0);
         });
     },
     .windows = kSucceeds, .returned = "; ended 7"},
    {.name = "set_foreground_window_of_no_window",
     .call = [](Arrange&, std::string&) { return Value(os::SetForegroundWindow(nullptr)); },
     .windows = Value(0)},

    // The progress bar (msctls_progress32) as the updater sets it while it copies, and reads
    // back as a probe from outside does: its range, its position kept within it, and
    // UpdateWindow painting it at once.
    {.name = "progress_bar_starts_empty_out_of_100",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string& r) {
             os::PbRange range{-1, -1};
             const os::LResult high = ToBar(d, os::kPbmGetRange, os::kFalse, reinterpret_cast<os::LParam>(&range));
             r = "range " + std::to_string(range.low) + "-" + std::to_string(range.high) + ", high " +
                 std::to_string(high) + ", low " + std::to_string(ToBar(d, os::kPbmGetRange, os::kTrue, 0));
             return Value(ToBar(d, os::kPbmGetPos, 0, 0));
         });
     },
     .windows = Value(0), .returned = "range 0-100, high 100, low 0; ended 7"},
    {.name = "progress_range32_gives_back_the_low_words_of_the_range_before",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string& r) {
             const os::LResult first = ToBar(d, os::kPbmSetRange32, 0, 24007);
             const os::LResult second = ToBar(d, os::kPbmSetRange32, 0, 70000);
             const os::LResult third = ToBar(d, os::kPbmSetRange32, 0, 12);
             os::PbRange range{};
             ToBar(d, os::kPbmGetRange, os::kTrue, reinterpret_cast<os::LParam>(&range));
             r = Hex(first) + " " + Hex(second) + " " + Hex(third) + ", now " + std::to_string(range.low) + "-" +
                 std::to_string(range.high);
             return kSucceeds;
         });
     },
     .windows = kSucceeds, .returned = "0x640000 0x5DC70000 0x11700000, now 0-12; ended 7"},
    {.name = "progress_position_gives_back_the_one_before_and_stays_in_the_range",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string& r) {
             ToBar(d, os::kPbmSetRange32, 0, 12);
             r = std::to_string(ToBar(d, os::kPbmSetPos, 7, 0));
             r += " " + std::to_string(ToBar(d, os::kPbmSetPos, 20, 0));
             r += " " + std::to_string(ToBar(d, os::kPbmGetPos, 0, 0));
             r += " " + std::to_string(ToBar(d, os::kPbmSetPos, static_cast<os::WParam>(-3), 0));
             r += " " + std::to_string(ToBar(d, os::kPbmGetPos, 0, 0));
             return kSucceeds;
         });
     },
     .windows = kSucceeds, .returned = "0 7 12 12 0; ended 7"},
    {.name = "progress_bar_painted_at_once",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string&) {
             ToBar(d, os::kPbmSetPos, 50, 0);
             return Answer(os::UpdateWindow(os::GetDlgItem(d, IDC_CONTRACT_PROGRESS)) != 0);
         });
     },
     .windows = kSucceeds, .returned = "; ended 7"},
    {.name = "update_window_of_no_window",
     .call = [](Arrange&, std::string&) { return Answer(os::UpdateWindow(nullptr) != 0); },
     .windows = {0, 1400, true}},  // ERROR_INVALID_WINDOW_HANDLE

    // RegisterWindowMessageW and ChangeWindowMessageFilterEx, as the dialog hears the
    // shell announce its taskbar button: one number a name, from 0xC000 up.
    {.name = "registered_message_is_one_number_a_name",
     .call = [](Arrange&, std::string& r) {
         const os::Uint first = os::RegisterWindowMessageW(u"TaskbarButtonCreated");
         const os::Uint again = os::RegisterWindowMessageW(u"TaskbarButtonCreated");
         const os::Uint other = os::RegisterWindowMessageW(u"TarnVosk.Contract.Other");
         r = std::string(first >= 0xC000 && first <= 0xFFFF ? "in range" : "out of range") +
             (again == first ? ", same again" : ", another again") + (other != first ? ", another name another" : ", shared");
         return Value(first != 0);
     },
     .windows = Value(1), .returned = "in range, same again, another name another"},
    {.name = "message_filter_of_the_dialog_lets_a_registered_message_through",
     .call = [](Arrange& a, std::string& r) {
         return InDialog(a, r, [](os::Hwnd d, os::LParam, const Arrange&, std::string&) {
             const os::Uint message = os::RegisterWindowMessageW(u"TaskbarButtonCreated");
             return Answer(os::ChangeWindowMessageFilterEx(d, message, os::kMsgfltAllow, nullptr) != 0);
         });
     },
     .windows = kSucceeds, .returned = "; ended 7"},

    // MessageBoxW, as the updater reports: OK only, the exclamation icon, its program's name.
    {.name = "message_box_answered_with_ok", .answersMessageBox = true,
     .call = [](Arrange& a, std::string& r) {
         const int answer = os::MessageBoxW(nullptr, u"Updated 11 of 12 files.", u"updater", os::kMbOk | os::kMbIconExclamation);
         r = a.AnsweredMessageBox();
         return Value(answer);
     },
     .windows = Value(os::kIdOk), .returned = "updater: Updated 11 of 12 files. [OK]"},
};

class ContractWindowing : public ::testing::TestWithParam<Row> {};

TEST_P(ContractWindowing, AnswersAsWindowsDoes) {
    const Row& row = GetParam();
    auto arranged = MakeWindowingArrange();
    if (row.answersMessageBox) arranged->AnswerNextMessageBox();
    std::string returned;
    ExpectOutcome(row.call(*arranged, returned), row.windows, {});
    EXPECT_EQ(returned, row.returned);
}

INSTANTIATE_TEST_SUITE_P(Rows, ContractWindowing, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
