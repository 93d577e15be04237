// TarnVoskService.exe installed as the service "TarnVosk" in a folder of its own
// with the stand-in main application beside it: what the real service manager,
// registry and processes make of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

#include "common/owned_handle.h"
#include "common/text.h"
#include "support/process.h"
#include "support/registry.h"
#include "support/service_fixture.h"
#include "support/services.h"
#include "support/standin.h"
#include "support/wait.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

using e2e::kPathValue;
using e2e::kProductKey;
using e2e::kProgressValue;
using e2e::kServiceName;
using e2e::kTerminationBound;

class ServiceE2E : public e2e::ServiceFolderTest {
protected:
    void ExpectServicePathIsTheCommandLine() {
        const auto value = e2e::ReadHklmValue(kProductKey, kPathValue);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
        // Written as 2 x length bytes; the registry itself adds the NUL when the byte after the
        // data is one (Windows and Wine alike), so either length is what the service host wrote.
        std::vector<std::uint8_t> text;
        for (wchar_t c : CommandLine()) {
            text.push_back(static_cast<std::uint8_t>(c & 0xFF));
            text.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        std::vector<std::uint8_t> withNul = text;
        withNul.insert(withNul.end(), {0, 0});
        EXPECT_TRUE(value->data == text || value->data == withNul) << value->data.size() << " bytes";
        EXPECT_EQ(e2e::ReadHklmString(kProductKey, kPathValue), CommandLine());
    }
};

TEST_F(ServiceE2E, RunsTheStandinFromItsFolderAndStopsItWithACloseRequest) {
    ASSERT_EQ(e2e::PlaceStandin(folder_), 0u);
    InstallAndStart();
    ASSERT_TRUE(e2e::WaitForServiceState(kServiceName, SERVICE_RUNNING, e2e::kStartBound));
    const auto running = e2e::QueryServiceByName(kServiceName);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->dwControlsAccepted, static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN));
    EXPECT_EQ(running->dwCheckPoint, 0u);

    const auto run = ReadyRun();
    ASSERT_TRUE(run) << "the stand-in did not start";
    EXPECT_EQ(run->cwd, common::Narrow(Folder()));
    EXPECT_EQ(run->commandLine, common::Narrow(CommandLine()));
    // Rewritten every second while the child runs.
    EXPECT_TRUE(ProgressReaches(110));
    e2e::DeleteHklmValue(kProductKey, kProgressValue);
    EXPECT_TRUE(ProgressReaches(110));

    StopAndExpectTheStandinClosedByRequest(*run);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(ProgressReaches(1)) << "last code: " << e2e::ReadHklmDword(kProductKey, kProgressValue).value_or(~0u);
    ExpectServicePathIsTheCommandLine();
}

TEST_F(ServiceE2E, TerminatesAStandinThatIgnoresTheStopAbout33SecondsLater) {
    ASSERT_EQ(e2e::PlaceStandin(folder_), 0u);
    standin::Config config;
    config.ignoreClose = true;
    ASSERT_EQ(e2e::WriteStandinConfig(folder_, config), 0u);
    InstallAndStart();
    ASSERT_TRUE(e2e::WaitForServiceState(kServiceName, SERVICE_RUNNING, e2e::kStartBound));
    const auto run = ReadyRun();
    ASSERT_TRUE(run);
    common::OwnedHandle child(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, run->pid));
    ASSERT_TRUE(child) << "error " << ::GetLastError();

    const auto stoppedAt = steady_clock::now();
    EXPECT_EQ(e2e::ControlServiceByName(kServiceName, SERVICE_CONTROL_STOP).error, 0u);
    ASSERT_EQ(::WaitForSingleObject(child.get(), static_cast<DWORD>(kTerminationBound.count())), WAIT_OBJECT_0);
    const auto waited = std::chrono::duration_cast<milliseconds>(steady_clock::now() - stoppedAt);
    DWORD exitCode = 0;
    ASSERT_TRUE(::GetExitCodeProcess(child.get(), &exitCode));
    EXPECT_EQ(exitCode, 1u);
    EXPECT_GE(waited.count(), 32000) << "terminated before its 33 one-second time-outs";
    std::printf("[ info ] stand-in terminated %lld ms after the stop\n", static_cast<long long>(waited.count()));

    ASSERT_TRUE(e2e::WaitForServiceState(kServiceName, SERVICE_STOPPED, e2e::kExitBound));
    EXPECT_EQ(Win32ExitCode(), 0u);
    const auto ended = e2e::FindRun(folder_, run->pid);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->closedBy, std::nullopt) << "it never closed by itself";
    EXPECT_EQ(ended->exitCode, std::nullopt);
    EXPECT_TRUE(ProgressReaches(1));
}

// The stop comes while the stand-in is still starting up: the first close request finds
// nobody, and a later one, sent once its channels exist, closes it well before 33 s.
TEST_F(ServiceE2E, StopBeforeTheStandinHasItsChannelsClosesItByARepeatedRequest) {
    ASSERT_EQ(e2e::PlaceStandin(folder_), 0u);
    standin::Config config;
    config.channelsAfterMs = 6000;
    ASSERT_EQ(e2e::WriteStandinConfig(folder_, config), 0u);
    InstallAndStart();
    ASSERT_TRUE(e2e::WaitForServiceState(kServiceName, SERVICE_RUNNING, e2e::kStartBound));
    ASSERT_TRUE(e2e::WaitUntil([&] { return !e2e::ReadStandinLog(folder_).empty(); }, e2e::kStartBound));
    const auto started = e2e::ReadStandinLog(folder_).front();
    common::OwnedHandle child(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, started.pid));
    ASSERT_TRUE(child) << "error " << ::GetLastError();

    const auto stoppedAt = steady_clock::now();
    const auto stop = e2e::ControlServiceByName(kServiceName, SERVICE_CONTROL_STOP);
    ASSERT_FALSE(e2e::FindRun(folder_, started.pid)->ready) << "its channels were there before the stop";
    EXPECT_EQ(stop.error, 0u);
    ASSERT_EQ(::WaitForSingleObject(child.get(), static_cast<DWORD>(kTerminationBound.count())), WAIT_OBJECT_0);
    const auto waited = std::chrono::duration_cast<milliseconds>(steady_clock::now() - stoppedAt);
    DWORD exitCode = ~0u;
    ASSERT_TRUE(::GetExitCodeProcess(child.get(), &exitCode));
    EXPECT_EQ(exitCode, 0u) << "1: terminated";
    EXPECT_LT(waited.count(), 20000) << "not closed by a request";
    std::printf("[ info ] stand-in gone %lld ms after the stop\n", static_cast<long long>(waited.count()));

    ASSERT_TRUE(e2e::WaitForServiceState(kServiceName, SERVICE_STOPPED, e2e::kExitBound));
    EXPECT_EQ(Win32ExitCode(), 0u);
    const auto ended = e2e::FindRun(folder_, started.pid);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->messages, std::vector<std::string>{standin::kCloseMessageHex}) << "asked once it could hear";
    EXPECT_EQ(ended->closedBy, std::optional<std::string>("mailslot"));
    EXPECT_EQ(ended->exitCode, std::optional<unsigned>(0));
    EXPECT_TRUE(ProgressReaches(1));
}

TEST_F(ServiceE2E, WithoutTheMainApplicationStopsWithExitCode2) {
    InstallAndStart();
    ASSERT_TRUE(e2e::WaitForServiceState(kServiceName, SERVICE_STOPPED, e2e::kExitBound));
    EXPECT_EQ(Win32ExitCode(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(ProgressReaches(1));
    ExpectServicePathIsTheCommandLine();
}

TEST_F(ServiceE2E, StartedByHandFromAConsoleOnlyRecordsThatItCouldNotConnect) {
    const auto result = e2e::RunProcess(e2e::Quoted(folder_ + L"TarnVoskService.exe"), folder_, e2e::kExitBound);
    ASSERT_EQ(result.error, 0u);
    EXPECT_EQ(result.exitCode, std::optional<DWORD>(0));
    EXPECT_EQ(e2e::ReadHklmDword(kProductKey, kProgressValue), std::optional<DWORD>(2));
    EXPECT_FALSE(e2e::ReadHklmValue(kProductKey, kPathValue)) << "no launch was attempted";
}

}  // namespace
