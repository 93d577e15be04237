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
