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


// Stream names the contract table cannot hold to Windows (Wine keeps no streams): the
// stream type, the file's own data by its stream name, a name that names no stream,
// and a stream of a read-only file or of a file in use.
struct StreamDeleteCase {
    const char* name;
    const os::Char* path;
    os::Dword error;  // 0: deleted
    bool fileStays;
    std::vector<os::String> streamsLeft;
};
void PrintTo(const StreamDeleteCase& c, std::ostream* out) { *out << c.name; }

class SimStreams : public SimFiles, public ::testing::WithParamInterface<StreamDeleteCase> {};

TEST_P(SimStreams, DeleteFileWTakesTheStreamItNames) {
    const StreamDeleteCase& c = GetParam();
    auto& files = world().files;
    for (const auto* file : {u"C:\\Pkg\\a.txt", u"C:\\Dest\\busy.txt"}) {
        files.AddStream(file, u"Zone.Identifier", "z");
        files.AddStream(file, u"Summary", "s");
    }
    files.AddFile(u"C:\\Dest\\ro.txt", "ro", 0x21);
    files.AddStream(u"C:\\Dest\\ro.txt", u"Zone.Identifier", "z");
    const os::String path = c.path[1] == u':' ? os::String(c.path) : u"C:\\Pkg\\" + os::String(c.path);
    const os::String file = path.substr(0, path.find(u':', 2));

    const bool deleted = os::DeleteFileW(c.path) != os::kFalse;

    EXPECT_EQ(deleted, c.error == 0);
    if (!deleted) {
        EXPECT_EQ(os::GetLastError(), c.error);
    }
    EXPECT_EQ(files.Exists(file), c.fileStays);
    EXPECT_EQ(files.Streams(file), c.streamsLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimStreams,
    ::testing::Values(
        StreamDeleteCase{"with_its_type", u"C:\\Pkg\\a.txt:zone.identifier:$DATA", 0, true, {u"Summary=s"}},
        StreamDeleteCase{"of_another_type", u"C:\\Pkg\\a.txt:Zone.Identifier:$INDEX_ALLOCATION", 123, true,
                         {u"Summary=s", u"Zone.Identifier=z"}},
        StreamDeleteCase{"the_files_own_data", u"C:\\Pkg\\a.txt::$DATA", 0, false, {}},
        StreamDeleteCase{"no_stream_named", u"C:\\Pkg\\a.txt:", 123, true, {u"Summary=s", u"Zone.Identifier=z"}},
        StreamDeleteCase{"of_a_read_only_file", u"C:\\Dest\\ro.txt:Zone.Identifier", 5, true, {u"Zone.Identifier=z"}},
        StreamDeleteCase{"of_a_file_in_use", u"C:\\Dest\\busy.txt:Zone.Identifier", 0, true, {u"Summary=s"}},
        StreamDeleteCase{"relative", u"a.txt:Summary", 0, true, {u"Zone.Identifier=z"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
