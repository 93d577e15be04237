// The service manager as the updater uses it: open the manager and the service, query
// it, stop it, start it, close the handles. One table, run against the simulated
// manager and against the real one.
#include <gtest/gtest.h>

#include "platform/os.h"
#include "platform/unique_handle.h"
#include "tests/contract/row_check.h"
#include "tests/contract/service_client_arrange.h"

namespace contract {
namespace {

constexpr os::Dword kAcceptsStopAndShutdown = os::kServiceAcceptStop | os::kServiceAcceptShutdown;
constexpr os::Dword kAllRights = os::kStandardRightsRequired | os::kServiceQueryStatus | os::kServiceStart |
                                 os::kServiceStop | os::kServiceInterrogate;

struct Scene {
    std::unique_ptr<ServiceClientArranger> arranger = MakeServiceClientArranger();
    ServiceClientArranger& a = *arranger;
    os::UniqueScHandle manager;
    os::UniqueScHandle service;
    os::ScHandle closed = nullptr;
    os::ServiceStatus status{};

    Outcome OpenManager() {
        manager.reset(os::OpenSCManagerW(nullptr, nullptr, os::kScManagerAllAccess));
        return Outcome{manager.get() != nullptr, os::GetLastError()};
    }
    Outcome OpenService(const os::Char* name, os::Dword access) {
        service.reset(os::OpenServiceW(manager.get(), name, access));
        return Outcome{service.get() != nullptr, os::GetLastError()};
    }
    void Open(os::Dword state, os::Dword access = kAllRights) {
        ASSERT_TRUE(a.Install(state));
        ASSERT_TRUE(OpenManager().result);
        ASSERT_TRUE(OpenService(a.Name(), access).result);
    }
    Outcome Query() {
        status = {};
        const os::Bool ok = os::QueryServiceStatus(service.get(), &status);
        return Outcome{ok, os::GetLastError()};
    }
    Outcome Control(os::Dword control) {
        status = {};
        const os::Bool ok = os::ControlService(service.get(), control, &status);
        return Outcome{ok, os::GetLastError()};
    }
    Outcome Start() {
        const os::Bool ok = os::StartServiceW(service.get(), 0, nullptr);
        return Outcome{ok, os::GetLastError()};
    }
};

using Row = SceneRow<Scene>;

// The status as the service reported it: its own process, and the controls it takes.
void Reported(Scene& s, os::Dword state) {
    EXPECT_EQ(s.status.serviceType, os::kServiceWin32OwnProcess);
    EXPECT_EQ(s.status.currentState, state);
    EXPECT_EQ(s.status.controlsAccepted, state == os::kServiceStopped ? 0u : kAcceptsStopAndShutdown);
}

const Row kRows[] = {
    // OpenSCManagerW and OpenServiceW.
    {.name = "ManagerOpensForAnAdministrator",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return s.OpenManager(); },
     .windows = Returns(1)},
    {.name = "ManagerRefusesAllAccessToAStandardUserWith5",
     .arrange = [](Scene& s) { s.a.AsStandardUser(); },
     .call = [](Scene& s) { return s.OpenManager(); },
     .windows = Fails(0, os::kErrorAccessDenied),
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "Service Security and Access Rights (learn.microsoft.com): \"Only processes with "
                                  "Administrator privileges are able to open handles to the SCM that can be used by the "
                                  "CreateService and LockServiceDatabase functions\" (SC_MANAGER_ALL_ACCESS includes "
                                  "both); OpenSCManagerW: ERROR_ACCESS_DENIED \"The requested access was denied.\" "
                                  "Wine runs every program as one administrator"}},
    {.name = "MissingServiceFailsWith1060",
     .arrange = [](Scene& s) { ASSERT_TRUE(s.OpenManager().result); },
     .call = [](Scene& s) { return s.OpenService(u"TarnVoskContractNoSuchService", kAllRights); },
     .windows = Fails(0, os::kErrorServiceDoesNotExist)},
    {.name = "ServiceNameIgnoresCase",
     .arrange = [](Scene& s) {
         ASSERT_TRUE(s.a.Install(os::kServiceStopped));
         ASSERT_TRUE(s.OpenManager().result);
     },
     .call = [](Scene& s) {
         os::String upper(s.a.Name());
         for (auto& c : upper)
             if (c >= u'a' && c <= u'z') c = static_cast<os::Char>(c - u'a' + u'A');
         return s.OpenService(upper.c_str(), os::kServiceQueryStatus);
     },
     .windows = Returns(1)},

    // QueryServiceStatus: what the service last reported.
    {.name = "QueryShowsARunningServicesReport",
     .arrange = [](Scene& s) { s.Open(os::kServiceRunning); },
     .call = [](Scene& s) { return s.Query(); },
     .windows = Returns(1),
     .effect = [](Scene& s) { Reported(s, os::kServiceRunning); }},
    {.name = "QueryShowsAServiceNeverStartedAsStopped",
     .arrange = [](Scene& s) { s.Open(os::kServiceStopped); },
     .call = [](Scene& s) { return s.Query(); },
     .windows = Returns(1),
     .effect = [](Scene& s) { EXPECT_EQ(s.status.currentState, os::kServiceStopped); }},
    {.name = "QueryWithoutTheRightFailsWith5",
     .arrange = [](Scene& s) { s.Open(os::kServiceRunning, os::kServiceStop); },
     .call = [](Scene& s) { return s.Query(); },
     .windows = Fails(0, os::kErrorAccessDenied)},

    // ControlService: a stop as the updater sends it, and an interrogate.
    {.name = "StopOfARunningServiceIsAccepted",
     .arrange = [](Scene& s) { s.Open(os::kServiceRunning); },
     .call = [](Scene& s) { return s.Control(os::kServiceControlStop); },
     .windows = Returns(1),
     .effect = [](Scene& s) {
         Reported(s, os::kServiceStopPending);
         EXPECT_TRUE(s.a.AwaitState(os::kServiceStopped));
     }},
    {.name = "StopWhileStopPendingFailsWith1061",
     .arrange = [](Scene& s) { s.Open(os::kServiceStopPending); },
     .call = [](Scene& s) { return s.Control(os::kServiceControlStop); },
     .windows = Fails(0, os::kErrorServiceCannotAcceptCtrl),
     .effect = [](Scene& s) { EXPECT_EQ(s.status.currentState, os::kServiceStopPending) << "the status it holds"; }},
    {.name = "InterrogateWhileStopPendingFailsWith1061",
     .arrange = [](Scene& s) { s.Open(os::kServiceStopPending); },
     .call = [](Scene& s) { return s.Control(os::kServiceControlInterrogate); },
     .windows = Fails(0, os::kErrorServiceCannotAcceptCtrl)},
    {.name = "StopOfAStoppedServiceFailsWith1062",
     .arrange = [](Scene& s) { s.Open(os::kServiceStopped); },
     .call = [](Scene& s) { return s.Control(os::kServiceControlStop); },
     .windows = Fails(0, os::kErrorServiceNotActive)},
    {.name = "StopWithoutTheRightFailsWith5",
     .arrange = [](Scene& s) { s.Open(os::kServiceRunning, os::kServiceQueryStatus); },
     .call = [](Scene& s) { return s.Control(os::kServiceControlStop); },
     .windows = Fails(0, os::kErrorAccessDenied),
     .effect = [](Scene& s) { EXPECT_TRUE(s.a.AwaitState(os::kServiceRunning)) << "it runs on"; }},
    {.name = "InterrogateOfARunningServiceSucceeds",
     .arrange = [](Scene& s) { s.Open(os::kServiceRunning); },
     .call = [](Scene& s) { return s.Control(os::kServiceControlInterrogate); },
     .windows = Returns(1),
     .effect = [](Scene& s) { Reported(s, os::kServiceRunning); }},

    // StartServiceW, as the unattended updater restarts the service.
    {.name = "StartOfAStoppedServiceSucceeds",
     .arrange = [](Scene& s) { s.Open(os::kServiceStopped); },
     .call = [](Scene& s) { return s.Start(); },
     .windows = Returns(1),
     .effect = [](Scene& s) { EXPECT_TRUE(s.a.AwaitState(os::kServiceRunning)); }},
    {.name = "StartOfARunningServiceFailsWith1056",
     .arrange = [](Scene& s) { s.Open(os::kServiceRunning); },
     .call = [](Scene& s) { return s.Start(); },
     .windows = Fails(0, os::kErrorServiceAlreadyRunning)},
    {.name = "StartWithoutTheRightFailsWith5",
     .arrange = [](Scene& s) { s.Open(os::kServiceStopped, os::kServiceQueryStatus); },
     .call = [](Scene& s) { return s.Start(); },
     .windows = Fails(0, os::kErrorAccessDenied),
     .effect = [](Scene& s) {
         ASSERT_TRUE(s.Query().result);
         EXPECT_EQ(s.status.currentState, os::kServiceStopped) << "nothing started";
     }},

    // CloseServiceHandle.
    {.name = "ClosingTheHandlesSucceeds",
     .arrange = [](Scene& s) { s.Open(os::kServiceStopped); },
     .call = [](Scene& s) {
         const os::Bool service = os::CloseServiceHandle(s.service.release());
         const os::Bool manager = os::CloseServiceHandle(s.manager.release());
         return Outcome{service && manager, os::GetLastError()};
     },
     .windows = Returns(1)},
};

class ContractServiceClient : public ::testing::TestWithParam<Row> {};

TEST_P(ContractServiceClient, Call) { RunSceneRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ContractServiceClient, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
