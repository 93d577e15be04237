// One update at a time, with the real updater.exe under Wine: a second updater started
// beside the first changes nothing, exits with 1618 and shows the user the first one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/wait.h"
#include "updater/dialog_probe.h"
#include "updater/update_log.h"
#include "updater/update_scene.h"

namespace {

using Texts = std::vector<std::wstring>;
using e2e::UpdateScene;

constexpr std::chrono::milliseconds kUpdateBound{120000};
constexpr DWORD kInstallAlreadyRunning = 1618;
const std::wstring kAlreadyRunning =
    L"Another update is already running--please wait for it to finish before running this one.";

// A window of the test's own, in front, so that bringing another one forward shows.
class FrontWindow {
public:
    FrontWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SingleUpdateFront";
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"in front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
        if (window_) ::SetForegroundWindow(window_);
        Pump();
    }
    FrontWindow(const FrontWindow&) = delete;
    FrontWindow& operator=(const FrontWindow&) = delete;
    ~FrontWindow() {
        if (window_) ::DestroyWindow(window_);
    }
    HWND get() const { return window_; }
    // Lets the window take part in activation changes while the test waits.
    static void Pump() {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }

private:
    HWND window_ = nullptr;
};

// Two updaters from one package, the second started 200 ms after the first, over a
// desktop installation whose application runs: one of them updates, the other leaves
// everything to it.
TEST(UpdaterEndToEnd, OfTwoUpdatersStartedTogetherOneUpdatesAndTheOtherExitsWith1618) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    auto standin = e2e::StartStandin(scene.Installation());
    ASSERT_TRUE(standin.process) << "error " << standin.error;

    auto first = scene.StartUpdater();
    ASSERT_TRUE(first.process) << "error " << first.error;
    e2e::DialogProbe firstProbe(first.process.id());
    ::Sleep(200);
    auto second = scene.StartUpdater();
    ASSERT_TRUE(second.process) << "error " << second.error;
    e2e::DialogProbe secondProbe(second.process.id());  // answers a message box with OK

    const auto firstCode = first.process.WaitForExit(kUpdateBound);
    const auto secondCode = second.process.WaitForExit(kUpdateBound);
    ASSERT_TRUE(firstCode && secondCode) << "both should end by themselves";
    std::vector<DWORD> codes = {*firstCode, *secondCode};
    std::sort(codes.begin(), codes.end());
    ASSERT_EQ(codes, (std::vector<DWORD>{0, kInstallAlreadyRunning})) << "first " << *firstCode << ", second "
                                                                        << *secondCode;

    const bool firstUpdated = *firstCode == 0;
    const e2e::DialogProbe& updating = firstUpdated ? firstProbe : secondProbe;
    const e2e::DialogProbe& leaving = firstUpdated ? secondProbe : firstProbe;
    EXPECT_EQ(updating.StatusTexts(), (Texts{L"[1] Updating files...", L"Re-starting application..."}))
        << e2e::Timeline(updating);
    EXPECT_FALSE(leaving.DialogSeen()) << "the run that found the other shows no dialog of its own";
    EXPECT_EQ(leaving.StatusTexts(), Texts{});
    // Its dialog may not have been there yet to bring forward; then it says so instead.
    const Texts told = leaving.MessageTexts();
    EXPECT_TRUE(told.empty() || told == Texts{kAlreadyRunning}) << e2e::Timeline(leaving);
    std::printf("[ guard    ] the run that left it %s\n",
                told.empty() ? "brought the other's dialog forward" : "showed its message");

    EXPECT_EQ(standin.process.WaitForExit(e2e::kExitBound), 0u) << "the old build closed";
    ASSERT_TRUE(scene.WaitForRuns(2));
    const auto runs = scene.Runs();
    ASSERT_EQ(runs.size(), 2u) << "started again once";
    EXPECT_EQ(runs[0].messages.size(), 1u) << "one close request, from the run that updated";
    EXPECT_EQ(runs[1].build, "next");
    EXPECT_EQ(e2e::ReadWholeFile(scene.Installation() + L"TarnVosk.exe"),
              e2e::ReadWholeFile(e2e::BinFolder() + L"TarnVosk-next.exe"));
    ::Sleep(1000);  // a second restart, had there been one, would have shown by now
    EXPECT_EQ(e2e::ProcessIdsNamed(L"TarnVosk.exe").size(), 1u) << "exactly one application runs";
}

// While the first update waits for the service to stop, a second one brings its dialog
// to the front and shows nothing of its own.
TEST(UpdaterEndToEnd, SecondUpdaterBringsTheRunningUpdatesDialogForward) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    standin::Config slowToClose;
    slowToClose.closeDelayMs = 8000;  // "Stopping service..." for about eight seconds
    ASSERT_EQ(e2e::WriteStandinConfig(scene.Installation(), slowToClose), 0u);
    ASSERT_EQ(scene.RunService(), "");

    auto first = scene.StartUpdater();
    ASSERT_TRUE(first.process) << "error " << first.error;
    e2e::DialogProbe firstProbe(first.process.id());
    ASSERT_TRUE(firstProbe.WaitForStatus(L"Stopping service...", e2e::kStartBound)) << e2e::Timeline(firstProbe);
    const HWND dialog = firstProbe.Dialog();
    ASSERT_NE(dialog, nullptr);
    FrontWindow front;
    ASSERT_NE(front.get(), nullptr);
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
            FrontWindow::Pump();
            return ::GetForegroundWindow() == front.get();
        },
        e2e::kStartBound))
        << "the test's window in front first";

    auto second = scene.StartUpdater();
    ASSERT_TRUE(second.process) << "error " << second.error;
    e2e::DialogProbe secondProbe(second.process.id());
    const auto secondCode = second.process.WaitForExit(e2e::kExitBound);
    ASSERT_TRUE(secondCode.has_value());
    EXPECT_EQ(*secondCode, kInstallAlreadyRunning);
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
            FrontWindow::Pump();
            return ::GetForegroundWindow() == dialog;
        },
        e2e::kStartBound))
        << "the running update's dialog in front";
    EXPECT_EQ(secondProbe.MessageTexts(), Texts{}) << e2e::Timeline(secondProbe);
    EXPECT_FALSE(secondProbe.DialogSeen());

    const auto firstCode = first.process.WaitForExit(kUpdateBound);
    ASSERT_TRUE(firstCode.has_value());
    EXPECT_EQ(*firstCode, 0u) << "the first update went on undisturbed";
    EXPECT_EQ(firstProbe.StatusTexts(),
              (Texts{L"Stopping service...", L"[4] Updating files...", L"Re-starting application..."}))
        << e2e::Timeline(firstProbe);
    EXPECT_EQ(firstProbe.MessageTexts(), Texts{});
}

// Today's guard name held by another process with a descriptor that grants SYSTEM alone
// (its owner too, so that no implicit owner's right lets anyone in), as a deployment
// tool's SYSTEM run of an older build holds it. Under Wine there are no private
// namespaces, so the updater's privileged guard is that global name: CreateMutexW is
// refused, so is the open for a wait, and a privileged run never goes on beside a guard
// it cannot see into. Before, it went on unguarded.
TEST(UpdaterEndToEnd, GuardNameHeldWithASystemOnlyDescriptorStopsTheUpdaterWith1618AndNothingChanged) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    auto standin = e2e::StartStandin(scene.Installation());
    ASSERT_TRUE(standin.process) << "error " << standin.error;
    const auto installedBefore = e2e::ReadWholeFile(scene.Installation() + L"TarnVosk.exe");
    ASSERT_TRUE(installedBefore.has_value());

    const std::wstring ready = L"single_update_holder_ready_" + std::to_wstring(::GetCurrentProcessId());
    common::OwnedHandle readyEvent(::CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
    ASSERT_TRUE(readyEvent);
    auto holder = e2e::StartProcess(e2e::Quoted(e2e::BinFolder() + L"mutex_holder.exe") +
                                    L" Global\\TarnVoskUpdater " + ready + L" owned O:SYD:P(A;;GA;;;SY)");
    ASSERT_TRUE(holder.process) << "error " << holder.error;
    ASSERT_EQ(::WaitForSingleObject(readyEvent.get(), 30000), WAIT_OBJECT_0) << "the holder made the mutex";
    // What the holder's descriptor lets this (administrator's) process do with the name.
    common::OwnedHandle created(::CreateMutexW(nullptr, FALSE, L"Global\\TarnVoskUpdater"));
    EXPECT_FALSE(created) << "refused all access";
    common::OwnedHandle forAWait(::OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\TarnVoskUpdater"));
    EXPECT_FALSE(forAWait) << "refused a wait";
    const auto logsBefore = e2e::UpdateLogNames();

    auto updater = scene.StartUpdater();
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());  // answers the message with OK
    const auto code = updater.process.WaitForExit(kUpdateBound);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, kInstallAlreadyRunning);
    EXPECT_FALSE(probe.DialogSeen()) << "no dialog of its own";
    EXPECT_EQ(probe.StatusTexts(), Texts{});

    EXPECT_EQ(e2e::ReadWholeFile(scene.Installation() + L"TarnVosk.exe"), installedBefore) << "nothing copied";
    EXPECT_FALSE(standin.process.WaitForExit(std::chrono::milliseconds(0)).has_value()) << "the application runs on";
    const auto runs = scene.Runs();
    ASSERT_EQ(runs.size(), 1u) << "not started again";
    EXPECT_TRUE(runs[0].messages.empty()) << "no close request";
    std::vector<std::wstring> newLogs;
    for (const auto& name : e2e::UpdateLogNames())
        if (!logsBefore.count(name)) newLogs.push_back(name);
    ASSERT_EQ(newLogs.size(), 1u);
    const auto log = e2e::ReadUpdateLog(newLogs[0]);
    ASSERT_GE(log.size(), 3u);
    EXPECT_NE(log[1].find("not run: another update is running, nothing was changed"), std::string::npos) << log[1];

    holder.process.Terminate(1);
    standin.process.Terminate(1);
}

}  // namespace
