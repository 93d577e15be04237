#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/unique_handle.h"
#include "support/files.h"
#include "support/platform.h"
#include "support/standin.h"
#include "tests/common/full_path_cases.h"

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
    DWORD destinationAttributes;  // 0: as written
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
    if (c.destinationAttributes) {
        ASSERT_TRUE(::SetFileAttributesW(destination.c_str(), c.destinationAttributes));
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
        CopyCase{"plain", 0, false, false, true, 0, false},
        // Wine run as root ignores the read-only attribute.
        CopyCase{"read_only", FILE_ATTRIBUTE_READONLY, false, false, false, os::kErrorAccessDenied, true},
        // Documented for CopyFile, as for read-only; Wine overwrites a hidden file too.
        CopyCase{"hidden", FILE_ATTRIBUTE_HIDDEN, false, false, false, os::kErrorAccessDenied, true},
        CopyCase{"held_by_a_running_program", 0, true, false, false, os::kErrorSharingViolation, false},
        // A running program's own image stays locked, under Wine too.
        CopyCase{"running_program_image", 0, false, true, false, os::kErrorSharingViolation, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the long-path opt-in, a search pattern past 259 characters fails.
TEST_F(SeamFiles, SearchPatternPastThePathLimitFails) {
    if (e2e::RunningUnderWine()) GTEST_SKIP() << "Wine lists folders past the path limit; Windows refuses with 3";
    std::wstring deep = folder_;
    while (deep.size() < 240) {
        deep += std::wstring(std::min<std::size_t>(60, 240 - deep.size()), L'd') + L"\\";
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr)) << "error " << ::GetLastError();
    }
    std::wstring last = deep + std::wstring(255 - deep.size(), L'x');  // 255 characters
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + last).c_str(), nullptr)) << "error " << ::GetLastError();
    os::FindData found{};
    os::UniqueFind fits(os::FindFirstFileW(C(last + L"\\*"), &found));  // 257
    EXPECT_TRUE(fits) << "error " << os::GetLastError();
    fits.reset();
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + last + L"\\y").c_str(), nullptr)) << "error " << ::GetLastError();
    os::UniqueFind beyond(os::FindFirstFileW(C(last + L"\\y\\*.*"), &found));  // 261
    const os::Dword error = beyond ? 0 : os::GetLastError();
    EXPECT_FALSE(beyond);
    EXPECT_EQ(error, os::kErrorPathNotFound);
}

// What the mirror does before a copy: read-only and hidden go, the rest stays, and
// the copy then gets through.
TEST_F(SeamFiles, AttributesClearedLetTheCopyThrough) {
    const std::wstring source = folder_ + L"new.ini";
    const std::wstring destination = folder_ + L"desktop.ini";
    ASSERT_EQ(e2e::WriteWholeFile(source, "new"), 0u);
    ASSERT_EQ(e2e::WriteWholeFile(destination, "old"), 0u);
    const DWORD blocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(::SetFileAttributesW(destination.c_str(), blocking | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(os::SetFileAttributesW(C(destination), FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(os::GetFileAttributesW(C(destination)) & (blocking | FILE_ATTRIBUTE_DIRECTORY), 0u);
    EXPECT_TRUE(os::CopyFileW(C(source), C(destination), os::kFalse)) << "error " << os::GetLastError();
    EXPECT_EQ(e2e::ReadWholeFile(destination), "new");
}

// The pre-flight's write check: created only where no file of that name is, and
// gone with its handle.
TEST_F(SeamFiles, ScratchFileOpenedToBeDeletedOnCloseGoesWithItsHandle) {
    const std::wstring scratch = folder_ + L"~scratch.tmp";
    {
        os::UniqueFile file(os::CreateFileW(C(scratch), os::kGenericWrite | os::kDelete, 0, os::kCreateNew,
                                            os::kFileAttributeTemporary | os::kFileFlagDeleteOnClose));
        ASSERT_TRUE(file) << "error " << os::GetLastError();
        EXPECT_TRUE(e2e::Exists(scratch)) << "there while it is open";
    }
    EXPECT_FALSE(e2e::Exists(scratch));

    ASSERT_EQ(e2e::WriteWholeFile(scratch, "someone's"), 0u);
    os::UniqueFile again(os::CreateFileW(C(scratch), os::kGenericWrite | os::kDelete, 0, os::kCreateNew,
                                         os::kFileAttributeTemporary | os::kFileFlagDeleteOnClose));
    EXPECT_FALSE(again);
    EXPECT_EQ(os::GetLastError(), os::kErrorFileExists);
    EXPECT_EQ(e2e::ReadWholeFile(scratch), "someone's");
}

std::wstring Expand(std::wstring text, const std::wstring& cwd) {
    for (const auto& [token, value] : {std::pair<std::wstring, std::wstring>{L"{cwd}", cwd}, {L"{drive}", cwd.substr(0, 2)}})
        for (auto at = text.find(token); at != std::wstring::npos; at = text.find(token))
            text.replace(at, token.size(), value);
    return text;
}

class SeamFullPath : public SeamFiles, public ::testing::WithParamInterface<contract::FullPathCase> {
protected:
    void SetUp() override {
        SeamFiles::SetUp();
        wchar_t before[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, before);
        before_ = before;
        ASSERT_TRUE(::SetCurrentDirectoryW(folder_.c_str()));
    }
    void TearDown() override {
        ::SetCurrentDirectoryW(before_.c_str());
        SeamFiles::TearDown();
    }
    std::wstring before_;
};

TEST_P(SeamFullPath, IsMadeAsTheSimulationMakesIt) {
    const std::wstring cwd = folder_.substr(0, folder_.size() - 1);  // the current folder keeps no backslash
    const std::wstring path = Expand(Wide(GetParam().path), cwd);
    os::Char buffer[1024] = {};
    const os::Dword length = os::GetFullPathNameW(C(path), 1024, buffer, nullptr);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(buffer), length), Expand(Wide(GetParam().full), cwd));
}

INSTANTIATE_TEST_SUITE_P(Table, SeamFullPath, ::testing::ValuesIn(contract::kFullPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SeamStrings, OrdinalComparisonIgnoresCaseAsTheFileSystemDoes) {
    EXPECT_EQ(os::CompareStringOrdinal(u"C:\\Package\\x", 11, u"c:\\PACKAGE\\", 11, os::kTrue), os::kCstrEqual);
    EXPECT_EQ(os::CompareStringOrdinal(u"\u00fcbung", -1, u"\u00dcBUNG", -1, os::kTrue), os::kCstrEqual);
    EXPECT_EQ(os::CompareStringOrdinal(u"\u043f\u0430\u043f\u043a\u0430", -1, u"\u041f\u0410\u041f\u041a\u0410", -1,
                                       os::kTrue),
              os::kCstrEqual);
    EXPECT_EQ(os::CompareStringOrdinal(u"strasse", -1, u"stra\u00dfe", -1, os::kTrue), os::kCstrLessThan);
    EXPECT_EQ(os::CompareStringOrdinal(u"_", -1, u"a", -1, os::kTrue), os::kCstrGreaterThan);
    EXPECT_EQ(os::CompareStringOrdinal(u"C:\\apps", -1, u"C:\\Apps", -1, os::kFalse), os::kCstrGreaterThan);
}

}  // namespace
