#include <gtest/gtest.h>

#include <string>

#include "platform/unique_handle.h"
#include "seam_test_names.h"
#include "support/files.h"
#include "support/process.h"
#include "support/registry.h"
#include "support/services.h"
#include "support/wait.h"

namespace {

std::wstring Wide(const os::Char* text) { return reinterpret_cast<const wchar_t*>(text); }

const std::wstring kName = Wide(seam_test::kServiceName);
const std::wstring kKey = Wide(seam_test::kServiceKey);

std::wstring ServiceCommandLine() { return e2e::Quoted(e2e::BinFolder() + L"seam_test_service.exe"); }

class SeamService : public ::testing::Test {
protected:
    void SetUp() override {
        const DWORD removed = e2e::RemoveService(kName, e2e::kExitBound);  // left by an aborted run
        ASSERT_TRUE(removed == 0 || removed == ERROR_SERVICE_DOES_NOT_EXIST) << removed;
        e2e::DeleteHklmTree(kKey);
    }
    void TearDown() override {
        e2e::RemoveService(kName, e2e::kExitBound);
        e2e::DeleteHklmTree(kKey);
    }

    void StartAndAwaitRunning() {
        ASSERT_EQ(e2e::InstallService(kName, ServiceCommandLine()), 0u);
        ASSERT_EQ(e2e::StartServiceByName(kName), 0u);
        ASSERT_TRUE(e2e::WaitForServiceState(kName, SERVICE_RUNNING, e2e::kStartBound));
    }
};

TEST_F(SeamService, DispatcherRunsServiceMainAndDeliversControlsToTheHandler) {
    ASSERT_NO_FATAL_FAILURE(StartAndAwaitRunning());

    os::UniqueScHandle manager(os::OpenSCManagerW(nullptr, nullptr, os::kScManagerAllAccess));
    ASSERT_TRUE(manager);
    os::UniqueScHandle service(os::OpenServiceW(manager.get(), seam_test::kServiceName,
                                                os::kStandardRightsRequired | os::kServiceStop |
                                                    os::kServiceQueryStatus));
    ASSERT_TRUE(service);
    os::ServiceStatus status{};
    ASSERT_TRUE(os::QueryServiceStatus(service.get(), &status));
    EXPECT_EQ(status.currentState, os::kServiceRunning);
    EXPECT_EQ(status.controlsAccepted, os::kServiceAcceptStop | os::kServiceAcceptShutdown);

    EXPECT_EQ(e2e::ControlServiceByName(kName, SERVICE_CONTROL_INTERROGATE).error, 0u);
    EXPECT_TRUE(os::ControlService(service.get(), os::kServiceControlStop, nullptr)) << os::GetLastError();
    ASSERT_TRUE(e2e::WaitForServiceState(kName, SERVICE_STOPPED, e2e::kExitBound));
    ASSERT_TRUE(e2e::WaitUntil([] { return e2e::ReadHklmDword(kKey, L"dispatcherReturned").has_value(); },
                               e2e::kExitBound));

    EXPECT_EQ(e2e::ReadHklmDword(kKey, L"argc"), 1u);
    EXPECT_EQ(e2e::ReadHklmString(kKey, L"argv0"), kName);
    EXPECT_EQ(e2e::ReadHklmDword(kKey, L"registered"), 1u);
    EXPECT_EQ(e2e::ReadHklmString(kKey, L"controls"), L"4,1");
}

TEST_F(SeamService, StartingAServiceThatRunsAlreadyIsRefused) {
    ASSERT_NO_FATAL_FAILURE(StartAndAwaitRunning());
    EXPECT_EQ(e2e::StartServiceByName(kName), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
}

// Started by hand, the dispatcher call returns at once with an error: the
// service host then records its "not started by the SCM" step.
TEST_F(SeamService, DispatcherFailsAtOnceWhenNotStartedByTheServiceManager) {
    const e2e::RunResult run = e2e::RunProcess(ServiceCommandLine(), {}, e2e::kExitBound);
    ASSERT_EQ(run.error, 0u);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(e2e::ReadHklmDword(kKey, L"dispatcherError"), os::kErrorFailedServiceControllerConnect);
}

// A service runs without a visible desktop: the updater, started from there,
// must find its window station invisible to run unattended.
TEST_F(SeamService, ServiceSeesAnInvisibleWindowStation) {
    ASSERT_NO_FATAL_FAILURE(StartAndAwaitRunning());
    EXPECT_EQ(e2e::ReadHklmDword(kKey, L"stationQueried"), 1u);
    auto flags = e2e::ReadHklmDword(kKey, L"stationFlags");
    ASSERT_TRUE(flags);
    EXPECT_EQ(*flags & WSF_VISIBLE, 0u);
}

}  // namespace
