// Pre-flight: the package's executable, the recorded installation folder and the
// generation check, in that order; a refusal changes nothing.
#include "updater_fixture.h"

namespace {

const os::Char* const kNoExe = u"TarnVosk EXE not found in current folder.";
const os::Char* const kNoPath = u"Application path not found--please run the software before attempting to update it.";
const os::Char* const kNotV5 = u"Version 5 is not installed properly--please use the FULL installer, not this update.";

struct PreflightCase {
    const char* name;
    bool executable = true;
    bool executableIsFolder = false;
    bool installKey = true;
    std::optional<sim::RegValue> appPath;  // nullopt: no such value
    bool remotes = true;
    const os::Char* message = nullptr;  // null: the checks pass
    os::String appFolder;               // the installation folder there is; what the update then works on
};
void PrintTo(const PreflightCase& c, std::ostream* out) { *out << c.name; }

PreflightCase Passes(const char* name, sim::RegValue appPath, bool remotes, os::String appFolder) {
    return {name, true, false, true, std::move(appPath), remotes, nullptr, std::move(appFolder)};
}

const PreflightCase kCases[] = {
    Passes("remotes_key_present", Sz(u"C:\\Apps\\Cam"), true, u"C:\\Apps\\Cam\\"),
    Passes("trailing_backslash_not_doubled", Sz(u"C:\\Apps\\Cam\\"), true, u"C:\\Apps\\Cam\\"),
    Passes("text_ends_at_first_nul", {os::kRegSz, sim::BytesWithNul(os::String(u"C:\\Apps\\Cam\0D:\\Other", 20))}, true,
           u"C:\\Apps\\Cam\\"),
    Passes("generation_named_in_folder", Sz(u"C:\\Program Files\\Tarn Vosk 5\\"), false,
           u"C:\\Program Files\\Tarn Vosk 5\\"),
    {"executable_is_a_folder", true, true, true, Sz(u"C:\\Apps\\Cam"), true, nullptr, u"C:\\Apps\\Cam\\"},
    {"executable_missing", false, false, true, Sz(u"C:\\Apps\\Cam"), true, kNoExe},
    {"executable_missing_checked_first", false, false, false, std::nullopt, false, kNoExe},
    {"install_key_missing", true, false, false, std::nullopt, true, kNoPath},
    {"app_path_checked_before_generation", true, false, false, std::nullopt, false, kNoPath},
    {"app_path_missing", true, false, true, std::nullopt, true, kNoPath},
    {"generation_check_is_case_sensitive", true, false, true, Sz(u"C:\\Program Files\\tarn vosk 5\\"), false, kNotV5,
     u"C:\\Program Files\\tarn vosk 5\\"},
    {"no_remotes_key_and_other_folder", true, false, true, Sz(u"C:\\Apps\\Cam"), false, kNotV5, u"C:\\Apps\\Cam\\"},
};

class Preflight : public UpdaterTest, public ::testing::WithParamInterface<PreflightCase> {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        const PreflightCase& c = GetParam();
        auto& w = world();
        w.files = sim::FileSystem{};
        w.registry = sim::Registry{};
        if (c.executable && c.executableIsFolder) w.files.AddFolder(kPackage + u"TarnVosk.exe");
        else if (c.executable) w.files.AddFile(kPackage + u"TarnVosk.exe", "new");
        w.files.AddFile(kPackage + u"readme.txt", "new");
        if (!c.appFolder.empty()) w.files.AddFolder(c.appFolder);
        if (c.installKey) w.registry.CreateKey(ids::kInstallKey);
        if (c.appPath) w.registry.SetValue(ids::kInstallKey, ids::kInstallPathValue, c.appPath->type, c.appPath->data);
        if (c.remotes) w.registry.CreateKey(ids::kRemotesKey);
    }

    void ExpectNothingStoppedOrChanged() {
        const auto& dialog = Dialog();
        EXPECT_EQ(dialog.outcome, sim::Dialog::Outcome::Ended);
        EXPECT_EQ(dialog.result, 0);
        EXPECT_EQ(dialog.closedAt, 0u);
        ASSERT_EQ(dialog.delivered.size(), 1u);
        EXPECT_EQ(dialog.delivered[0].result, os::kFalse) << "OnInitDialog returns FALSE";
        EXPECT_TRUE(Statuses().empty());
        EXPECT_TRUE(dialog.timerCalls.empty());
        EXPECT_TRUE(world().services.Calls().empty());
        EXPECT_TRUE(CloseRequestCalls().empty());
        EXPECT_TRUE(Copies().empty());
        for (const auto& call : UpdateCalls()) EXPECT_NE(call.op, sim::FileCall::Op::CreateFile);
        EXPECT_TRUE(world().processes.started.empty());
        for (const auto& call : world().registry.Calls()) {
            EXPECT_NE(call.op, sim::RegistryCall::Op::Set);
            EXPECT_NE(call.op, sim::RegistryCall::Op::Create);
        }
    }
};

TEST_P(Preflight, InteractiveShowsTheFirstFailure) {
    const PreflightCase& c = GetParam();
    EXPECT_EQ(RunUpdater(), c.message ? 5 : 0);
    if (c.message) {
        EXPECT_EQ(Messages(), std::vector<os::String>{c.message});
        ExpectNothingStoppedOrChanged();
        return;
    }
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    EXPECT_EQ(world().files.CopiesTo(c.appFolder + u"readme.txt").size(), 1u) << "the update goes into that folder";
    ASSERT_EQ(world().processes.started.size(), 1u);
    EXPECT_EQ(world().processes.Last()->currentDirectory, c.appFolder);
}

TEST_P(Preflight, UnattendedShowsNothing) {
    StartUnattended();
    // Passed, the update restarts through the service, and there is none here to start.
    EXPECT_EQ(RunUpdater(), GetParam().message ? 5 : 4);
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    if (GetParam().message) {
        ExpectNothingStoppedOrChanged();
    } else {
        EXPECT_EQ(Dialog().outcome, sim::Dialog::Outcome::Ended);
        EXPECT_EQ(world().files.CopiesTo(GetParam().appFolder + u"readme.txt").size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Preflight, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, PreflightLooksInTheWorkingFolderAndReadsTheSixtyFourBitView) {
    world().processes.currentDirectory = u"C:\\Elsewhere";
    world().files.AddFolder(u"C:\\Elsewhere");
    RunUpdater();
    EXPECT_EQ(Messages(), std::vector<os::String>{kNoExe});
    ASSERT_FALSE(UpdateCalls().empty());
    EXPECT_EQ(UpdateCalls()[0].op, sim::FileCall::Op::GetAttributes);
    EXPECT_EQ(UpdateCalls()[0].path, u"TarnVosk.exe") << "a path relative to the working folder";
}

TEST_F(UpdaterTest, PreflightOpensBothKeysForReadingOnly) {
    world().registry.DeleteKey(ids::kRemotesKey);
    world().files.AddFolder(u"C:\\Program Files\\Tarn Vosk 5");
    world().registry.SetString(ids::kInstallKey, ids::kInstallPathValue, u"C:\\Program Files\\Tarn Vosk 5");
    RunUpdater();
    std::vector<std::pair<os::String, os::Dword>> opens;
    for (const auto& call : world().registry.Calls())
        if (call.op == sim::RegistryCall::Op::Open) {
            opens.emplace_back(call.path, call.access);
            EXPECT_EQ(call.options, 0u);
        }
    const std::vector<std::pair<os::String, os::Dword>> expected = {{ids::kInstallKey, 0x20119u},
                                                                    {ids::kRemotesKey, 0x20119u}};
    EXPECT_EQ(opens, expected);
}

}  // namespace
