// The simulation makes full paths and compares names as the platform does.
#include <string>

#include "platform/os.h"
#include "platform/sim/text.h"
#include "sim_fixture.h"
#include "tests/common/full_path_cases.h"

namespace {

os::String Expand(os::String text, const os::String& cwd) {
    for (const auto& [token, value] : {std::pair<os::String, os::String>{u"{cwd}", cwd}, {u"{drive}", cwd.substr(0, 2)}})
        for (auto at = text.find(token); at != os::String::npos; at = text.find(token))
            text.replace(at, token.size(), value);
    return text;
}

class FullPath : public SimTest, public ::testing::WithParamInterface<contract::FullPathCase> {};

TEST_P(FullPath, IsMadeAsThePlatformMakesIt) {
    const os::String cwd = u"C:\\Pkg\\Sub";
    world().processes.currentDirectory = cwd;
    const os::String path = Expand(GetParam().path, cwd);
    os::Char buffer[os::kMaxPath] = {};
    const os::Dword length = os::GetFullPathNameW(path.c_str(), os::kMaxPath, buffer, nullptr);
    EXPECT_EQ(os::String(buffer, length), Expand(GetParam().full, cwd));
}

INSTANTIATE_TEST_SUITE_P(Table, FullPath, ::testing::ValuesIn(contract::kFullPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, FullPathAsksForTheRoomItNeedsAndNamesItsFilePart) {
    world().processes.currentDirectory = u"C:\\Pkg";
    os::Char small[8] = {u'x'};
    EXPECT_EQ(os::GetFullPathNameW(u"name.txt", 8, small, nullptr), 16u) << "15 characters and the NUL";
    EXPECT_EQ(small[0], u'x') << "left as it was";

    os::Char buffer[16] = {};
    os::Char* part = nullptr;
    EXPECT_EQ(os::GetFullPathNameW(u"name.txt", 16, buffer, &part), 15u);
    EXPECT_EQ(os::String(buffer), u"C:\\Pkg\\name.txt");
    EXPECT_EQ(part, buffer + 7);
    EXPECT_EQ(os::GetFullPathNameW(u"sub\\", 16, buffer, &part), 11u);
    EXPECT_EQ(part, nullptr) << "a path ending with a backslash has no file part";

    EXPECT_EQ(os::GetFullPathNameW(u"", 16, buffer, nullptr), 0u);
    EXPECT_EQ(os::GetLastError(), os::kErrorInvalidName);
}

// The file calls resolve paths the same way: "C:/Pkg/a.txt." is C:\Pkg\a.txt.
TEST_F(SimTest, FileCallsTakeTheFullPath) {
    world().processes.currentDirectory = u"C:\\Pkg";
    world().files.AddFile(u"C:\\Pkg\\a.txt", "a");
    EXPECT_EQ(os::GetFileAttributesW(u"C:/Pkg/a.txt."), 0x20u);
    EXPECT_EQ(os::GetFileAttributesW(u"\\Pkg\\a.txt"), 0x20u);
    EXPECT_EQ(os::GetFileAttributesW(u"C:a.txt"), 0x20u);
}

struct CompareCase {
    const char* name;
    const os::Char* a;
    const os::Char* b;
    os::Bool ignoreCase;
    int result;
};
void PrintTo(const CompareCase& c, std::ostream* out) { *out << c.name; }

class Compare : public SimTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(Compare, GoesByCodeUnitsAndTheUpperCaseTable) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(os::CompareStringOrdinal(c.a, -1, c.b, -1, c.ignoreCase), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Compare,
    ::testing::Values(CompareCase{"equal", u"C:\\Apps", u"C:\\Apps", os::kFalse, os::kCstrEqual},
                      CompareCase{"case_counts", u"C:\\apps", u"C:\\Apps", os::kFalse, os::kCstrGreaterThan},
                      CompareCase{"case_ignored", u"C:\\apps", u"C:\\APPS", os::kTrue, os::kCstrEqual},
                      CompareCase{"latin_1_case_ignored", u"\u00fcbung", u"\u00dcBUNG", os::kTrue, os::kCstrEqual},
                      CompareCase{"cyrillic_case_ignored", u"\u043f\u0430\u043f\u043a\u0430",
                                  u"\u041f\u0410\u041f\u041a\u0410", os::kTrue, os::kCstrEqual},
                      CompareCase{"no_linguistic_folding", u"strasse", u"stra\u00dfe", os::kTrue, os::kCstrLessThan},
                      CompareCase{"shorter_first", u"C:\\App", u"C:\\Apps", os::kTrue, os::kCstrLessThan},
                      CompareCase{"upper_case_folding", u"_", u"a", os::kTrue, os::kCstrGreaterThan}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, CompareTakesCountsAndRefusesNullText) {
    EXPECT_EQ(os::CompareStringOrdinal(u"C:\\Package\\x", 11, u"c:\\package\\", 11, os::kTrue), os::kCstrEqual);
    EXPECT_EQ(os::CompareStringOrdinal(nullptr, 0, u"", 0, os::kTrue), 0);
    EXPECT_EQ(os::GetLastError(), os::kErrorInvalidParameter);
}

}  // namespace
