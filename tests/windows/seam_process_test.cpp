#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "platform/unique_handle.h"
#include "support/files.h"
#include "support/standin.h"
#include "support/wait.h"

namespace {

const os::Char* C(const std::wstring& text) { return reinterpret_cast<const os::Char*>(text.c_str()); }
std::wstring Wide(const os::Char* text) { return reinterpret_cast<const wchar_t*>(text); }

class SeamProcess : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = e2e::MakeScratchFolder(L"seam-process");
        ASSERT_EQ(e2e::PlaceStandin(folder_), 0u);
    }
    void TearDown() override { e2e::RemoveFolder(folder_); }
    std::wstring folder_;
};

// Started as the service host starts the main application: quoted path, no
// window, the folder without its trailing backslash, a 104-byte start-up record.
TEST_F(SeamProcess, StartsTheApplicationWithTheGivenLineAndFolderAndTerminatesIt) {
    standin::Config config;
    config.ignoreClose = true;
    ASSERT_EQ(e2e::WriteStandinConfig(folder_, config), 0u);
    const std::wstring folderWithoutSlash = folder_.substr(0, folder_.size() - 1);
    std::wstring commandLine = L"\"" + folder_ + L"TarnVosk.exe\"";

    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    os::ProcessInformation info{};
    ASSERT_TRUE(os::CreateProcessW(nullptr, reinterpret_cast<os::Char*>(commandLine.data()), os::kFalse,
                                   os::kCreateNoWindow | os::kCreateDefaultErrorMode | os::kNormalPriorityClass,
                                   nullptr, C(folderWithoutSlash), &startup, &info));
    os::UniqueProcess process(info.process);
    os::UniqueThread thread(info.thread);
    EXPECT_NE(info.processId, 0u);

    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
            auto run = e2e::FindRun(folder_, info.processId);
            return run && run->ready;
        },
        e2e::kStartBound));
    EXPECT_EQ(os::WaitForSingleObject(process.get(), 1000), os::kWaitTimeout);
    ASSERT_TRUE(os::TerminateProcess(process.get(), 1));
    EXPECT_EQ(os::WaitForSingleObject(process.get(), 30000), os::kWaitObject0);
    DWORD exitCode = 0;
    ASSERT_TRUE(::GetExitCodeProcess(process.get(), &exitCode));
    EXPECT_EQ(exitCode, 1u);

    auto run = e2e::FindRun(folder_, info.processId);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->commandLine, common::Narrow(commandLine));
    EXPECT_EQ(run->cwd, common::Narrow(folderWithoutSlash));
    EXPECT_FALSE(run->exitCode) << "a terminated process logs no exit";
}

// The folder a child is started in, as it reports it, given `folder` for its current folder
// while this process runs in `callerFolder`; empty when it did not start.
std::string StartedIn(const std::wstring& standinFolder, const std::wstring& folder, const std::wstring& callerFolder) {
    wchar_t before[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH + 1, before);
    if (!::SetCurrentDirectoryW(callerFolder.c_str())) return {};
    std::wstring commandLine = L"\"" + standinFolder + L"TarnVosk.exe\"";
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    os::ProcessInformation info{};
    const bool started = os::CreateProcessW(nullptr, reinterpret_cast<os::Char*>(commandLine.data()), os::kFalse,
                                            os::kCreateNoWindow, nullptr, C(folder), &startup, &info);
    ::SetCurrentDirectoryW(before);
    if (!started) return {};
    os::UniqueProcess process(info.process);
    os::UniqueThread thread(info.thread);
    const bool ready = e2e::WaitUntil(
        [&] {
            auto run = e2e::FindRun(standinFolder, info.processId);
            return run && run->ready;
        },
        e2e::kStartBound);
    os::TerminateProcess(process.get(), 1);
    os::WaitForSingleObject(process.get(), 30000);
    const auto run = e2e::FindRun(standinFolder, info.processId);
    return ready && run ? run->cwd : std::string();
}

// "C:" alone is the current folder of drive C, not its root: what the simulation's
// CreateProcessW does with a drive-relative folder.
TEST_F(SeamProcess, ABareDriveIsTheCurrentFolderOfThatDrive) {
    standin::Config config;
    config.ignoreClose = true;
    ASSERT_EQ(e2e::WriteStandinConfig(folder_, config), 0u);
    const std::wstring folderWithoutSlash = folder_.substr(0, folder_.size() - 1);
    const std::wstring drive = folder_.substr(0, 2);  // "C:"

    EXPECT_EQ(StartedIn(folder_, drive, folder_), common::Narrow(folderWithoutSlash));
    EXPECT_EQ(StartedIn(folder_, drive + L"\\", folder_), common::Narrow(drive + L"\\"));
}

TEST_F(SeamProcess, AMissingProgramFailsWithFileNotFound) {
    std::wstring commandLine = L"\"" + folder_ + L"missing\\TarnVosk.exe\"";
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    os::ProcessInformation info{};
    EXPECT_FALSE(os::CreateProcessW(nullptr, reinterpret_cast<os::Char*>(commandLine.data()), os::kFalse, 0, nullptr,
                                    C(folder_), &startup, &info));
    // Windows reports 3 for a missing folder on the way and 2 for a missing file.
    const os::Dword error = os::GetLastError();
    EXPECT_TRUE(error == os::kErrorFileNotFound || error == os::kErrorPathNotFound) << error;
}

TEST(SeamOwnProcess, ReportsItsModulePathAndFolder) {
    os::Char path[512] = {};
    const os::Dword length = os::GetModuleFileNameW(nullptr, path, 510);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, os::String(path).size());
    EXPECT_EQ(Wide(path), e2e::BinFolder() + L"seam_e2e.exe");

    os::Char folder[512] = {};
    const os::Dword folderLength = os::GetCurrentDirectoryW(510, folder);
    EXPECT_EQ(folderLength, os::String(folder).size());
    EXPECT_EQ(::GetFileAttributesW(Wide(folder).c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// A path that does not fit is cut at the buffer's end and the buffer's size is
// returned: what a caller must detect to refuse it. (Windows puts a NUL in the
// last place; Wine does not, so neither may be relied on.)
TEST(SeamOwnProcess, ShortBuffersAreReportedNotOverrun) {
    os::Char path[8];
    std::fill(std::begin(path), std::end(path), u'#');
    EXPECT_EQ(os::GetModuleFileNameW(nullptr, path, 5), 5u);
    EXPECT_EQ(os::GetLastError(), os::kErrorInsufficientBuffer);
    EXPECT_EQ(path[5], u'#');

    os::Char folder[8];
    std::fill(std::begin(folder), std::end(folder), u'#');
    os::Char full[512] = {};
    const os::Dword needed = os::GetCurrentDirectoryW(512, full) + 1;
    ASSERT_GT(needed, 5u);
    EXPECT_EQ(os::GetCurrentDirectoryW(5, folder), needed) << "the size needed, NUL included";
    EXPECT_EQ(folder[5], u'#');
}

}  // namespace
