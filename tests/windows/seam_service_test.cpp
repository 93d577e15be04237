#include <gtest/gtest.h>

#include <string>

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
