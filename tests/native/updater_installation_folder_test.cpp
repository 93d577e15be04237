// Pre-flight on the installation folder itself: it must be there, must be neither
// the package nor inside it, and must let files in. Each refusal comes before
// anything is stopped or written; a run that passes leaves no trace of the checks.
#include "updater_fixture.h"

namespace {

const os::String kNoPath = u"Application path not found--please run the software before attempting to update it.";
const os::String kNotV5 = u"Version 5 is not installed properly--please use the FULL installer, not this update.";
const os::String kSame =
    u"This update is being run from the application folder--please unpack it to another folder and run it from there.";
const os::String kInside =
    u"The application folder lies inside this update--please unpack the update to another folder and run it from "
    u"there.";
const os::String kAdmin =
    u"Administrator rights are needed to update the application folder--please run this update as an administrator.";
const os::String kScratch = u"~updater-write-check.tmp";

class InstallationFolder : public UpdaterTest {
protected:
    // A running service makes "nothing stopped" visible: it would be sent a stop.
    void SetUp() override {
        UpdaterTest::SetUp();
        service_ = AddService(os::kServiceRunning);
    }

    void ExpectRefusedBeforeAnything(const os::String& message) {
        EXPECT_EQ(exitCode_, 5);
        EXPECT_EQ(Messages(), std::vector<os::String>{message});
        EXPECT_TRUE(Statuses().empty());
        EXPECT_TRUE(Dialog().timerCalls.empty());
        EXPECT_EQ(service_->state, os::kServiceRunning);
        for (const auto& call : world().services.Calls()) EXPECT_NE(call.op, sim::ScCall::Op::Control);
        EXPECT_TRUE(CloseRequestCalls().empty()) << "no close request";
        EXPECT_TRUE(Copies().empty());
        EXPECT_TRUE(world().processes.started.empty());
        for (const auto& call : world().registry.Calls()) EXPECT_NE(call.op, sim::RegistryCall::Op::Set);
    }
    std::vector<sim::FileCall> ScratchFileCalls() const {
        std::vector<sim::FileCall> out;
        for (const auto& call : UpdateCalls())
            if (call.op == sim::FileCall::Op::CreateFile) out.push_back(call);
        return out;
    }

    std::shared_ptr<sim::Service> service_;
};

TEST_F(InstallationFolder, MissingFolderIsRefusedLikeNoRecordedFolder) {
    world().registry.SetString(ids::kInstallKey, ids::kInstallPathValue, u"C:\\Apps\\Gone");
    RunUpdater();
    ExpectRefusedBeforeAnything(kNoPath);
    EXPECT_TRUE(ScratchFileCalls().empty());
}

TEST_F(InstallationFolder, FileInPlaceOfTheFolderIsRefused) {
    world().files.AddFile(u"C:\\Apps\\Cam.lnk", "shortcut");
    world().registry.SetString(ids::kInstallKey, ids::kInstallPathValue, u"C:\\Apps\\Cam.lnk");
    RunUpdater();
    ExpectRefusedBeforeAnything(kNoPath);
}

// Same message, so it keeps the place of a missing "AppPath4": before the generation check.
TEST_F(InstallationFolder, MissingFolderIsReportedBeforeTheGenerationCheck) {
    world().registry.DeleteKey(ids::kRemotesKey);
    world().registry.SetString(ids::kInstallKey, ids::kInstallPathValue, u"C:\\Apps\\Gone");
    RunUpdater();
    ExpectRefusedBeforeAnything(kNoPath);
}

TEST_F(InstallationFolder, UnattendedRefusalShowsNothing) {
    world().registry.SetString(ids::kInstallKey, ids::kInstallPathValue, u"C:\\Package");
    StartUnattended();
    EXPECT_EQ(RunUpdater(), 5);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Dialog().outcome, sim::Dialog::Outcome::Ended);
    EXPECT_EQ(service_->state, os::kServiceRunning);
    EXPECT_TRUE(Copies().empty());
}

struct PlaceCase {
    const char* name;
    os::String workingFolder;  // the package
    os::String appPath;        // as "AppPath4" holds it
    os::String installation;   // the folder it names
    const os::String* message;  // null: the update goes on
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class Place : public InstallationFolder, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Place, IsFoundFromTheFullPaths) {
    const PlaceCase& c = GetParam();
    auto& w = world();
    w.files.AddFile(c.workingFolder + u"\\TarnVosk.exe", "new");
    w.files.AddFile(c.installation + u"TarnVosk.exe", "old");
    w.processes.currentDirectory = c.workingFolder;
    w.registry.SetString(ids::kInstallKey, ids::kInstallPathValue, c.appPath);

    RunUpdater();

    if (c.message) {
        ExpectRefusedBeforeAnything(*c.message);
        EXPECT_TRUE(ScratchFileCalls().empty()) << "refused before the write check";
        return;
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(world().files.CopiesTo(c.installation + u"TarnVosk.exe").size(), 1u) << "the update goes on";
    EXPECT_EQ(exitCode_, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Place,
    ::testing::Values(
        PlaceCase{"the_package", u"C:\\Package", u"C:\\Package", u"C:\\Package\\", &kSame},
        PlaceCase{"the_package_with_backslash", u"C:\\Package", u"C:\\Package\\", u"C:\\Package\\", &kSame},
        PlaceCase{"the_package_in_other_case", u"C:\\Package", u"c:\\PACKAGE", u"C:\\Package\\", &kSame},
        PlaceCase{"the_package_with_forward_slashes", u"C:\\Package", u"C:/Package/", u"C:\\Package\\", &kSame},
        PlaceCase{"the_package_through_dots", u"C:\\Package", u"C:\\Apps\\..\\Package\\.", u"C:\\Package\\", &kSame},
        PlaceCase{"the_package_as_a_relative_path", u"C:\\Package", u".", u"C:\\Package\\", &kSame},
        PlaceCase{"the_package_with_a_trailing_period", u"C:\\Package", u"C:\\Package.", u"C:\\Package\\", &kSame},
        PlaceCase{"the_package_non_ascii_in_other_case", u"C:\\\u00dcbung", u"C:\\\u00fcbung", u"C:\\\u00dcbung\\",
                  &kSame},
        PlaceCase{"inside_the_package", u"C:\\Package", u"C:\\Package\\Install", u"C:\\Package\\Install\\",
                  &kInside},
        PlaceCase{"inside_the_package_relative", u"C:\\Package", u"Install", u"C:\\Package\\Install\\", &kInside},
        PlaceCase{"inside_the_package_drive_relative", u"C:\\Package", u"C:Install", u"C:\\Package\\Install\\",
                  &kInside},
        PlaceCase{"deep_inside_the_package_in_other_case", u"C:\\Package", u"c:\\package\\a\\B",
                  u"C:\\Package\\a\\B\\", &kInside},
        PlaceCase{"inside_a_package_at_a_drive_root", u"C:\\", u"C:\\Apps\\Cam", u"C:\\Apps\\Cam\\", &kInside},
        // The mirror walks the package only: an update unpacked below the installation is fine.
        PlaceCase{"package_inside_the_installation", u"C:\\Apps\\Cam\\update", u"C:\\Apps\\Cam", u"C:\\Apps\\Cam\\",
                  nullptr},
        PlaceCase{"sibling_sharing_the_package_name", u"C:\\Package", u"C:\\Package2", u"C:\\Package2\\", nullptr},
        PlaceCase{"elsewhere", u"C:\\Package", u"C:\\Apps\\Cam", u"C:\\Apps\\Cam\\", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A standard user, or an administrator whose token is filtered, in Program Files.
TEST_F(InstallationFolder, FolderTheUserCannotWriteIsRefusedBeforeAnythingStops) {
    world().files.DenyChanges(u"C:\\Apps\\Cam");
    RunUpdater();
    ExpectRefusedBeforeAnything(kAdmin);
    EXPECT_FALSE(world().files.Exists(kAppFolder + kScratch));
    EXPECT_EQ(world().files.Content(kAppFolder + u"TarnVosk.exe"), "old");
}

TEST_F(InstallationFolder, WriteCheckLeavesNothingBehind) {
    const auto before = DriveTree();
    RunUpdater();
    const auto calls = ScratchFileCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, kAppFolder + kScratch);
    EXPECT_EQ(calls[0].disposition, os::kCreateNew) << "never opens a file that is there";
    EXPECT_NE(calls[0].attributes & os::kFileFlagDeleteOnClose, 0u) << "gone even if the updater is killed";
    EXPECT_TRUE(calls[0].succeeded);
    EXPECT_FALSE(world().files.Exists(kAppFolder + kScratch));
    auto expected = before;
    for (auto& entry : expected)
        if (entry == u"Apps\\Cam\\TarnVosk.exe=old") entry = u"Apps\\Cam\\TarnVosk.exe=new";
    EXPECT_EQ(DriveTree(), expected) << "only the copy of TarnVosk.exe changed the drive";
}

// Only a refusal for want of rights stops the update; anything else is left for the
// copies to report, as before.
TEST_F(InstallationFolder, ScratchNameTakenDoesNotStopTheUpdate) {
    world().files.AddFile(kAppFolder + kScratch, "someone's");
    RunUpdater();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(world().files.Content(kAppFolder + kScratch), "someone's") << "left as it was";
    EXPECT_EQ(world().files.Content(kAppFolder + u"TarnVosk.exe"), "new");
}

}  // namespace
