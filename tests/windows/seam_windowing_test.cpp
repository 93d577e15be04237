#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os.h"
#include "seam_test_names.h"

namespace {

// The dialog procedure is a plain function, so what it sees is kept here.
struct DialogTrace {
    std::vector<os::Uint> messages;  // WM_INITDIALOG and WM_TIMER only
    os::LParam initParam = 0;
    os::UintPtr timerId = 0;
    std::wstring statusText;
    os::LResult bigIconBefore = -1;
};
DialogTrace g_trace;

constexpr os::UintPtr kTimerId = 5;
constexpr os::LParam kInitParam = 0x5EA7;
constexpr os::IntPtr kDialogResult = 7;

os::IntPtr TestDialogProc(os::Hwnd dialog, os::Uint message, os::WParam wParam, os::LParam lParam) {
    switch (message) {
        case os::kWmInitDialog: {
            g_trace.messages.push_back(message);
            g_trace.initParam = lParam;
            os::Icon icon = os::LoadIconW(nullptr, os::MakeIntResource(32512));  // the system's application icon
            g_trace.bigIconBefore = os::SendMessageW(dialog, os::kWmSetIcon, os::kIconBig,
                                                     reinterpret_cast<os::LParam>(icon));
            os::SetWindowTextW(os::GetDlgItem(dialog, seam_test::kStatusId), u"Stopping service...");
            os::SetTimer(dialog, kTimerId, 10);
            return 1;
        }
        case os::kWmTimer: {
            g_trace.messages.push_back(message);
            g_trace.timerId = wParam;
            os::KillTimer(dialog, wParam);
            wchar_t text[64] = {};
            ::GetWindowTextW(reinterpret_cast<HWND>(os::GetDlgItem(dialog, seam_test::kStatusId)), text, 64);
            g_trace.statusText = text;
            os::EndDialog(dialog, kDialogResult);
            return 1;
        }
        default:
            return 0;
    }
}

TEST(SeamWindowing, DialogProcedureGetsItsParameterTimerAndResult) {
    g_trace = {};
    const os::IntPtr result =
        os::DialogBoxParamW(os::GetModuleHandleW(nullptr), os::MakeIntResource(seam_test::kDialogId), nullptr,
                            &TestDialogProc, kInitParam);
    EXPECT_EQ(result, kDialogResult);
    EXPECT_EQ(g_trace.messages, (std::vector<os::Uint>{os::kWmInitDialog, os::kWmTimer}));
    EXPECT_EQ(g_trace.initParam, kInitParam);
    EXPECT_EQ(g_trace.timerId, kTimerId);
    EXPECT_EQ(g_trace.statusText, L"Stopping service...");
    EXPECT_EQ(g_trace.bigIconBefore, 0) << "no icon was set before";
}

TEST(SeamWindowing, AMissingTemplateFails) {
    EXPECT_EQ(os::DialogBoxParamW(os::GetModuleHandleW(nullptr), os::MakeIntResource(999), nullptr,
                                  &TestDialogProc, 0),
              -1);
}

// A program started on the desktop sees a visible window station; the updater
// decides on unattended operation from this flag.
TEST(SeamWindowStation, DesktopProcessSeesAVisibleStation) {
    os::UserObjectFlags flags{};
    os::Dword needed = 0;
    ASSERT_TRUE(os::GetUserObjectInformationW(os::GetProcessWindowStation(), os::kUoiFlags, &flags, sizeof flags,
                                              &needed));
    EXPECT_EQ(needed, sizeof flags);
    EXPECT_EQ(flags.flags & os::kWsfVisible, os::kWsfVisible);
}

}  // namespace
