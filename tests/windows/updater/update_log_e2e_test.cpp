// The update log's name under Wine: a file made in advance with the name the next run
// will take (its start second and process id can be guessed) does not keep that run from
// logging, and is never opened: the run takes the next free name.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "common/text.h"
#include "support/files.h"
#include "updater/update_log.h"
#include "updater/update_scene.h"
#include "updater/window_station.h"

namespace {

constexpr std::chrono::milliseconds kRunBound{60000};
constexpr DWORD kRefused = 5;
// Seconds around the start taken: the run opens its log within a few seconds of it.
constexpr int kSecondsBefore = 2, kSecondsAfter = 20;

// "updater-YYYYMMDD-HHMMSS-<pid>.log" for the local time `offset` seconds from now.
std::wstring NameAt(const FILETIME& now, int offset, DWORD processId) {
    ULARGE_INTEGER when{};
    when.LowPart = now.dwLowDateTime;
    when.HighPart = now.dwHighDateTime;
    when.QuadPart += static_cast<long long>(offset) * 10000000LL;
    FILETIME shifted{when.LowPart, when.HighPart};
    SYSTEMTIME t{};
    ::FileTimeToSystemTime(&shifted, &t);
    wchar_t name[64];
    std::swprintf(name, 64, L"updater-%04u%02u%02u-%02u%02u%02u-%lu.log", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, static_cast<unsigned long>(processId));
    return name;
}

TEST(UpdateLogEndToEnd, NameTakenInAdvanceGetsTheNextFreeOne) {
    e2e::UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    // Started from a folder without TarnVosk.exe, the run is refused at once, and logs it.
    const std::wstring empty = scene.Package() + L"empty";
    ASSERT_TRUE(::CreateDirectoryW(empty.c_str(), nullptr)) << "error " << ::GetLastError();
    DWORD error = 0;
    auto station = e2e::HiddenStation::Create(L"tv-log-name-" + std::to_wstring(::GetCurrentProcessId()), error);
    ASSERT_TRUE(station) << "error " << error;
    const std::wstring folder = e2e::UpdateLogFolder();
    ASSERT_FALSE(folder.empty());
    // Made where missing (each level, from ProgramData down); the run takes them over.
    for (std::size_t at = folder.find(L"\\Nalvern"); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
        ::CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);

    // Suspended, so that its process id is known before it can take a name.
    auto updater = e2e::StartProcess(scene.UpdaterCommand(), empty, CREATE_SUSPENDED, station->DesktopPath());
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    FILETIME now{};
    ::SystemTimeToFileTime(&local, &now);
    std::set<std::wstring> taken;
    for (int offset = -kSecondsBefore; offset <= kSecondsAfter; ++offset) {
        const std::wstring name = NameAt(now, offset, updater.process.id());
        ASSERT_EQ(e2e::WriteWholeFile(folder + name, "taken"), 0u) << common::Narrow(name);
        taken.insert(name);
    }
    const auto before = e2e::UpdateLogNames();
    ASSERT_NE(::ResumeThread(updater.thread.get()), static_cast<DWORD>(-1)) << "error " << ::GetLastError();
    const auto exitCode = updater.process.WaitForExit(kRunBound);
    ASSERT_TRUE(exitCode.has_value()) << "the updater should end by itself";
    EXPECT_EQ(*exitCode, kRefused);

    std::vector<std::wstring> made;
    for (const auto& name : e2e::UpdateLogNames())
        if (!before.count(name)) made.push_back(name);
    ASSERT_EQ(made.size(), 1u) << "one log for the run";
    ASSERT_TRUE(made[0].ends_with(L"-2.log")) << common::Narrow(made[0]);
    EXPECT_TRUE(taken.count(made[0].substr(0, made[0].size() - 6) + L".log"))
        << common::Narrow(made[0]) << ": the taken name with the suffix of the second try";
    const auto lines = e2e::ReadUpdateLog(made[0]);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(24), "exit: code 5");
    for (const auto& name : taken) {
        EXPECT_EQ(e2e::ReadWholeFile(folder + name), std::string("taken")) << common::Narrow(name) << " opened";
        ::DeleteFileW((folder + name).c_str());
    }
    ::DeleteFileW((folder + made[0]).c_str());
    ::RemoveDirectoryW(empty.c_str());
}

}  // namespace
