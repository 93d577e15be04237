// The shipped programs lying beside this test program do their work under
// Windows: the service host starts the stand-in and stops it on a stop control,
// and the updater, started outside an update package, refuses with its message
// and ends once it is answered. The signing test runs it beside the signed
// programs (an Authenticode signature must not change what a program does).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/service_fixture.h"
#include "support/services.h"
#include "support/standin.h"
#include "support/wait.h"
#include "updater/dialog_probe.h"

namespace {

using ShippedServiceHost = e2e::ServiceFolderTest;

TEST_F(ShippedServiceHost, StartsTheStandinBesideItAndStopsItWithACloseRequest) {
    ASSERT_EQ(e2e::PlaceStandin(folder_), 0u);
    InstallAndStart();
    ASSERT_TRUE(e2e::WaitForServiceState(e2e::kServiceName, SERVICE_RUNNING, e2e::kStartBound));
    const auto run = ReadyRun();
    ASSERT_TRUE(run) << "the stand-in did not start";
    StopAndExpectTheStandinClosedByRequest(*run);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(ProgressReaches(1));
}

TEST(ShippedUpdater, OutsideAnUpdatePackageRefusesWithItsMessageAndEnds) {
    const std::wstring folder = e2e::MakeScratchFolder(L"no-package");
    auto updater = e2e::StartProcess(e2e::Quoted(e2e::BinFolder() + L"updater.exe"), folder);
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());

    // The probe answers the box with OK, as a person would.
    EXPECT_TRUE(probe.WaitForMessages(1, e2e::kStartBound));
    EXPECT_TRUE(updater.process.WaitForExit(e2e::kExitBound).has_value()) << "answered, it ends";
    EXPECT_EQ(probe.MessageTexts(), std::vector<std::wstring>{L"TarnVosk EXE not found in current folder."});
    e2e::RemoveFolder(folder);
}

}  // namespace
