// The simulated file system answers as the platform does where the updater relies on it.
#include "platform/os.h"
#include "platform/unique_handle.h"
#include "sim_fixture.h"

namespace {

// Full paths of 259 and 260 characters; set-up makes them without the limit.
const os::String kDest259 = u"C:\\Dest\\" + os::String(259 - 8, u'n');
const os::String kDest260 = kDest259 + u"n";
const os::String kSource260 = u"C:\\Pkg\\" + os::String(260 - 7, u's');

class SimFiles : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        auto& files = world().files;
        world().processes.currentDirectory = u"C:\\Pkg";
        files.AddFile(u"C:\\Pkg\\a.txt", "a");
        files.AddFolder(u"C:\\Pkg\\sub");
        files.AddFile(u"C:\\Dest\\ro.txt", "ro", 0x21);
        files.AddFile(u"C:\\Dest\\hidden.txt", "hidden", 0x22);
        files.AddFile(u"C:\\Dest\\busy.txt", "busy");
        files.LockFile(u"C:\\Dest\\busy.txt", 5000);
        files.AddFolder(u"C:\\Dest\\folder");
        files.AddFile(kSource260, "a");
    }
};

struct CopyCase {
    const char* name;
    const os::Char* from;
    const os::Char* to;
    os::Dword error;  // 0: copied
};
void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

class SimCopy : public SimFiles, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(SimCopy, ReportsThePlatformsErrors) {
    const CopyCase& c = GetParam();
    sim::SetLastError(0);
    const os::Bool ok = os::CopyFileW(c.from, c.to, os::kFalse);
    EXPECT_EQ(ok != 0, c.error == 0);
    EXPECT_EQ(os::GetLastError(), c.error);
    if (c.error == 0) {
        EXPECT_EQ(world().files.Content(c.to), "a");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimCopy,
    ::testing::Values(CopyCase{"relative_source_new_file", u"a.txt", u"C:\\Dest\\new.txt", 0},
                      CopyCase{"names_ignore_case", u"A.TXT", u"C:\\DEST\\FOLDER\\x", 0},
                      CopyCase{"missing_source", u"b.txt", u"C:\\Dest\\new.txt", 2},
                      CopyCase{"missing_source_folder", u"nope\\a.txt", u"C:\\Dest\\new.txt", 3},
                      CopyCase{"missing_destination_folder", u"a.txt", u"C:\\Dest\\nope\\new.txt", 3},
                      CopyCase{"read_only_destination", u"a.txt", u"C:\\Dest\\ro.txt", 5},
                      CopyCase{"hidden_destination", u"a.txt", u"C:\\Dest\\hidden.txt", 5},
                      CopyCase{"destination_in_use", u"a.txt", u"C:\\Dest\\busy.txt", 32},
                      CopyCase{"source_in_use", u"C:\\Dest\\busy.txt", u"C:\\Dest\\new.txt", 32},
                      CopyCase{"destination_is_a_folder", u"a.txt", u"C:\\Dest\\folder", 5},
                      CopyCase{"destination_of_259_characters", u"a.txt", kDest259.c_str(), 0},
                      CopyCase{"destination_of_260_characters", u"a.txt", kDest260.c_str(), 3},
                      CopyCase{"source_of_260_characters", kSource260.c_str(), u"C:\\Dest\\new.txt", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimFiles, LockEndsAtItsTime) {
    os::Sleep(5000);
    EXPECT_TRUE(os::CopyFileW(u"a.txt", u"C:\\Dest\\busy.txt", os::kFalse));
}

TEST_F(SimFiles, CreateDirectoryReportsExistingAndMissingParent) {
    EXPECT_TRUE(os::CreateDirectoryW(u"C:\\Dest\\made"));
    EXPECT_TRUE(world().files.IsFolder(u"C:\\Dest\\made"));
    EXPECT_FALSE(os::CreateDirectoryW(u"C:\\Dest\\made"));
    EXPECT_EQ(os::GetLastError(), 183u);
    EXPECT_FALSE(os::CreateDirectoryW(u"C:\\Dest\\ro.txt"));
    EXPECT_EQ(os::GetLastError(), 183u);
    EXPECT_FALSE(os::CreateDirectoryW(u"C:\\None\\made"));
    EXPECT_EQ(os::GetLastError(), 3u);
}

TEST_F(SimFiles, AttributesOfFilesFoldersAndMissingPaths) {
    EXPECT_EQ(os::GetFileAttributesW(u"a.txt"), 0x20u);
    EXPECT_EQ(os::GetFileAttributesW(u"sub"), 0x10u);
    EXPECT_EQ(os::GetFileAttributesW(u"none.txt"), os::kInvalidFileAttributes);
    EXPECT_EQ(os::GetLastError(), 2u);
    EXPECT_EQ(os::GetFileAttributesW(u"none\\x.txt"), os::kInvalidFileAttributes);
    EXPECT_EQ(os::GetLastError(), 3u);
}

std::vector<os::String> List(const os::Char* pattern) {
    std::vector<os::String> names;
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW(pattern, &data));
    if (!find) return names;
    do names.emplace_back(data.fileName);
    while (os::FindNextFileW(find.get(), &data));
    EXPECT_EQ(os::GetLastError(), 18u);
    return names;
}

TEST_F(SimFiles, SearchListsDotsFirstThenNamesInUpperCaseOrder) {
    for (const auto* name : {u"b", u"_x", u"A.dll", u"a_", u"Z", u".git"}) world().files.AddFile(u"C:\\Pkg\\sub\\" + os::String(name), "");
    EXPECT_EQ(List(u"sub\\*.*"), (std::vector<os::String>{u".", u"..", u".git", u"A.dll", u"a_", u"b", u"Z", u"_x"}));
    EXPECT_EQ(List(u"C:\\*.*"), (std::vector<os::String>{u"Dest", u"Pkg"})) << "a drive's root has no dots";
    EXPECT_TRUE(List(u"missing\\*.*").empty());
    EXPECT_EQ(os::GetLastError(), 3u);
}

// Folders must leave room for an 8.3 name; everything else stops at 259 characters.
TEST_F(SimFiles, PathsPastTheLimitFailAsWithoutTheLongPathOptIn) {
    const os::String folder247 = u"C:\\Dest\\" + os::String(247 - 8, u'f');
    EXPECT_TRUE(os::CreateDirectoryW(folder247.c_str()));
    EXPECT_FALSE(os::CreateDirectoryW((folder247 + u"g").c_str()));
    EXPECT_EQ(os::GetLastError(), 206u);
    EXPECT_FALSE(world().files.Exists(folder247 + u"g"));

    world().files.AddFile(kDest260, "long");
    EXPECT_EQ(os::GetFileAttributesW(kDest259.c_str()), os::kInvalidFileAttributes);
    EXPECT_EQ(os::GetLastError(), 2u);
    EXPECT_EQ(os::GetFileAttributesW(kDest260.c_str()), os::kInvalidFileAttributes);
    EXPECT_EQ(os::GetLastError(), 3u) << "there, but out of reach";

    const os::String deep = u"C:\\Dest\\" + os::String(248, u'd');  // 256 characters
    world().files.AddFile(deep + u"\\x", "");
    EXPECT_EQ(List((deep + u"\\*").c_str()), (std::vector<os::String>{u".", u"..", u"x"}));
    EXPECT_TRUE(List((deep + u"\\*.*").c_str()).empty()) << "260 characters";
    EXPECT_EQ(os::GetLastError(), 3u);
}

TEST_F(SimFiles, SearchRefusedOrBrokenOffEndsWithItsError) {
    for (const auto* name : {u"1", u"2", u"3"}) world().files.AddFile(u"C:\\Pkg\\sub\\" + os::String(name), "");
    world().files.DenySearch(u"C:\\Pkg\\sub", os::kErrorPathNotFound);
    EXPECT_TRUE(List(u"sub\\*.*").empty());
    EXPECT_EQ(os::GetLastError(), 3u);

    world().files.DenySearch(u"C:\\Pkg\\sub", 0);
    world().files.BreakSearch(u"C:\\Pkg\\sub", 3, os::kErrorNetNameDeleted);
    std::vector<os::String> names;
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW(u"sub\\*.*", &data));
    ASSERT_TRUE(find);
    do names.emplace_back(data.fileName);
    while (os::FindNextFileW(find.get(), &data));
    EXPECT_EQ(os::GetLastError(), 64u);
    EXPECT_EQ(names, (std::vector<os::String>{u".", u"..", u"1"}));
    EXPECT_FALSE(os::FindNextFileW(find.get(), &data)) << "broken off for good";
    EXPECT_EQ(os::GetLastError(), 64u);
}

// Attribute changes keep what cannot be set that way and pass a file's sharing.
TEST_F(SimFiles, SetAttributesChangesOnlyWhatItCanSet) {
    EXPECT_TRUE(os::SetFileAttributesW(u"C:\\Dest\\ro.txt", os::kFileAttributeNormal));
    EXPECT_EQ(os::GetFileAttributesW(u"C:\\Dest\\ro.txt"), 0u);
    EXPECT_TRUE(os::SetFileAttributesW(u"sub", os::kFileAttributeHidden));
    EXPECT_EQ(os::GetFileAttributesW(u"sub"), 0x12u) << "still a folder";
    EXPECT_TRUE(os::SetFileAttributesW(u"C:\\Dest\\busy.txt", 0x21)) << "in use, but attributes pass";
    EXPECT_FALSE(os::SetFileAttributesW(u"C:\\Dest\\none.txt", 0x20));
    EXPECT_EQ(os::GetLastError(), 2u);
    world().files.DenyChanges(u"C:\\Dest");
    EXPECT_FALSE(os::SetFileAttributesW(u"C:\\Dest\\hidden.txt", 0x20));
    EXPECT_EQ(os::GetLastError(), 5u);
}

struct CreateCase {
    const char* name;
    const os::Char* path;
    os::Dword disposition;
    os::Dword error;  // 0: opened
};
void PrintTo(const CreateCase& c, std::ostream* out) { *out << c.name; }

class SimCreate : public SimFiles, public ::testing::WithParamInterface<CreateCase> {
protected:
    void SetUp() override {
        SimFiles::SetUp();
        world().files.AddFolder(u"C:\\Locked\\In");
        world().files.DenyWrite(u"C:\\Locked");
        world().files.AddFile(u"C:\\Program Files\\App\\x.dll", "x");
        world().files.DenyChanges(u"C:\\Program Files\\App");
    }
};

TEST_P(SimCreate, OpensOrFailsAsThePlatformDoes) {
    const CreateCase& c = GetParam();
    os::UniqueFile file(os::CreateFileW(c.path, os::kGenericWrite, 0, c.disposition, os::kFileAttributeNormal));
    EXPECT_EQ(static_cast<bool>(file), c.error == 0);
    if (c.error) {
        EXPECT_EQ(os::GetLastError(), c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimCreate,
    ::testing::Values(CreateCase{"new_file", u"C:\\Dest\\new.txt", os::kCreateNew, 0},
                      CreateCase{"new_over_an_existing_file", u"C:\\Dest\\ro.txt", os::kCreateNew, 80},
                      CreateCase{"new_in_a_missing_folder", u"C:\\Nope\\new.txt", os::kCreateNew, 3},
                      CreateCase{"new_where_nothing_may_be_created", u"C:\\Locked\\new.txt", os::kCreateNew, 5},
                      CreateCase{"new_below_such_a_folder", u"C:\\Locked\\In\\new.txt", os::kCreateNew, 0},
                      CreateCase{"new_where_nothing_may_change", u"C:\\Program Files\\App\\new.txt",
                                 os::kCreateNew, 5},
                      CreateCase{"new_of_260_characters", kDest260.c_str(), os::kCreateNew, 3},
                      CreateCase{"existing", u"a.txt", os::kOpenExisting, 0},
                      CreateCase{"existing_in_use", u"C:\\Dest\\busy.txt", os::kOpenExisting, 32},
                      CreateCase{"existing_missing", u"none.txt", os::kOpenExisting, 2},
                      CreateCase{"always_not_modelled", u"C:\\Dest\\new.txt", 2, 87}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimFiles, FileOpenedToBeDeletedOnCloseGoesWithItsHandle) {
    {
        os::UniqueFile kept(os::CreateFileW(u"C:\\Dest\\kept.tmp", os::kGenericWrite, 0, os::kCreateNew, 0));
        os::UniqueFile scratch(os::CreateFileW(u"C:\\Dest\\scratch.tmp", os::kGenericWrite | os::kDelete, 0,
                                               os::kCreateNew, os::kFileFlagDeleteOnClose));
        ASSERT_TRUE(kept && scratch);
        EXPECT_TRUE(world().files.Exists(u"C:\\Dest\\scratch.tmp")) << "there while it is open";
    }
    EXPECT_FALSE(world().files.Exists(u"C:\\Dest\\scratch.tmp"));
    EXPECT_TRUE(world().files.Exists(u"C:\\Dest\\kept.tmp"));
}

TEST_F(SimFiles, MailslotNamesStayOutOfTheFileSystem) {
    os::UniqueFile slot(os::CreateFileW(u"\\\\.\\mailslot\\none", os::kGenericWrite, 1, os::kOpenExisting, 0));
    EXPECT_FALSE(slot);
    EXPECT_EQ(os::GetLastError(), 2u);
    for (const auto& call : world().files.Calls()) EXPECT_NE(call.op, sim::FileCall::Op::CreateFile);
}

}  // namespace
