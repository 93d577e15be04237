#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/wait.h"
#include "support/windows_ui.h"

namespace {

// Another process's message box, found, read and answered as a person would:
// what the updater's end-to-end tests do with its messages.
TEST(SeamMessageBox, IsShownWithItsTextAndCaptionAndAnsweredWithOk) {
    e2e::StartResult probe = e2e::StartProcess(e2e::Quoted(e2e::BinFolder() + L"seam_message_box_probe.exe"));
    ASSERT_TRUE(probe.process) << probe.error;

    HWND box = e2e::WaitForWindow(probe.process.id(), L"updater", e2e::kStartBound);
    ASSERT_TRUE(box) << "no message box appeared";
    EXPECT_EQ(e2e::ClassName(box), L"#32770");
    EXPECT_EQ(e2e::MessageBoxText(box), L"Updated 11 of 12 files.");
    EXPECT_FALSE(::GetDlgItem(box, IDCANCEL)) << "OK is its only button";
    ASSERT_TRUE(e2e::PressButton(box, IDOK));
    EXPECT_EQ(probe.process.WaitForExit(e2e::kExitBound), static_cast<DWORD>(IDOK));
}

}  // namespace
