#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/unique_handle.h"
#include "support/files.h"
#include "support/platform.h"
#include "support/standin.h"

namespace {

const os::Char* C(const std::wstring& text) { return reinterpret_cast<const os::Char*>(text.c_str()); }
std::wstring Wide(const os::Char* text) { return reinterpret_cast<const wchar_t*>(text); }

class SeamFiles : public ::testing::Test {
protected:
    void SetUp() override { folder_ = e2e::MakeScratchFolder(L"seam-files"); }
    void TearDown() override { e2e::RemoveFolder(folder_); }
    std::wstring folder_;
};

TEST_F(SeamFiles, SearchListsEveryEntryWithItsDirectoryBit) {
    ASSERT_EQ(e2e::WriteWholeFile(folder_ + L"TarnVosk.exe", "x"), 0u);
    ASSERT_EQ(e2e::WriteWholeFile(folder_ + L".hidden-name", "x"), 0u);
    ASSERT_TRUE(os::CreateDirectoryW(C(folder_ + L"vcruntime140")));

    std::map<std::wstring, bool> entries;  // name -> is a directory
    os::FindData found{};
    os::UniqueFind find(os::FindFirstFileW(C(folder_ + L"*.*"), &found));
    ASSERT_TRUE(find);
    do {
        entries[Wide(found.fileName)] = (found.fileAttributes & os::kFileAttributeDirectory) != 0;
    } while (os::FindNextFileW(find.get(), &found));
    EXPECT_EQ(os::GetLastError(), os::kErrorNoMoreFiles);

    const std::map<std::wstring, bool> expected = {
        {L".", true}, {L"..", true}, {L".hidden-name", false}, {L"TarnVosk.exe", false}, {L"vcruntime140", true}};
    EXPECT_EQ(entries, expected);
}

TEST_F(SeamFiles, ProbesAndCreatesLikeTheUpdaterExpects) {
    EXPECT_EQ(os::GetFileAttributesW(C(folder_ + L"TarnVosk.exe")), os::kInvalidFileAttributes);
    EXPECT_NE(os::GetFileAttributesW(C(folder_)) & os::kFileAttributeDirectory, 0u);
    ASSERT_TRUE(os::CreateDirectoryW(C(folder_ + L"sub")));
    EXPECT_FALSE(os::CreateDirectoryW(C(folder_ + L"sub")));
    EXPECT_EQ(os::GetLastError(), os::kErrorAlreadyExists);
}

struct CopyCase {
    const char* name;
    bool readOnlyDestination;
    bool destinationHeld;     // open without sharing in another process
    bool destinationRunning;  // the image of a running program
    bool copies;
    os::Dword error;
    bool differsUnderWine;
};

class SeamCopy : public SeamFiles, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(SeamCopy, OverwritesOrFailsWithThePlatformsError) {
    const CopyCase& c = GetParam();
    if (c.differsUnderWine && e2e::RunningUnderWine())
        GTEST_SKIP() << "Wine lets this copy through; Windows refuses it with " << c.error;
    const std::wstring source = folder_ + L"new.dll";
    const std::wstring destination =
        folder_ + (c.destinationRunning ? L"installed\\TarnVosk.exe" : L"installed\\old.dll");
    ASSERT_EQ(e2e::WriteWholeFile(source, "new build"), 0u);
    ASSERT_TRUE(os::CreateDirectoryW(C(folder_ + L"installed")));
    if (!c.destinationRunning) {
        ASSERT_EQ(e2e::WriteWholeFile(destination, "old build"), 0u);
    }
    if (c.readOnlyDestination) {
        ASSERT_TRUE(::SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_READONLY));
    }

    e2e::StartResult holder;
    if (c.destinationHeld || c.destinationRunning) {
        ASSERT_EQ(e2e::PlaceStandin(folder_ + L"installed\\"), 0u);
        standin::Config config;
        config.mailslot = config.event = config.mapping = false;
        if (c.destinationHeld) config.holdFiles = {"old.dll"};
        ASSERT_EQ(e2e::WriteStandinConfig(folder_ + L"installed\\", config), 0u);
        holder = e2e::StartStandin(folder_ + L"installed\\");
        ASSERT_TRUE(holder.process);
    }

    const os::Bool copied = os::CopyFileW(C(source), C(destination), os::kFalse);
    const os::Dword error = copied ? 0 : os::GetLastError();
    EXPECT_EQ(copied != 0, c.copies);
    EXPECT_EQ(error, c.error);
    holder.process.Terminate();
    if (!c.destinationRunning) {
        EXPECT_EQ(e2e::ReadWholeFile(destination), c.copies ? "new build" : "old build");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, SeamCopy,
    ::testing::Values(
        CopyCase{"plain", false, false, false, true, 0, false},
        // Wine run as root ignores the read-only attribute.
        CopyCase{"read_only", true, false, false, false, os::kErrorAccessDenied, true},
        CopyCase{"held_by_a_running_program", false, true, false, false, os::kErrorSharingViolation, false},
        // A running program's own image stays locked, under Wine too.
        CopyCase{"running_program_image", false, false, true, false, os::kErrorSharingViolation, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
