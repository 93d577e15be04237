// The folder mirror on its own: skip rules, dot folders, order, retries and counts.
#include "Updater/framework/afx_win_app.h"
#include "updater_fixture.h"

namespace {

const os::String kInstall = u"C:\\Apps\\Cam\\";

class Mirror : public UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        auto& w = world();
        w.files = sim::FileSystem{};
        w.files.AddFolder(u"C:\\Package");
        w.files.AddFolder(u"C:\\Apps\\Cam");
    }
    void Package(const os::String& relative, std::string content = "pkg") {
        world().files.AddFile(kPackage + relative, std::move(content));
    }
    void Run(bool unattended = false) {
        CUpdaterApp app;
        app.m_unattended = unattended;
        MirrorFolder(u"", kInstall);
    }
    std::vector<os::String> CopiedSources() const {
        std::vector<os::String> out;
        for (const auto& call : Copies()) out.push_back(call.path);
        return out;
    }
};

TEST_F(Mirror, SkipsTheUpdaterAndRuntimeLibrariesAndCopiesTheRestDepthFirst) {
    for (const auto* name : {u"TarnVosk.exe", u"updater.exe", u"updater.exe.bak", u"mfc140u.dll", u"vcruntime140.dll",
                             u"msvcp140.dll", u".settings", u"a.txt", u"caps\\MFC140U.DLL", u"caps\\Updater.exe",
                             u"sub\\updater.exe", u"sub\\data.bin", u"sub\\deep\\x_msvcp140_y.txt", u"sub\\deep\\z.txt",
                             u"vcruntime140\\inner.dll", u"vcruntime140\\more\\f.txt", u".cache\\cached.txt",
                             u".git\\config", u"zz\\.hidden\\h.txt", u"zz\\last.txt"})
        Package(name);
    world().files.AddFolder(kPackage + u"empty");
    world().files.AddFile(kInstall + u"TarnVosk.exe", "old");
    world().files.AddFile(kInstall + u"keep.ini", "mine");
    world().files.AddFile(kInstall + u"sub\\mine.txt", "mine");

    Run();

    // In the file system's order, each sub-folder finished before the next entry.
    const std::vector<os::String> expected = {u".settings",        u"a.txt",           u"caps\\MFC140U.DLL",
                                              u"caps\\Updater.exe", u"sub\\data.bin",   u"sub\\deep\\z.txt",
                                              u"TarnVosk.exe",     u"updater.exe.bak", u"zz\\last.txt"};
    EXPECT_EQ(CopiedSources(), expected);
    EXPECT_EQ(g_filesTotal, 9u);
    EXPECT_EQ(g_filesCopied, 9u);
    const std::vector<os::String> tree = {
        u".settings=pkg",        u"a.txt=pkg",           u"caps\\",           u"caps\\MFC140U.DLL=pkg",
        u"caps\\Updater.exe=pkg", u"empty\\",            u"keep.ini=mine",    u"sub\\",
        u"sub\\data.bin=pkg",    u"sub\\deep\\",        u"sub\\deep\\z.txt=pkg", u"sub\\mine.txt=mine",
        u"TarnVosk.exe=pkg",     u"updater.exe.bak=pkg", u"vcruntime140\\",   u"vcruntime140\\more\\",
        u"zz\\",                 u"zz\\last.txt=pkg"};
    EXPECT_EQ(world().files.Tree(kInstall), tree)
        << "skipped folders' sub-folders are created, dot folders are not, nothing is deleted";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(Mirror, PackageOfRuntimeLibrariesAndUpdaterCopiesOnlyTheApplication) {
    for (const auto* name : {u"updater.exe", u"mfc140u.dll", u"vcruntime140.dll", u"msvcp140.dll", u"TarnVosk.exe"})
        Package(name);
    Run();
    EXPECT_EQ(CopiedSources(), std::vector<os::String>{u"TarnVosk.exe"});
    EXPECT_EQ(g_filesTotal, 1u);
    EXPECT_EQ(g_filesCopied, 1u);
}

// The rules look at the path inside the package only: the folders the package and
// the installation sit in may carry any name.
TEST_F(Mirror, LibraryNamesAboveThePackageDoNotSkipAnything) {
    world().files.AddFile(u"C:\\msvcp140 fix\\vcruntime140\\TarnVosk.exe", "pkg");
    world().files.AddFolder(u"C:\\Apps\\mfc140u");
    world().processes.currentDirectory = u"C:\\msvcp140 fix\\vcruntime140";
    CUpdaterApp app;
    MirrorFolder(u"", u"C:\\Apps\\mfc140u\\");
    EXPECT_EQ(world().files.Content(u"C:\\Apps\\mfc140u\\TarnVosk.exe"), "pkg");
    EXPECT_EQ(g_filesTotal, 1u);
    EXPECT_EQ(g_filesCopied, 1u);
}

TEST_F(Mirror, CopiesOverwriteWithoutFailIfExistsAndUseFullDestinationPaths) {
    Package(u"sub\\a.txt");
    Run();
    const auto copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].path, u"sub\\a.txt");
    EXPECT_EQ(copies[0].newPath, u"C:\\Apps\\Cam\\sub\\a.txt");
    EXPECT_EQ(copies[0].failIfExists, os::kFalse);
    const auto& first = world().files.Calls().front();
    EXPECT_EQ(first.op, sim::FileCall::Op::FindFirst);
    EXPECT_EQ(first.path, u"*.*");
}

struct LockCase {
    const char* name;
    bool readOnly;          // else in use
    sim::Millis lockedUntil;  // in use until
    bool unattended;
    std::size_t attempts;
    sim::Millis finishedAt;
    std::vector<os::String> messages;
};
void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

const os::String kLockedMessage =
    u"Update of C:\\Apps\\Cam\\TarnVosk.exe failed (32)--make sure it is not in use";
const os::String kReadOnlyMessage =
    u"Update of C:\\Apps\\Cam\\TarnVosk.exe failed (5)--make sure it is not in use";

class LockedFile : public Mirror, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockedFile, GetsFortyOneSecondAttempts) {
    const LockCase& c = GetParam();
    Package(u"TarnVosk.exe", "new");
    Package(u"Zeta.dll", "new");
    world().files.AddFile(kInstall + u"TarnVosk.exe", "old", c.readOnly ? 0x21u : 0x20u);
    if (!c.readOnly) world().files.LockFile(kInstall + u"TarnVosk.exe", c.lockedUntil);

    Run(c.unattended);

    const auto attempts = world().files.CopiesTo(kInstall + u"TarnVosk.exe");
    ASSERT_EQ(attempts.size(), c.attempts);
    for (std::size_t i = 0; i < attempts.size(); ++i) EXPECT_EQ(attempts[i].at, 1000 * i) << "attempt " << i + 1;
    EXPECT_EQ(Messages(), c.messages);
    const bool copied = attempts.back().succeeded;
    EXPECT_EQ(world().files.Content(kInstall + u"TarnVosk.exe"), copied ? "new" : "old");
    EXPECT_EQ(g_filesTotal, 2u);
    EXPECT_EQ(g_filesCopied, copied ? 2u : 1u);
    const auto next = world().files.CopiesTo(kInstall + u"Zeta.dll");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].at, c.finishedAt) << "the mirror goes on after the pause";
    if (!c.messages.empty()) {
        EXPECT_EQ(world().desktop.messageBoxes[0].at, c.finishedAt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LockedFile,
    ::testing::Values(LockCase{"in_use_throughout", false, sim::kNever, false, 40, 40000, {kLockedMessage}},
                      LockCase{"in_use_throughout_unattended", false, sim::kNever, true, 40, 40000, {}},
                      LockCase{"read_only", true, 0, false, 40, 40000, {kReadOnlyMessage}},
                      LockCase{"released_after_2500ms", false, 2500, false, 4, 3000, {}},
                      LockCase{"released_for_the_last_attempt", false, 39000, false, 40, 39000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mirror, LockedSourceCountsLikeALockedDestination) {
    Package(u"data.bin");
    world().files.LockFile(kPackage + u"data.bin");
    Run(true);
    EXPECT_EQ(world().files.CopiesTo(kInstall + u"data.bin").size(), 40u);
    EXPECT_EQ(g_filesTotal, 1u);
    EXPECT_EQ(g_filesCopied, 0u);
}

TEST_F(Mirror, UnsearchableSubFolderIsSkippedSilently) {
    Package(u"locked\\a.txt");
    Package(u"b.txt");
    world().files.DenySearch(kPackage + u"locked");
    Run();
    EXPECT_EQ(CopiedSources(), std::vector<os::String>{u"b.txt"});
    EXPECT_TRUE(world().files.IsFolder(kInstall + u"locked")) << "created before it is searched";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(Mirror, FolderThatCannotBeCreatedMakesTheCopiesBelowItFail) {
    Package(u"sub\\a.txt");
    world().files.DenyWrite(u"C:\\Apps\\Cam");
    Run(true);
    EXPECT_FALSE(world().files.Exists(kInstall + u"sub"));
    const auto attempts = world().files.CopiesTo(kInstall + u"sub\\a.txt");
    ASSERT_EQ(attempts.size(), 40u);
    EXPECT_EQ(attempts[0].error, os::kErrorPathNotFound);
    EXPECT_EQ(g_filesTotal, 1u);
    EXPECT_EQ(g_filesCopied, 0u);
}

TEST_F(Mirror, CountsAddUpOverRuns) {
    Package(u"a.txt");
    Run();
    Run();
    EXPECT_EQ(g_filesTotal, 2u);
    EXPECT_EQ(g_filesCopied, 2u);
}

}  // namespace
