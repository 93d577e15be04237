// The simulated file system's test-only abilities and what the contract table
// cannot arrange in both worlds; how it answers the updater's calls is held to
// Windows by tests/contract/files_contract.cpp.
#include "platform/os.h"
#include "platform/unique_handle.h"
#include "sim_fixture.h"

namespace {

class SimFiles : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        auto& files = world().files;
        world().processes.currentDirectory = u"C:\\Pkg";
        files.AddFile(u"C:\\Pkg\\a.txt", "a");
        files.AddFolder(u"C:\\Pkg\\sub");
        files.AddFile(u"C:\\Dest\\hidden.txt", "hidden", 0x22);
        files.AddFile(u"C:\\Dest\\busy.txt", "busy");
        files.LockFile(u"C:\\Dest\\busy.txt", 5000);
    }
};

TEST_F(SimFiles, LockEndsAtItsTime) {
    EXPECT_FALSE(os::CopyFileW(u"a.txt", u"C:\\Dest\\busy.txt", os::kFalse));
    EXPECT_EQ(os::GetLastError(), 32u);
    os::Sleep(5000);
    EXPECT_TRUE(os::CopyFileW(u"a.txt", u"C:\\Dest\\busy.txt", os::kFalse));
}

std::vector<os::String> List(const os::Char* pattern) {
    std::vector<os::String> names;
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW(pattern, &data));
    if (!find) return names;
    do names.emplace_back(data.fileName);
    while (os::FindNextFileW(find.get(), &data));
    return names;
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

// A standard user's Program Files: readable, but nothing in it can be created or changed.
TEST_F(SimFiles, FolderDenyingChangesRefusesAttributesAndNewFiles) {
    world().files.DenyChanges(u"C:\\Dest");
    EXPECT_FALSE(os::SetFileAttributesW(u"C:\\Dest\\hidden.txt", 0x20));
    EXPECT_EQ(os::GetLastError(), 5u);
    os::UniqueFile file(os::CreateFileW(u"C:\\Dest\\new.txt", os::kGenericWrite, 0, os::kCreateNew, 0));
    EXPECT_FALSE(file);
    EXPECT_EQ(os::GetLastError(), 5u);
    EXPECT_EQ(world().files.Content(u"C:\\Dest\\hidden.txt"), "hidden");
}

// Dispositions the programs never use are refused, so that a new use shows up here first.
TEST_F(SimFiles, DispositionsNotModelledAreRefused) {
    os::UniqueFile file(os::CreateFileW(u"C:\\Dest\\new.txt", os::kGenericWrite, 0, 2 /* CREATE_ALWAYS */, 0));
    EXPECT_FALSE(file);
    EXPECT_EQ(os::GetLastError(), 87u);
}

TEST_F(SimFiles, MailslotNamesStayOutOfTheFileSystem) {
    os::UniqueFile slot(os::CreateFileW(u"\\\\.\\mailslot\\none", os::kGenericWrite, 1, os::kOpenExisting, 0));
    EXPECT_FALSE(slot);
    EXPECT_EQ(os::GetLastError(), 2u);
    for (const auto& call : world().files.Calls()) EXPECT_NE(call.op, sim::FileCall::Op::CreateFile);
}

}  // namespace
