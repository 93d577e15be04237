// The real updater.exe against the real service host and the stand-in main
// application under Wine: what a person at the dialog sees, what the service
// does, what lands in the installation and how the application comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/files.h"
#include "support/registry.h"
#include "support/services.h"
#include "support/wait.h"
#include "updater/dialog_probe.h"
#include "updater/update_log.h"
#include "updater/update_scene.h"
#include "updater/window_station.h"
#include "updater/x_display.h"

namespace {

using Texts = std::vector<std::wstring>;
using e2e::UpdateScene;

// A whole update, including 40 one-second attempts on a locked file, on a slow Wine.
constexpr std::chrono::milliseconds kUpdateBound{240000};

constexpr const wchar_t* kControlKey = L"SYSTEM\\CurrentControlSet\\Control";
constexpr const wchar_t* kLockedFile = L"data.bin";

// What differs between the installation and the package after a complete
// copy, except `locked`, which must still hold what was installed.
std::vector<std::string> DifferencesFromPackage(const UpdateScene& scene, const std::wstring& locked = {}) {
    std::vector<std::string> differences;
    const std::wstring& install = scene.Installation();
    for (const auto& file : e2e::PackageFilesCopied()) {
        std::optional<std::string> expected = file == L"TarnVosk.exe"
                                                  ? e2e::ReadWholeFile(e2e::BinFolder() + L"TarnVosk-next.exe")
                                                  : e2e::PackageContent(file);
        if (file == locked) expected = "installed data.bin\n";
        if (e2e::ReadWholeFile(install + file) != expected)
            differences.push_back("not as expected: " + common::Narrow(file));
    }
    for (const auto& file : e2e::PackageFilesSkipped())
        if (e2e::Exists(install + file)) differences.push_back("copied: " + common::Narrow(file));
    for (const auto& folder : e2e::PackageFoldersCreated())
        if (!e2e::Exists(install + folder)) differences.push_back("no folder: " + common::Narrow(folder));
    if (e2e::Exists(install + L".cache")) differences.push_back("dot-folder entered");
    if (e2e::ReadWholeFile(install + L"keep.txt") != "not in the package\n") differences.push_back("keep.txt touched");
    return differences;
}

// The folder the stand-in reports as current: Windows keeps no trailing backslash there.
std::string AsCurrentFolder(const std::wstring& folder) { return common::Narrow(folder.substr(0, folder.size() - 1)); }

// Opens a file of the installation without sharing, as a running program might.
common::OwnedFile Lock(const std::wstring& path) {
    return common::OwnedFile(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(UpdaterEndToEnd, InteractiveUpdateStopsTheServiceCopiesAndRestartsTheApplicationOnTheDesktop) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    ASSERT_EQ(scene.RunService(), "");
    ASSERT_EQ(e2e::WriteHklmDword(kControlKey, L"WaitToKillServiceTimeout", 5000), 0);

    auto updater = scene.StartUpdater();
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());
    const auto exitCode = updater.process.WaitForExit(kUpdateBound);
    ASSERT_TRUE(exitCode.has_value()) << "the updater should end by itself";
    EXPECT_EQ(*exitCode, 0u) << "complete, and the application started";

    EXPECT_EQ(probe.StatusTexts(), (Texts{L"Stopping service...", L"[4] Updating files...", L"Re-starting application..."}))
        << e2e::Timeline(probe);
    EXPECT_EQ(probe.MessageTexts(), Texts{});
    EXPECT_EQ(e2e::QueryServiceByName(e2e::kServiceName).value_or(SERVICE_STATUS{}).dwCurrentState,
              static_cast<DWORD>(SERVICE_STOPPED))
        << "an interactive update does not restart the service";
    EXPECT_EQ(DifferencesFromPackage(scene), std::vector<std::string>{});

    ASSERT_TRUE(scene.WaitForRuns(2)) << "the application should have been started again";
    const auto runs = scene.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].build, "current");
    EXPECT_EQ(runs[0].closedBy, "mailslot") << "closed by the service host on the stop";
    EXPECT_EQ(runs[1].build, "next");
    EXPECT_EQ(runs[1].cwd, AsCurrentFolder(scene.Installation()));
    EXPECT_EQ(runs[1].commandLine, e2e::ExpectedCommandLine(scene.Installation()));

    const auto waitToKill = e2e::ReadHklmValue(kControlKey, L"WaitToKillServiceTimeout");
    ASSERT_TRUE(waitToKill);
    EXPECT_EQ(waitToKill->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(e2e::ReadHklmDword(kControlKey, L"WaitToKillServiceTimeout"), 36000u);
}

TEST(UpdaterEndToEnd, InteractiveUpdateOfADesktopInstallationClosesTheApplicationThroughItsMailslot) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(/*appPathWithBackslash=*/false), 0u);
    auto standin = e2e::StartStandin(scene.Installation());
    ASSERT_TRUE(standin.process) << "error " << standin.error;

    const auto logsBefore = e2e::UpdateLogNames();
    auto updater = scene.StartUpdater();
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());
    const auto exitCode = updater.process.WaitForExit(kUpdateBound);
    ASSERT_TRUE(exitCode.has_value()) << "the updater should end by itself";
    EXPECT_EQ(*exitCode, 0u);

    EXPECT_EQ(probe.StatusTexts(), (Texts{L"[1] Updating files...", L"Re-starting application..."}))
        << e2e::Timeline(probe);
    // Elevated (every program under Wine is), with no shell window: the shell user's token
    // cannot be had, and the desktop's shell starts the application as the desktop's user;
    // where Wine's explorer does not answer for the shell's windows yet, the session's user
    // is the updater's own account, so its own token is used.
    std::vector<std::string> restartLines;
    for (const auto& name : e2e::UpdateLogNames()) {
        if (logsBefore.count(name)) continue;
        for (const auto& line : e2e::ReadUpdateLog(name))
            if (line.size() > 24 && line.compare(24, 9, "restart: ") == 0) restartLines.push_back(line.substr(24));
    }
    const std::vector<std::string> throughTheShell{
        "restart: as a desktop process through the desktop's shell, the start call succeeded"};
    const std::vector<std::string> withItsOwnToken{
        "restart: as a desktop process with the updater's own token, the start call succeeded; before it: through "
        "the desktop's shell (HRESULT 0x80040154)"};
    EXPECT_TRUE(restartLines == throughTheShell || restartLines == withItsOwnToken) << ::testing::PrintToString(restartLines);
    EXPECT_EQ(probe.MessageTexts(), Texts{});
    EXPECT_EQ(standin.process.WaitForExit(e2e::kExitBound), 0u) << "the old build should have closed by itself";
    EXPECT_EQ(DifferencesFromPackage(scene), std::vector<std::string>{});

    ASSERT_TRUE(scene.WaitForRuns(2));
    const auto runs = scene.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].closedBy, "mailslot");
    EXPECT_EQ(runs[0].messages, std::vector<std::string>{standin::kCloseMessageHex});
    EXPECT_EQ(runs[1].build, "next");
    EXPECT_EQ(runs[1].cwd, AsCurrentFolder(scene.Installation()));
    EXPECT_EQ(runs[1].commandLine, e2e::ExpectedCommandLine(scene.Installation()))
        << "one backslash before the name, although AppPath4 has none at its end";
}

TEST(UpdaterEndToEnd, FileLockedForTheWholeRetryTimeIsReportedAndTheDialogStaysOpen) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    const std::wstring locked = scene.Installation() + kLockedFile;
    auto lock = Lock(locked);
    ASSERT_TRUE(lock) << "error " << ::GetLastError();

    auto updater = scene.StartUpdater();
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());
    ASSERT_TRUE(probe.WaitForMessages(2, kUpdateBound)) << "both messages should have been shown";

    EXPECT_EQ(probe.MessageTexts(), (Texts{L"Update of " + locked + L" failed (32)--make sure it is not in use",
                                           L"Updated 11 of 12 files."}))
        << e2e::Timeline(probe);
    // No restart follows. One would be due a second after the last message had
    // been answered; three seconds without one are taken as none.
    ASSERT_TRUE(e2e::WaitUntil([&] { return !probe.MessageBoxOpen(); }, e2e::kExitBound));
    ::Sleep(3000);
    EXPECT_TRUE(updater.process.Running()) << "the dialog should stay open";
    EXPECT_NE(probe.Dialog(), nullptr);
    EXPECT_EQ(scene.Runs().size(), 0u) << "nothing started";
    EXPECT_EQ(probe.StatusTexts(), Texts{L"[3] Updating files..."}) << "nothing was running to be closed";
    lock.reset();
    EXPECT_EQ(DifferencesFromPackage(scene, kLockedFile), std::vector<std::string>{});

    EXPECT_TRUE(probe.CloseDialog());
    const auto exitCode = updater.process.WaitForExit(e2e::kExitBound);
    ASSERT_TRUE(exitCode.has_value()) << "Cancel ends it";
    EXPECT_EQ(*exitCode, 2u) << "the copy was incomplete, however the dialog was closed";
}

// Windows takes a window for hung once its thread has neither waited for input nor
// looked at its queue for 5 seconds, and Wine's server judges by the same rule. Asked
// once a second from outside, as the window manager keeps asking, the dialog must not
// be hung at any time while a locked file is retried (40 attempts a second apart).
TEST(UpdaterEndToEnd, DialogIsNeverHungWhileALockedFileIsRetried) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    auto lock = Lock(scene.Installation() + kLockedFile);
    ASSERT_TRUE(lock) << "error " << ::GetLastError();

    auto updater = scene.StartUpdater();
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());
    ASSERT_TRUE(probe.WaitForStatus(L"[3] Updating files...", kUpdateBound)) << e2e::Timeline(probe);
    const auto started = std::chrono::steady_clock::now();
    auto secondsIn = [&] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    };
    std::vector<long long> hungAt;
    int asked = 0;
    // Until the failure message: the retries are over then, and a message box waits for input.
    while (probe.Messages().empty() && std::chrono::steady_clock::now() - started < kUpdateBound) {
        const HWND dialog = probe.Dialog();
        if (dialog) {
            ++asked;
            if (::IsHungAppWindow(dialog)) hungAt.push_back(secondsIn());
        }
        ::Sleep(1000);
    }
    EXPECT_EQ(hungAt, std::vector<long long>{}) << "seconds after the copy began\n" << e2e::Timeline(probe);
    EXPECT_GE(asked, 39) << "asked through the 40 attempts";

    ASSERT_TRUE(probe.WaitForMessages(2, kUpdateBound)) << e2e::Timeline(probe);
    ASSERT_TRUE(e2e::WaitUntil([&] { return !probe.MessageBoxOpen(); }, e2e::kExitBound));
    lock.reset();
    EXPECT_TRUE(probe.CloseDialog());
    const auto exitCode = updater.process.WaitForExit(e2e::kExitBound);
    ASSERT_TRUE(exitCode.has_value()) << "Cancel ends it";
    EXPECT_EQ(*exitCode, 2u);
}

TEST(UpdaterEndToEnd, UnattendedUpdateAsksNothingAndStartsTheServiceAgain) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    ASSERT_EQ(scene.RunService(), "");
    // A file that stays locked would cost two message boxes if anyone could answer them.
    auto lock = Lock(scene.Installation() + kLockedFile);
    ASSERT_TRUE(lock) << "error " << ::GetLastError();
    DWORD error = 0;
    auto station = e2e::HiddenStation::Create(L"tv-unattended-" + std::to_wstring(::GetCurrentProcessId()), error);
    ASSERT_TRUE(station) << "error " << error;

    const auto logsBefore = e2e::UpdateLogNames();
    auto updater = station->Start(scene.UpdaterCommand(), scene.Package());
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe onItsDesktop(updater.process.id(), station->Desktop());
    e2e::DialogProbe onThisDesktop(updater.process.id());
    const auto exitCode = updater.process.WaitForExit(kUpdateBound);
    ASSERT_TRUE(exitCode.has_value()) << "the updater should end by itself";
    EXPECT_EQ(*exitCode, 2u) << "incomplete, although the service was started again";

    EXPECT_EQ(onItsDesktop.MessageTexts(), Texts{}) << "no window may wait for an answer\n" << e2e::Timeline(onItsDesktop);
    EXPECT_EQ(onItsDesktop.StatusTexts(), (Texts{L"Stopping service...", L"[4] Updating files..."}))
        << "an incomplete copy leaves the status as it was";

    // Its log, the one new file of the log folder, tells support which file failed and why.
    std::vector<std::wstring> newLogs;
    for (const auto& name : e2e::UpdateLogNames())
        if (!logsBefore.count(name)) newLogs.push_back(name);
    ASSERT_EQ(newLogs.size(), 1u) << "one log a run, in " << common::Narrow(e2e::UpdateLogFolder());
    EXPECT_TRUE(newLogs[0].ends_with(L"-" + std::to_wstring(updater.process.id()) + L".log"))
        << "named by its process id";
    std::vector<std::string> texts;
    for (const auto& line : e2e::ReadUpdateLog(newLogs[0])) texts.push_back(line.size() > 24 ? line.substr(24) : line);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().rfind("start: updater ", 0), 0u) << texts.front();
    EXPECT_NE(texts.front().find(", unattended, "), std::string::npos) << texts.front();
    const std::string failed =
        "copy failed: \"" + common::Narrow(scene.Installation()) + "data.bin\", error 32, after 40 attempts";
    EXPECT_NE(std::find(texts.begin(), texts.end(), failed), texts.end()) << "no line \"" << failed << "\"";
    EXPECT_EQ(texts.back(), "exit: code 2");
    ::DeleteFileW((e2e::UpdateLogFolder() + newLogs[0]).c_str());
    EXPECT_FALSE(onThisDesktop.DialogSeen());
    EXPECT_EQ(onThisDesktop.MessageTexts(), Texts{});
    lock.reset();
    EXPECT_EQ(DifferencesFromPackage(scene, kLockedFile), std::vector<std::string>{});

    EXPECT_TRUE(e2e::WaitForServiceState(e2e::kServiceName, SERVICE_RUNNING, e2e::kStartBound))
        << "the restart goes through the service";
    ASSERT_TRUE(scene.WaitForRuns(2));
    const auto runs = scene.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].closedBy, "mailslot");
    EXPECT_EQ(runs[1].build, "next");
    EXPECT_EQ(runs[1].cwd, AsCurrentFolder(scene.Installation()));
    EXPECT_EQ(runs[1].commandLine, e2e::ExpectedCommandLine(scene.Installation()));
}

}  // namespace
