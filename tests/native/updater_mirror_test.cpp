// The folder mirror on its own: skip rules, dot folders, order, retries, counts and
// the failures it reports and returns.
#include "updater_fixture.h"

namespace {

const os::String kInstall = u"C:\\Apps\\Cam\\";

// A failure as the mirror gave it: the path, the error, and when.
struct Failure {
    os::String path;
    os::Dword error;
    bool operator==(const Failure&) const = default;
};
void PrintTo(const Failure& f, std::ostream* out) { *out << sim::Narrow(f.path) << " (" << f.error << ")"; }

std::vector<Failure> Failures(const std::vector<updater::MirrorFailure>& failures) {
    std::vector<Failure> out;
    for (const auto& f : failures) out.push_back({f.path, f.error});
    return out;
}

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
    // The mirror of the working folder into kInstall; what it reported is in reported_.
    updater::MirrorResult Run(bool unattended = false) { return MirrorInto(kInstall, unattended); }
    updater::MirrorResult MirrorInto(const os::String& dest, bool unattended = false) {
        return MirrorFolder(u"", dest, unattended, [this](const updater::MirrorFailure& failure) {
            reported_.push_back({failure.path, failure.error});
            reportedAt_.push_back(world().clock.Now());
        });
    }
    std::vector<Failure> reported_;
    std::vector<sim::Millis> reportedAt_;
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

    const auto result = Run();

    // In the file system's order, each sub-folder finished before the next entry.
    const std::vector<os::String> expected = {u".settings",        u"a.txt",           u"caps\\MFC140U.DLL",
                                              u"caps\\Updater.exe", u"sub\\data.bin",   u"sub\\deep\\z.txt",
                                              u"TarnVosk.exe",     u"updater.exe.bak", u"zz\\last.txt"};
    EXPECT_EQ(CopiedSources(), expected);
    EXPECT_EQ(g_filesTotal, 9u);
    EXPECT_EQ(g_filesCopied, 9u);
    EXPECT_EQ(result.tried, 9u) << "sub-folders' counts included";
    EXPECT_EQ(result.copied, 9u);
    const std::vector<os::String> tree = {
        u".settings=pkg",        u"a.txt=pkg",           u"caps\\",           u"caps\\MFC140U.DLL=pkg",
        u"caps\\Updater.exe=pkg", u"empty\\",            u"keep.ini=mine",    u"sub\\",
        u"sub\\data.bin=pkg",    u"sub\\deep\\",        u"sub\\deep\\z.txt=pkg", u"sub\\mine.txt=mine",
        u"TarnVosk.exe=pkg",     u"updater.exe.bak=pkg", u"vcruntime140\\",   u"vcruntime140\\more\\",
        u"zz\\",                 u"zz\\last.txt=pkg"};
    EXPECT_EQ(world().files.Tree(kInstall), tree)
        << "skipped folders' sub-folders are created, dot folders are not, nothing is deleted";
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(reported_.empty());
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
    MirrorInto(u"C:\\Apps\\mfc140u\\");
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
    // The working folder's own relative names: the mark asked of the package once, then the listing.
    const auto& calls = world().files.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, sim::FileCall::Op::GetAttributes);
    EXPECT_EQ(calls[0].path, u"TarnVosk.exe:Zone.Identifier");
    EXPECT_EQ(calls[1].op, sim::FileCall::Op::FindFirst);
    EXPECT_EQ(calls[1].path, u"*.*");
}

struct LockCase {
    const char* name;
    bool readOnly;          // and its attributes cannot be changed (its access list); else in use
    sim::Millis lockedUntil;  // in use until
    bool unattended;
    std::size_t attempts;
    sim::Millis finishedAt;
    std::vector<Failure> failures;  // returned, and reported unless unattended
};
void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

const Failure kLocked = {u"C:\\Apps\\Cam\\TarnVosk.exe", 32};
const Failure kReadOnly = {u"C:\\Apps\\Cam\\TarnVosk.exe", 5};

class LockedFile : public Mirror, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockedFile, GetsFortyOneSecondAttempts) {
    const LockCase& c = GetParam();
    Package(u"TarnVosk.exe", "new");
    Package(u"Zeta.dll", "new");
    world().files.AddFile(kInstall + u"TarnVosk.exe", "old", c.readOnly ? 0x21u : 0x20u);
    if (c.readOnly) world().files.DenyChanges(kInstall + u"TarnVosk.exe");
    if (!c.readOnly) world().files.LockFile(kInstall + u"TarnVosk.exe", c.lockedUntil);

    const auto result = Run(c.unattended);

    const auto attempts = world().files.CopiesTo(kInstall + u"TarnVosk.exe");
    ASSERT_EQ(attempts.size(), c.attempts);
    for (std::size_t i = 0; i < attempts.size(); ++i) EXPECT_EQ(attempts[i].at, 1000 * i) << "attempt " << i + 1;
    EXPECT_EQ(Failures(result.failures), c.failures);
    EXPECT_EQ(reported_, c.unattended ? std::vector<Failure>{} : c.failures) << "nobody to tell when unattended";
    EXPECT_TRUE(Messages().empty()) << "the mirror shows nothing itself";
    const bool copied = attempts.back().succeeded;
    EXPECT_EQ(world().files.Content(kInstall + u"TarnVosk.exe"), copied ? "new" : "old");
    EXPECT_EQ(g_filesTotal, 2u);
    EXPECT_EQ(g_filesCopied, copied ? 2u : 1u);
    EXPECT_EQ(result.tried, 2u);
    EXPECT_EQ(result.copied, copied ? 2u : 1u);
    const auto next = world().files.CopiesTo(kInstall + u"Zeta.dll");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].at, c.finishedAt) << "the mirror goes on after the pause";
    if (!reported_.empty()) {
        EXPECT_EQ(reportedAt_[0], c.finishedAt) << "reported as soon as the last pause is over";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LockedFile,
    ::testing::Values(LockCase{"in_use_throughout", false, sim::kNever, false, 40, 40000, {kLocked}},
                      LockCase{"in_use_throughout_unattended", false, sim::kNever, true, 40, 40000, {kLocked}},
                      LockCase{"read_only_for_good", true, 0, false, 40, 40000, {kReadOnly}},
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

// A folder whose listing is refused or broken off counts as one entry tried and not
// copied, reported with its installation-side path and the error.
struct ListingCase {
    const char* name;
    os::String folder;            // in the package; empty: the package itself
    std::size_t breaksAfter = 0;  // 0: the search cannot start
    os::Dword error;
    bool unattended = false;
    std::vector<os::String> copied;
    std::uint32_t tried;
    std::vector<Failure> failures;  // returned, and reported unless unattended
};
void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.name; }

os::String FolderFailed(const os::String& folder, int error) {
    return u"Update of " + folder + u" failed (" + sim::Widen(std::to_string(error)) + u")--make sure it is not in use";
}

class Listing : public Mirror, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(Listing, FolderNotListedInFullCountsAsNotCopied) {
    const ListingCase& c = GetParam();
    for (const auto* name : {u"a.txt", u"sub\\b.txt", u"sub\\c.txt", u"z.txt"}) Package(name);
    if (c.breaksAfter)
        world().files.BreakSearch(kPackage + c.folder, c.breaksAfter, c.error);
    else
        world().files.DenySearch(kPackage + c.folder, c.error);

    const auto result = Run(c.unattended);

    EXPECT_EQ(CopiedSources(), c.copied);
    EXPECT_EQ(g_filesTotal, c.tried);
    EXPECT_EQ(g_filesCopied, c.copied.size());
    EXPECT_EQ(result.tried, c.tried);
    EXPECT_EQ(result.copied, c.copied.size());
    EXPECT_EQ(Failures(result.failures), c.failures);
    EXPECT_EQ(reported_, c.unattended ? std::vector<Failure>{} : c.failures);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Listing,
    ::testing::Values(
        ListingCase{.name = "sub_folder_refused", .folder = u"sub", .error = 5,
                    .copied = {u"a.txt", u"z.txt"}, .tried = 3,
                    .failures = {{u"C:\\Apps\\Cam\\sub\\", 5}}},
        ListingCase{.name = "sub_folder_refused_unattended", .folder = u"sub", .error = 5, .unattended = true,
                    .copied = {u"a.txt", u"z.txt"}, .tried = 3, .failures = {{u"C:\\Apps\\Cam\\sub\\", 5}}},
        ListingCase{.name = "sub_folder_gone", .folder = u"sub", .error = 3,
                    .copied = {u"a.txt", u"z.txt"}, .tried = 3,
                    .failures = {{u"C:\\Apps\\Cam\\sub\\", 3}}},
        ListingCase{.name = "package_refused", .folder = u"", .error = 5, .tried = 1,
                    .failures = {{u"C:\\Apps\\Cam\\", 5}}},
        // ".", ".." and b.txt, then the share goes away.
        ListingCase{.name = "sub_folder_broken_off", .folder = u"sub", .breaksAfter = 3, .error = 64,
                    .copied = {u"a.txt", u"sub\\b.txt", u"z.txt"}, .tried = 4,
                    .failures = {{u"C:\\Apps\\Cam\\sub\\", 64}}},
        ListingCase{.name = "package_broken_off", .folder = u"", .breaksAfter = 3, .error = 5,
                    .copied = {u"a.txt"}, .tried = 2, .failures = {{u"C:\\Apps\\Cam\\", 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

// "0 of 0" was taken for complete, and the old version was started again.
TEST_F(UpdaterTest, PackageThatCannotBeListedIsAnIncompleteUpdate) {
    world().files.DenySearch(u"C:\\Package");
    EXPECT_EQ(RunUpdater(), 2) << "incomplete";
    EXPECT_EQ(Messages(), (std::vector<os::String>{FolderFailed(kAppFolder, 5), u"Updated 0 of 1 files."}));
    EXPECT_EQ(Statuses(), std::vector<os::String>{u"[3] Updating files..."});
    EXPECT_TRUE(world().processes.started.empty()) << "nothing restarted";
}

// Without the long-path opt-in a search pattern must fit 259 characters: a package
// folder deep in a download folder cannot be listed at all, or only its top.
TEST_F(Mirror, SearchPatternPastThePathLimitCountsTheFolder) {
    const os::String top = u"C:\\" + os::String(256 - 3, u'p');  // "*.*" after it makes 260
    world().files.AddFile(top + u"\\TarnVosk.exe", "pkg");
    world().processes.currentDirectory = top;
    Run();
    EXPECT_TRUE(Copies().empty());
    EXPECT_EQ(g_filesTotal, 1u);
    EXPECT_EQ(g_filesCopied, 0u);
    EXPECT_EQ(reported_, (std::vector<Failure>{{kInstall, 3}}));

    const os::String shorter = u"C:\\" + os::String(240 - 3, u'q');  // its sub-folder's pattern has 261
    world().files.AddFile(shorter + u"\\TarnVosk.exe", "pkg");
    world().files.AddFile(shorter + u"\\subdirectory1234\\x.txt", "pkg");
    world().processes.currentDirectory = shorter;
    const auto second = Run();
    EXPECT_EQ(g_filesTotal, 3u);
    EXPECT_EQ(g_filesCopied, 1u) << "TarnVosk.exe";
    EXPECT_EQ(second.tried, 2u) << "this run's own counts";
    EXPECT_EQ(second.copied, 1u);
    EXPECT_EQ(reported_, (std::vector<Failure>{{kInstall, 3}, {kInstall + u"subdirectory1234\\", 3}}));
}

// CopyFileW refuses an existing read-only or hidden destination: once it has, those
// two are cleared, the other attributes kept, and the copy, tried again at once,
// takes the source's.
struct AttributeCase {
    const char* name;
    os::Dword installed;
    std::vector<os::Dword> cleared;  // what SetFileAttributesW was given
};
void PrintTo(const AttributeCase& c, std::ostream* out) { *out << c.name; }

class BlockingAttributes : public Mirror, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(BlockingAttributes, AreClearedAndTheFileIsCopiedAtOnce) {
    const AttributeCase& c = GetParam();
    Package(u"desktop.ini", "new");
    world().files.AddFile(kInstall + u"desktop.ini", "old", c.installed);

    Run();

    const auto attempts = world().files.CopiesTo(kInstall + u"desktop.ini");
    ASSERT_EQ(attempts.size(), c.cleared.empty() ? 1u : 2u);
    EXPECT_TRUE(attempts.back().succeeded);
    EXPECT_EQ(attempts.back().at, 0u) << "no pause";
    std::vector<os::Dword> cleared;
    for (const auto& call : world().files.Calls())
        if (call.op == sim::FileCall::Op::SetAttributes) {
            EXPECT_EQ(call.path, kInstall + u"desktop.ini");
            cleared.push_back(call.attributes);
        }
    EXPECT_EQ(cleared, c.cleared);
    EXPECT_EQ(world().files.Content(kInstall + u"desktop.ini"), "new");
    EXPECT_EQ(world().files.FindAbsolute(kInstall + u"desktop.ini")->attributes, 0x20u) << "the source's";
    EXPECT_TRUE(reported_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockingAttributes,
    ::testing::Values(AttributeCase{"plain", 0x20, {}},
                      AttributeCase{"system_alone_does_not_block", 0x24, {}},
                      AttributeCase{"read_only", 0x21, {0x20}},
                      AttributeCase{"hidden", 0x22, {0x20}},
                      AttributeCase{"read_only_hidden_system", 0x27, {0x24}},
                      AttributeCase{"read_only_and_nothing_else", 0x01, {os::kFileAttributeNormal}}),
    [](const auto& info) { return std::string(info.param.name); });

// A package run from a disc image gives every copy its read-only bit; the next
// update must still get through.
TEST_F(Mirror, ReadOnlyPackageCanBeInstalledTwice) {
    world().files.AddFile(kPackage + u"TarnVosk.exe", "first", 0x21);
    Run();
    EXPECT_EQ(world().files.FindAbsolute(kInstall + u"TarnVosk.exe")->attributes, 0x21u);
    world().files.AddFile(kPackage + u"TarnVosk.exe", "second", 0x21);
    Run();
    EXPECT_EQ(world().files.Content(kInstall + u"TarnVosk.exe"), "second");
    EXPECT_EQ(g_filesTotal, 2u);
    EXPECT_EQ(g_filesCopied, 2u);
    EXPECT_TRUE(reported_.empty());
}

// A package unpacked from a downloaded archive carries the download mark on every file,
// and CopyFileW copies it: the installed copies lose it, the package keeps it, and any
// other named stream is copied and kept. The copy made after clearing read-only loses it too.
TEST_F(Mirror, InstalledCopiesLoseTheDownloadMarkAndKeepTheirOtherStreams) {
    const std::string mark = "[ZoneTransfer]\r\nZoneId=3\r\n";
    for (const auto* name : {u"TarnVosk.exe", u"sub\\data.bin", u"desktop.ini"}) {
        Package(name, "new");
        world().files.AddStream(kPackage + name, u"Zone.Identifier", mark);
    }
    world().files.AddStream(kPackage + u"TarnVosk.exe", u"Summary", "kept");
    world().files.AddFile(kInstall + u"desktop.ini", "old", 0x21);

    const auto result = Run();

    EXPECT_EQ(result.tried, 3u);
    EXPECT_EQ(result.copied, 3u);
    EXPECT_TRUE(reported_.empty());
    EXPECT_EQ(world().files.Streams(kInstall + u"TarnVosk.exe"), std::vector<os::String>{u"Summary=kept"});
    EXPECT_TRUE(world().files.Streams(kInstall + u"sub\\data.bin").empty());
    EXPECT_TRUE(world().files.Streams(kInstall + u"desktop.ini").empty())
        << "copied after its read-only bit was cleared";
    EXPECT_EQ(world().files.Content(kInstall + u"desktop.ini"), "new");
    const std::vector<os::String> marked = {u"Zone.Identifier=" + sim::Widen(mark)};
    for (const auto* name : {u"sub\\data.bin", u"desktop.ini"})
        EXPECT_EQ(world().files.Streams(kPackage + name), marked) << "the package is left as it was";
    EXPECT_EQ(world().files.Streams(kPackage + u"TarnVosk.exe"),
              (std::vector<os::String>{u"Summary=kept", u"Zone.Identifier=" + sim::Widen(mark)}));
}

std::vector<os::String> DeleteCalls() {
    using sim::world;
    std::vector<os::String> deleted;
    for (const auto& call : world().files.Calls())
        if (call.op == sim::FileCall::Op::DeleteFile) deleted.push_back(call.path);
    return deleted;
}

// In a marked package (its TarnVosk.exe carries the mark) the mark is removed from the
// copy just made, by its full installation path, once per copied file, whether that file
// was marked or not: none is asked for where the copy failed.
TEST_F(Mirror, DownloadMarkIsRemovedOnceForEachCopyMade) {
    Package(u"TarnVosk.exe");
    world().files.AddStream(kPackage + u"TarnVosk.exe", u"Zone.Identifier", "[ZoneTransfer]");
    Package(u"a.txt");
    Package(u"sub\\b.txt");
    Package(u"busy.txt");
    world().files.AddFile(kInstall + u"busy.txt", "old");
    world().files.LockFile(kInstall + u"busy.txt");
    Run(true);
    EXPECT_EQ(DeleteCalls(), (std::vector<os::String>{kInstall + u"a.txt:Zone.Identifier",
                                                      kInstall + u"sub\\b.txt:Zone.Identifier",
                                                      kInstall + u"TarnVosk.exe:Zone.Identifier"}));
}

// A package a deployment tool brought carries no mark: its copies are left as they are,
// without a look-up per file. A file marked on its own there keeps its mark.
TEST_F(Mirror, UnmarkedPackageHasNoMarkRemoved) {
    Package(u"TarnVosk.exe");
    Package(u"a.txt");
    world().files.AddStream(kPackage + u"a.txt", u"Zone.Identifier", "[ZoneTransfer]");
    const auto result = Run();
    EXPECT_EQ(result.copied, 2u);
    EXPECT_TRUE(DeleteCalls().empty());
    EXPECT_EQ(world().files.Streams(kInstall + u"a.txt"), std::vector<os::String>{u"Zone.Identifier=[ZoneTransfer]"});
}

// A mark that cannot be removed leaves the file marked and nothing else: the update
// is complete, with the same status lines, no message and exit code 0.
struct MarkCase {
    const char* name;
    os::Dword packageAttributes;  // read-only: the copy is too, and refuses the deletion (5)
    os::Dword injected;           // DeleteFileW's first call fails with this; 0: none
    bool markStays;
};
void PrintTo(const MarkCase& c, std::ostream* out) { *out << c.name; }

class DownloadMark : public UpdaterTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(DownloadMark, ThatStaysChangesNothingInTheUpdate) {
    const MarkCase& c = GetParam();
    world().files.AddFile(kPackage + u"TarnVosk.exe", "new", c.packageAttributes);
    world().files.AddStream(kPackage + u"TarnVosk.exe", u"Zone.Identifier", "[ZoneTransfer]");
    if (c.injected) world().faults.FailKind(sim::Call::DeleteFileW, 1, c.injected);

    EXPECT_EQ(RunUpdater(), 0);

    EXPECT_EQ(Statuses(), (std::vector<os::String>{u"[3] Updating files...", u"Re-starting application..."}));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(g_filesTotal, 1u);
    EXPECT_EQ(g_filesCopied, 1u);
    EXPECT_EQ(world().processes.started.size(), 1u) << "restarted";
    EXPECT_EQ(world().files.Content(kAppFolder + u"TarnVosk.exe"), "new");
    EXPECT_EQ(world().files.Streams(kAppFolder + u"TarnVosk.exe"),
              c.markStays ? std::vector<os::String>{u"Zone.Identifier=[ZoneTransfer]"} : std::vector<os::String>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadMark,
    ::testing::Values(MarkCase{"removed", 0x20, 0, false},
                      MarkCase{"read_only_copy_refuses", 0x21, 0, true},
                      MarkCase{"refused", 0x20, os::kErrorAccessDenied, true},
                      MarkCase{"in_use", 0x20, os::kErrorSharingViolation, true}),
    [](const auto& info) { return std::string(info.param.name); });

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
    const auto second = Run();
    EXPECT_EQ(g_filesTotal, 2u);
    EXPECT_EQ(g_filesCopied, 2u);
    EXPECT_EQ(second.tried, 1u) << "a run's result counts that run only";
    EXPECT_EQ(second.copied, 1u);
}

}  // namespace
