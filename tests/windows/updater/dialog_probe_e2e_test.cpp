// The tools the updater's end-to-end tests look through, tried against a
// stand-in dialog (dialog_mock.exe) whose steps the test dictates: what they
// report has to be true before anything is concluded from it about the updater.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/wait.h"
#include "updater/dialog_probe.h"
#include "updater/window_station.h"
#include "updater/x_display.h"

namespace {

using Texts = std::vector<std::wstring>;

std::wstring MockCommand(const Texts& steps) {
    std::wstring line = e2e::Quoted(e2e::BinFolder() + L"dialog_mock.exe");
    for (const auto& step : steps) line += L" " + e2e::Quoted(step);
    return line;
}

TEST(DialogProbe, ReadsEveryStatusAndAnswersEveryMessageBox) {
    auto mock = e2e::StartProcess(MockCommand({L"s=Stopping service...", L"w=500", L"s=[4] Updating files...",
                                               L"b=800", L"m=Update of C:\\App\\a.dll failed (32)--make sure it is not in use",
                                               L"m=Updated 11 of 12 files.", L"s=Re-starting application...", L"w=500",
                                               L"e"}));
    ASSERT_TRUE(mock.process) << "error " << mock.error;
    e2e::DialogProbe probe(mock.process.id());

    ASSERT_TRUE(probe.WaitForStatus(L"Stopping service...", e2e::kStartBound));
    if (e2e::UnderWine()) {
        EXPECT_EQ(e2e::XWindowNamed(e2e::kUpdaterCaption), true) << "shown on the X display";
    }
    // Ends only if both boxes were answered.
    EXPECT_EQ(mock.process.WaitForExit(e2e::kExitBound), 0u);

    EXPECT_EQ(probe.StatusTexts(), (Texts{L"Stopping service...", L"[4] Updating files...", L"Re-starting application..."}));
    EXPECT_EQ(probe.MessageTexts(), (Texts{L"Update of C:\\App\\a.dll failed (32)--make sure it is not in use",
                                           L"Updated 11 of 12 files."}));
    EXPECT_TRUE(e2e::WaitUntil([&] { return probe.Dialog() == nullptr; }, e2e::kExitBound)) << "gone with its process";
}

TEST(DialogProbe, ClosesTheDialogAsItsCancelButtonWould) {
    auto mock = e2e::StartProcess(MockCommand({L"s=Waiting", L"w=600000"}));
    ASSERT_TRUE(mock.process) << "error " << mock.error;
    e2e::DialogProbe probe(mock.process.id());
    ASSERT_TRUE(probe.WaitForStatus(L"Waiting", e2e::kStartBound));

    EXPECT_TRUE(probe.CloseDialog());
    EXPECT_EQ(mock.process.WaitForExit(e2e::kExitBound), 0u);
}

TEST(HiddenWindowStation, ReportsItselfInvisibleAndKeepsItsWindowsOffTheScreen) {
    DWORD error = 0;
    auto station = e2e::HiddenStation::Create(L"tv-probe-" + std::to_wstring(::GetCurrentProcessId()), error);
    ASSERT_TRUE(station) << "error " << error;
    EXPECT_EQ(e2e::StationFlags(::GetProcessWindowStation()).value_or(0) & WSF_VISIBLE, static_cast<DWORD>(WSF_VISIBLE))
        << "the test itself runs on the visible station";
    EXPECT_EQ(e2e::StationFlags(station->Station()).value_or(WSF_VISIBLE) & WSF_VISIBLE, 0u);

    const std::wstring folder = e2e::MakeScratchFolder(L"hidden-station");
    auto mock = station->Start(MockCommand({L"o=" + folder + L"flags.txt", L"f", L"w=500", L"m=Anyone there?", L"e"}),
                               folder);
    ASSERT_TRUE(mock.process) << "error " << mock.error;
    e2e::DialogProbe onDefault(mock.process.id());
    e2e::DialogProbe onHidden(mock.process.id(), station->Desktop());

    ASSERT_TRUE(onHidden.WaitForStatus(L"WSF_VISIBLE=0", e2e::kStartBound)) << "what the program found about its station";
    if (e2e::UnderWine()) {
        EXPECT_EQ(e2e::XWindowNamed(e2e::kUpdaterCaption), false) << "nothing on the X display";
    }
    EXPECT_EQ(mock.process.WaitForExit(e2e::kExitBound), 0u) << "the box on the hidden desktop was answered";

    EXPECT_EQ(e2e::ReadWholeFile(folder + L"flags.txt"), "WSF_VISIBLE=0");
    EXPECT_EQ(onHidden.MessageTexts(), Texts{L"Anyone there?"});
    EXPECT_FALSE(onDefault.DialogSeen());
    EXPECT_TRUE(onDefault.MessageTexts().empty());
    e2e::RemoveFolder(folder);
}

}  // namespace
