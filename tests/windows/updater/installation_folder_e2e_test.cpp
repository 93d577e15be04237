// The real updater's checks of the installation folder under Wine: a folder that
// is not there, and an update run from the installation itself, are refused before
// the running service is touched; read-only and hidden installed files are updated.
// (Wine, run as root, lets every folder be written, so the refusal of a folder the
// user cannot write is shown in the simulation only.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/platform.h"
#include "support/registry.h"
#include "support/services.h"
#include "updater/dialog_probe.h"
#include "updater/update_scene.h"

namespace {

using Texts = std::vector<std::wstring>;
using e2e::UpdateScene;

constexpr const wchar_t* kInstallKey = L"SOFTWARE\\Nalvern Software\\Tarn Vosk\\Install";
constexpr std::chrono::milliseconds kRefusalBound{60000};

struct RefusalCase {
    const char* name;
    bool appPathIsThePackage;  // else a folder that is not there
    const wchar_t* message;
};

class InstallationRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(InstallationRefused, BeforeTheServiceIsStopped) {
    const RefusalCase& c = GetParam();
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    ASSERT_EQ(scene.RunService(), "");
    const std::wstring appPath = c.appPathIsThePackage ? scene.Package() : scene.Installation() + L"gone";
    ASSERT_EQ(e2e::WriteHklmString(kInstallKey, L"AppPath4", appPath), 0);
    const auto installed = e2e::ReadWholeFile(scene.Installation() + L"TarnVosk.exe");

    auto updater = scene.StartUpdater();
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());
    const auto exitCode = updater.process.WaitForExit(kRefusalBound);
    ASSERT_TRUE(exitCode.has_value()) << "the refusal ends the updater";
    EXPECT_EQ(*exitCode, 5u) << "refused";

    EXPECT_EQ(probe.MessageTexts(), Texts{c.message}) << e2e::Timeline(probe);
    // The template's own text may be seen while the message box is up; no other.
    for (const auto& status : probe.StatusTexts())
        EXPECT_EQ(status, L"Updating files...") << "nothing stopped, nothing copied";
    EXPECT_EQ(e2e::QueryServiceByName(e2e::kServiceName).value_or(SERVICE_STATUS{}).dwCurrentState,
              static_cast<DWORD>(SERVICE_RUNNING));
    const auto runs = scene.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].closedBy) << "no close request reached the application";
    EXPECT_EQ(e2e::ReadWholeFile(scene.Installation() + L"TarnVosk.exe"), installed);
    EXPECT_FALSE(e2e::Exists(scene.Package() + L"~updater-write-check.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallationRefused,
    ::testing::Values(
        RefusalCase{"folder_not_there", false,
                    L"Application path not found--please run the software before attempting to update it."},
        RefusalCase{"run_from_the_installation", true,
                    L"This update is being run from the application folder--please unpack it to another folder and "
                    L"run it from there."}),
    [](const auto& info) { return std::string(info.param.name); });

// Wine overwrites read-only and hidden files anyway, so the clearing, which follows a
// refused copy only, never runs here: this shows the update of such files ends as it
// should. The refusal and the clearing are shown in the simulation, and the clearing
// call itself in the seam's tests.
TEST(InstallationFolderEndToEnd, ReadOnlyAndHiddenInstalledFilesAreUpdated) {
    UpdateScene scene;
    ASSERT_EQ(scene.Prepare(), 0u);
    const std::wstring readOnly = scene.Installation() + L"readme.txt";
    const std::wstring hidden = scene.Installation() + L"config.ini";
    ASSERT_EQ(e2e::WriteWholeFile(readOnly, "installed\n"), 0u);
    ASSERT_EQ(e2e::WriteWholeFile(hidden, "installed\n"), 0u);
    ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    auto updater = scene.StartUpdater();
    ASSERT_TRUE(updater.process) << "error " << updater.error;
    e2e::DialogProbe probe(updater.process.id());
    const auto exitCode = updater.process.WaitForExit(kRefusalBound);
    ASSERT_TRUE(exitCode.has_value()) << "the updater should end by itself";
    EXPECT_EQ(*exitCode, 0u);

    EXPECT_EQ(probe.MessageTexts(), Texts{}) << e2e::Timeline(probe);
    EXPECT_EQ(e2e::ReadWholeFile(readOnly), e2e::PackageContent(L"readme.txt"));
    EXPECT_EQ(e2e::ReadWholeFile(hidden), e2e::PackageContent(L"config.ini"));
    // On Windows the refused copy is followed by the clearing, and the copy takes the
    // package's attributes; Wine's copy over a hidden file keeps it hidden.
    if (!e2e::RunningUnderWine()) {
        EXPECT_EQ(::GetFileAttributesW(hidden.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u)
            << "the package's attributes";
    }
    EXPECT_FALSE(e2e::Exists(scene.Installation() + L"~updater-write-check.tmp"));
    ASSERT_TRUE(scene.WaitForRuns(1)) << "restarted";
}

}  // namespace
