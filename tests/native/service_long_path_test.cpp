// Paths that do not fit the service's buffers are refused, never launched cut off.
#include <gtest/gtest.h>

#include <optional>

#include "service_fixture.h"

namespace {

// "C:\aaa...a" + tail, exactly length characters long.
os::String PathOfLength(std::size_t length, const os::String& tail = u"") {
    os::String path = u"C:\\";
    path.append(length - path.size() - tail.size(), u'a');
    return path + tail;
}

struct LongPathCase {
    const char* name;
    std::optional<os::String> modulePath;
    std::optional<os::String> currentDirectory;
    const char* progress;
    os::Dword stoppedWith;
    os::String servicePath;                 // as left after the run
    std::optional<os::String> launchedFrom;  // the working folder of a launched child; nullopt: no launch
};

void PrintTo(const LongPathCase& c, std::ostream* out) { *out << c.name; }

class LongPaths : public ServiceTest, public ::testing::WithParamInterface<LongPathCase> {};

TEST_P(LongPaths, LaunchOnlyFromAPathThatFits) {
    const LongPathCase& c = GetParam();
    world().processes.modulePath = c.modulePath;
    world().processes.currentDirectory = c.currentDirectory;
    MainApp().exitAfterMs = 1500;
    RunHost();

    EXPECT_EQ(ProgressText(), c.progress);
    EXPECT_EQ(LastStatus().currentState, os::kServiceStopped);
    EXPECT_EQ(LastStatus().win32ExitCode, c.stoppedWith);
    const auto stored = world().registry.Value(ids::kProductKey, kPath);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data, sim::Bytes(c.servicePath));
    if (c.launchedFrom) {
        ASSERT_EQ(world().processes.started.size(), 1u);
        const auto& child = *world().processes.started[0];
        EXPECT_EQ(child.currentDirectory, *c.launchedFrom);
        EXPECT_EQ(child.commandLine, u"\"" + *c.launchedFrom + u"\\TarnVosk.exe\"");
        EXPECT_LE(child.commandLine.size() + 1, 512u);
    } else {
        EXPECT_EQ(world().processes.createCalls, 0);
    }
}

const os::String kService = u"\\TarnVoskService.exe";
constexpr const char* kLaunched = "0 100 101 102 103 104 106 107 108 109 112 113 114 117 118 1";
constexpr const char* kLaunchedFromCurrentFolder = "0 100 101 102 103 105 106 107 108 109 112 113 114 117 118 1";
constexpr const char* kModulePathRefused = "0 100 101 102 103 104 106 115 116 118 1";
constexpr const char* kCurrentFolderRefused = "0 100 101 102 103 105 106 115 116 118 1";

INSTANTIATE_TEST_SUITE_P(
    Table, LongPaths,
    ::testing::Values(
        LongPathCase{"module_path_of_509_characters_fits", PathOfLength(509, kService), std::nullopt, kLaunched, 0,
                     u"\"" + PathOfLength(489) + u"\\TarnVosk.exe\"", PathOfLength(489)},
        LongPathCase{"module_path_of_510_characters_was_cut_off", PathOfLength(510, kService), std::nullopt,
                     kModulePathRefused, os::kErrorFilenameExcedRange, PathOfLength(510, kService).substr(0, 509),
                     std::nullopt},
        LongPathCase{"module_path_far_too_long", PathOfLength(700, kService), u"C:\\Package", kModulePathRefused,
                     os::kErrorFilenameExcedRange, PathOfLength(700, kService).substr(0, 509), std::nullopt},
        LongPathCase{"folder_of_496_characters_fills_the_command_line", PathOfLength(502, u"\\x.exe"),
                     std::nullopt, kLaunched, 0, u"\"" + PathOfLength(496) + u"\\TarnVosk.exe\"", PathOfLength(496)},
        LongPathCase{"folder_of_497_characters_overflows_the_command_line", PathOfLength(503, u"\\x.exe"),
                     std::nullopt, kModulePathRefused, os::kErrorFilenameExcedRange, PathOfLength(503, u"\\x.exe"),
                     std::nullopt},
        LongPathCase{"current_folder_of_496_characters_fits", std::nullopt, PathOfLength(496),
                     kLaunchedFromCurrentFolder, 0, u"\"" + PathOfLength(496) + u"\\TarnVosk.exe\"",
                     PathOfLength(496)},
        LongPathCase{"current_folder_of_509_characters_overflows_the_command_line", std::nullopt,
                     PathOfLength(509), kCurrentFolderRefused, os::kErrorFilenameExcedRange, PathOfLength(509),
                     std::nullopt},
        LongPathCase{"current_folder_of_510_characters_does_not_fit", std::nullopt, PathOfLength(510),
                     kCurrentFolderRefused, os::kErrorFilenameExcedRange, u"", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
