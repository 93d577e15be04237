#include "support/service_fixture.h"

#include "support/files.h"
#include "support/registry.h"
#include "support/services.h"
#include "support/wait.h"

namespace e2e {

void ServiceFolderTest::SetUp() {
    folder_ = MakeScratchFolder(L"service");
    ASSERT_EQ(CopyOneFile(BinFolder() + L"TarnVoskService.exe", folder_ + L"TarnVoskService.exe"), 0u);
    // What an earlier run left must not pass for this one's trace.
    DeleteHklmValue(kProductKey, kProgressValue);
    DeleteHklmValue(kProductKey, kPathValue);
}

void ServiceFolderTest::TearDown() {
    RemoveService(kServiceName, kTerminationBound);
    RemoveFolder(folder_);
}

void ServiceFolderTest::Install() {
    ASSERT_EQ(InstallService(kServiceName, Quoted(folder_ + L"TarnVoskService.exe")), 0u);
}

void ServiceFolderTest::Start() { ASSERT_EQ(StartServiceWhenUnlocked(kServiceName, kDatabaseLockBound), 0u); }

void ServiceFolderTest::InstallAndStart() {
    Install();
    if (HasFatalFailure()) return;
    Start();
}

void ServiceFolderTest::StopAndExpectTheStandinClosedByRequest(const StandinRun& run) {
    const auto stop = ControlServiceByName(kServiceName, SERVICE_CONTROL_STOP);
    EXPECT_EQ(stop.error, 0u);
    EXPECT_EQ(stop.status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
    ASSERT_TRUE(WaitForServiceState(kServiceName, SERVICE_STOPPED, kExitBound));
    EXPECT_EQ(Win32ExitCode(), 0u);

    const auto closed = FindRun(folder_, run.pid);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->messages, std::vector<std::string>{standin::kCloseMessageHex});
    EXPECT_EQ(closed->closedBy, std::optional<std::string>("mailslot"));
    EXPECT_EQ(closed->exitCode, std::optional<unsigned>(0));
}

std::optional<StandinRun> ServiceFolderTest::ReadyRun(std::size_t index) const {
    return WaitForReadyRun(folder_, index, kStartBound);
}

bool ServiceFolderTest::ProgressReaches(DWORD code) const {
    return WaitUntil([&] { return Progress() == code; }, kExitBound);
}

std::optional<DWORD> ServiceFolderTest::Progress() const { return ReadHklmDword(kProductKey, kProgressValue); }

DWORD ServiceFolderTest::Win32ExitCode() const {
    auto status = QueryServiceByName(kServiceName);
    return status ? status->dwWin32ExitCode : ~DWORD{0};
}

}  // namespace e2e
