// How far the copy has come: the dialog's progress bar, set and painted while the mirror
// copies (the dialog's thread dispatches nothing meanwhile), out of a listing of the
// package by the mirror's rules, and the same progress on the taskbar button.
#include <algorithm>

#include "updater_fixture.h"

namespace {

using Op = sim::TaskbarCall::Op;

class Progress : public UpdaterTest {
protected:
    const sim::ProgressBar& Bar() const {
        static const sim::ProgressBar none;
        const auto& bars = Dialog().progressBars;
        const auto it = bars.find(support::kProgressControl);
        return it == bars.end() ? none : it->second;
    }
    // The position the user saw at `at`: the one painted last by then.
    int PaintedAt(sim::Millis at) const {
        int position = -1;
        for (const auto& paint : Bar().paints)
            if (paint.at <= at) position = paint.position;
        return position;
    }
    // What was asked of the bar by PBM_ message, as sent.
    std::vector<os::WParam> Sent(os::Uint message) const {
        std::vector<os::WParam> out;
        for (const auto& m : Bar().messages)
            if (m.message == message) out.push_back(m.wParam);
        return out;
    }
    const sim::TaskbarButton& Button() const {
        static const sim::TaskbarButton none;
        const auto& buttons = sim::world().desktop.taskbar.buttons;
        const auto it = buttons.find(Dialog().hwnd);
        return it == buttons.end() ? none : it->second;
    }
    // The taskbar's values, as set, in order.
    std::vector<std::uint64_t> TaskbarValues() const {
        std::vector<std::uint64_t> out;
        for (const auto& call : sim::world().desktop.taskbar.CallsOf(Op::SetProgressValue)) out.push_back(call.completed);
        return out;
    }
    void AddPackageFiles(int count, const os::String& prefix = u"file") {
        for (int i = 0; i < count; ++i) world().files.AddFile(kPackage + prefix + sim::Widen(std::to_string(i)), "new");
    }
    // At `at`, from the clock (under the world's lock), the package changes.
    void AtTime(sim::Millis at, std::function<void()> change) { world().clock.Schedule(at, std::move(change)); }
    void RemoveFromPackage(const os::String& relative) {
        world().files.Remove(*world().files.Resolve(kPackage + relative));
    }
};

// Never backwards, never past the top.
void ExpectRisingWithin(const std::vector<os::WParam>& positions, os::WParam top) {
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << "the bar ran backwards";
    for (const auto p : positions) EXPECT_LE(p, top) << "past full";
}

// Twelve files, file5 of the installation in use for good: the bar stands at that file
// (the 7th listed) through its 40 attempts, then ends full, and the button shows an error.
TEST_F(Progress, StandsAtALockedFileThroughItsRetriesAndEndsFullWithTheButtonInTheErrorState) {
    AddPackageFiles(11);  // with TarnVosk.exe: 12 files; updater.exe is left out
    world().files.AddFile(kAppFolder + u"file5", "old");
    world().files.LockFile(kAppFolder + u"file5");
    world().files.copyTime = 100;

    EXPECT_EQ(RunUpdater(), 2) << "incomplete";

    // The copy tick at 1000; file0, file1, file10, file2, file3, file4 take 600 ms, then
    // file5 is tried 40 times a second apart.
    EXPECT_EQ(Sent(os::kPbmSetRange32), std::vector<os::WParam>{0});
    ASSERT_FALSE(Bar().paints.empty());
    EXPECT_EQ(Bar().high, 12) << "out of the files listed";
    EXPECT_EQ(PaintedAt(999), 0) << "empty until the copy starts";
    for (sim::Millis at = 2000; at <= 41000; at += 1000) EXPECT_EQ(PaintedAt(at), 7) << "at " << at << " ms";
    EXPECT_GT(PaintedAt(1600), 0) << "painted while the first files were copied";
    EXPECT_EQ(Bar().paints.back().position, 12);
    EXPECT_EQ(Bar().paints.back().high, 12);
    ExpectRisingWithin(Sent(os::kPbmSetPos), 12);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_LE(Bar().paints.back().at, world().desktop.messageBoxes.back().at) << "full before the partial message";

    EXPECT_EQ(Button().state, os::kTbpfError);
    EXPECT_EQ(Button().completed, 12u);
    EXPECT_EQ(Button().total, 12u);
    const auto states = world().desktop.taskbar.CallsOf(Op::SetProgressState);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].flags, os::kTbpfNormal) << "normal while copying";
    EXPECT_EQ(states[0].at, 1000u);
    EXPECT_EQ(states[1].flags, os::kTbpfError);
    const auto values = TaskbarValues();
    EXPECT_NE(std::find(values.begin(), values.end(), 7u), values.end()) << "the button stood at the locked file too";
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

// What the user sees change on the bar, the mirror's look at the queue included, costs
// nothing per file: the bar is set at most once a quarter second while files are copied.
TEST_F(Progress, IsSetNoMoreOftenThanTheQueueIsLookedAt) {
    AddPackageFiles(199);
    world().files.copyTime = 10;  // 200 files in 2 s

    EXPECT_EQ(RunUpdater(), 0);

    std::vector<sim::Millis> sets;
    for (const auto& m : Bar().messages)
        if (m.message == os::kPbmSetPos) sets.push_back(m.at);
    ASSERT_GE(sets.size(), 3u);
    // Between the first (empty, at the start) and the last (full, at the end).
    for (std::size_t i = 2; i + 1 < sets.size(); ++i) EXPECT_GE(sets[i] - sets[i - 1], 250u) << "set " << i;
    EXPECT_GE(sets.size(), 2000u / 250u) << "and as often as that";
    EXPECT_EQ(Bar().paints.back().position, 200);
    EXPECT_EQ(Button().state, os::kTbpfNoProgress) << "a complete copy's progress is put away";
}

struct NothingToCopyCase {
    const char* name;
    std::vector<const char16_t*> package;  // besides updater.exe; TarnVosk.exe goes before the copy
};
void PrintTo(const NothingToCopyCase& c, std::ostream* out) { *out << c.name; }

class NothingToCopy : public Progress, public ::testing::WithParamInterface<NothingToCopyCase> {};

// TarnVosk.exe is gone from the package by the time of the copy (the checks found it): an
// empty package, or one of skipped entries only, lists 0 files, and the bar still ends full.
TEST_P(NothingToCopy, EndsWithTheBarFull) {
    for (const auto* name : GetParam().package) world().files.AddFile(kPackage + name, "skipped");
    AtTime(500, [this] { RemoveFromPackage(u"TarnVosk.exe"); });

    EXPECT_EQ(RunUpdater(), 0);

    EXPECT_EQ(g_filesTotal, 0u);
    EXPECT_EQ(Statuses().back(), u"Re-starting application...");
    EXPECT_EQ(Bar().high, 1) << "a range of at least one, so that full can be shown";
    ASSERT_FALSE(Bar().paints.empty());
    EXPECT_EQ(Bar().paints.back().position, 1);
    EXPECT_EQ(PaintedAt(999), 0);
    ExpectRisingWithin(Sent(os::kPbmSetPos), 1);
    EXPECT_EQ(Button().state, os::kTbpfNoProgress);
    EXPECT_EQ(Button().completed, 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, NothingToCopy,
                         ::testing::Values(NothingToCopyCase{"empty_package", {}},
                                           NothingToCopyCase{"skipped_files_only",
                                                             {u"mfc140u.dll", u"vcruntime140.dll", u"msvcp140.dll",
                                                              u"sub\\updater.exe", u"vcruntime140\\inner.txt",
                                                              u".git\\config", u".cache\\a\\b.txt"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChangingPackageCase {
    const char* name;
    void (*change)(Progress& test);  // at 1150 ms, while the copy runs
    std::uint32_t listed;
    std::uint32_t tried;
};
void PrintTo(const ChangingPackageCase& c, std::ostream* out) { *out << c.name; }

class ChangingPackage : public Progress, public ::testing::WithParamInterface<ChangingPackageCase> {
public:
    using Progress::AddPackageFiles;
    using Progress::RemoveFromPackage;
};

// A package that changes while it is copied: the bar neither runs past full nor back, on
// the dialog or on the button, and ends full.
TEST_P(ChangingPackage, NeverTakesTheBarPastFullOrBack) {
    const auto& c = GetParam();
    AddPackageFiles(9, u"a");
    AddPackageFiles(10, u"z\\f");
    world().files.copyTime = 50;
    AtTime(1150, [this] { GetParam().change(*this); });

    EXPECT_EQ(RunUpdater(), 0);

    EXPECT_EQ(g_filesTotal, c.tried);
    EXPECT_EQ(Bar().high, static_cast<int>(c.listed));
    ExpectRisingWithin(Sent(os::kPbmSetPos), c.listed);
    const auto values = TaskbarValues();
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    for (const auto v : values) EXPECT_LE(v, c.listed);
    EXPECT_EQ(Bar().paints.back().position, static_cast<int>(c.listed));
    EXPECT_EQ(values.back(), c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangingPackage,
    ::testing::Values(
        // a0..a8, TarnVosk.exe, then z\f0..z\f9: 20 listed; z\ is reached after 1500 ms.
        ChangingPackageCase{"files_added_ahead_of_the_copy",
                            [](Progress& t) { static_cast<ChangingPackage&>(t).AddPackageFiles(15, u"z\\g"); }, 20, 35},
        ChangingPackageCase{"files_removed_ahead_of_the_copy",
                            [](Progress& t) {
                                for (int i = 0; i < 10; ++i)
                                    static_cast<ChangingPackage&>(t).RemoveFromPackage(u"z\\f" +
                                                                                       sim::Widen(std::to_string(i)));
                            },
                            20, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// A package folder that cannot be listed counts nothing in the listing, and the mirror
// counts it as one entry tried and not copied: the bar counts files only, so the folder
// neither takes it past full nor leaves it short; the button ends in the error state.
TEST_F(Progress, FolderThatCannotBeListedCountsNothing) {
    AddPackageFiles(4, u"a");
    AddPackageFiles(3, u"locked\\x");
    AddPackageFiles(4, u"z");
    world().files.DenySearch(kPackage + u"locked");
    world().files.copyTime = 100;

    EXPECT_EQ(RunUpdater(), 2);

    EXPECT_EQ(g_filesTotal, 10u) << "9 files and the folder";
    EXPECT_EQ(g_filesCopied, 9u);
    EXPECT_EQ(Bar().high, 9);
    const auto positions = Sent(os::kPbmSetPos);
    ExpectRisingWithin(positions, 9);
    // The last file was painted as the 9th before the end (it is the first copy after the
    // listing failure: a look is due by then), not as full early.
    EXPECT_EQ(Bar().paints.back().position, 9);
    EXPECT_EQ(Button().state, os::kTbpfError);
}

// The listing follows the mirror's rules: for every package, the files it counts are the
// files the mirror then tries.
TEST_F(Progress, ListingCountsWhatTheMirrorTries) {
    for (const auto* name : {u"a.txt", u"updater.exe.bak", u"caps\\Updater.exe", u"sub\\updater.exe", u"sub\\deep\\x_msvcp140_y.txt",
                             u"sub\\deep\\z.txt", u"vcruntime140\\more\\f.txt", u".cache\\c.txt", u"zz\\.hidden\\h.txt",
                             u".settings", u"zz\\last.txt", u"caps\\MFC140U.DLL"})
        world().files.AddFile(kPackage + name, "pkg");
    world().files.AddFolder(kPackage + u"empty");

    const std::uint32_t listed = CountPackageFiles(u"");
    const auto mirrored = MirrorFolder(u"", kAppFolder, /*unattended=*/true, {});

    EXPECT_EQ(listed, 8u) << "TarnVosk.exe, a.txt, updater.exe.bak, Updater.exe, z.txt, .settings, last.txt, MFC140U.DLL";
    EXPECT_EQ(listed, mirrored.tried);
}

// Unattended, nobody sees the dialog: the package is not listed, the bar is never set and
// the button never reached; the log's counts line is as before.
TEST_F(Progress, UnattendedNeitherListsNorShowsProgress) {
    AddPackageFiles(5);
    StartUnattended();

    RunUpdater();  // the restart goes through a service this machine lacks

    int rootListings = 0;
    for (const auto& call : UpdateCalls())
        if (call.op == sim::FileCall::Op::FindFirst && call.path == u"*.*") ++rootListings;
    EXPECT_EQ(rootListings, 1) << "the mirror's own listing only";
    EXPECT_TRUE(Bar().messages.empty());
    EXPECT_TRUE(world().desktop.taskbar.calls.empty());
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "copied: 6 of 6 files tried"), lines.end());
}

TEST_F(Progress, InteractiveListsThePackageOnceBeforeTheMirror) {
    AddPackageFiles(5);

    EXPECT_EQ(RunUpdater(), 0);

    std::vector<sim::Millis> rootListings;
    for (const auto& call : UpdateCalls())
        if (call.op == sim::FileCall::Op::FindFirst && call.path == u"*.*") rootListings.push_back(call.at);
    EXPECT_EQ(rootListings, (std::vector<sim::Millis>{1000, 1000})) << "the listing, then the mirror";
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "copied: 6 of 6 files tried"), lines.end());
}

// The taskbar button, reached only once the shell has announced it, on the dialog's COM
// apartment; however it fails, the update, the dialog and its bar are as without it.
struct TaskbarCase {
    const char* name;
    bool elevated;
    void (*arrange)(sim::Taskbar& taskbar);
    bool reached;  // the button shows the progress
};
void PrintTo(const TaskbarCase& c, std::ostream* out) { *out << c.name; }

const TaskbarCase kTaskbarCases[] = {
    {"announced_at_once", false, [](sim::Taskbar&) {}, true},
    {"announced_during_the_copy", false, [](sim::Taskbar& t) { t.announceAfter = 2500; }, true},
    {"elevated_hears_the_shell_through_its_filter", true, [](sim::Taskbar&) {}, true},
    {"list_not_made", false, [](sim::Taskbar& t) { t.createResult = os::kRegDbEClassNotReg; }, false},
    {"list_not_initialised", false, [](sim::Taskbar& t) { t.initResult = os::kEFail; }, false},
    {"progress_refused", false, [](sim::Taskbar& t) { t.setResult = os::kEFail; }, false},
};

class Taskbar : public Progress, public ::testing::WithParamInterface<TaskbarCase> {
protected:
    struct Seen {
        int exitCode;
        std::vector<std::pair<sim::Millis, os::String>> statuses;
        std::vector<os::String> messages;
        std::vector<int> painted;
        std::vector<os::String> tree;
    };
    Seen Run(bool elevated) {
        if (elevated) *world().processes.callerToken = sim::Token::ElevatedAdministrator();
        AddPackageFiles(20);
        world().files.AddFile(kAppFolder + u"file7", "old");
        world().files.LockFile(kAppFolder + u"file7", 3000);  // two failed attempts, then copied
        world().files.copyTime = 200;
        Seen seen;
        seen.exitCode = RunUpdater();
        seen.statuses = TimedStatuses();
        seen.messages = Messages();
        seen.painted = Bar().PaintedPositions();
        seen.tree = DriveTree();
        return seen;
    }
};

TEST_P(Taskbar, ShowsTheProgressWhereItCanAndChangesNothingElse) {
    const auto& c = GetParam();
    world().desktop.taskbar.announceAfter = std::nullopt;  // no shell, no button
    const Seen baseline = Run(c.elevated);
    ASSERT_TRUE(world().desktop.taskbar.calls.empty());

    SetUp();  // a fresh machine
    c.arrange(world().desktop.taskbar);
    const Seen seen = Run(c.elevated);

    EXPECT_EQ(seen.exitCode, baseline.exitCode);
    EXPECT_EQ(seen.statuses, baseline.statuses);
    EXPECT_EQ(seen.messages, baseline.messages);
    EXPECT_EQ(seen.painted, baseline.painted) << "the bar as without the button";
    EXPECT_EQ(seen.tree, baseline.tree);
    EXPECT_TRUE(world().com.apartments.empty()) << "the apartment left again";
    EXPECT_TRUE(world().desktop.taskbar.lists.empty()) << "every list released";

    const auto& taskbar = world().desktop.taskbar;
    const auto creates = taskbar.CallsOf(Op::Create);
    if (!taskbar.announcedAt.empty()) {
        ASSERT_EQ(creates.size(), 1u) << "made once the button was announced";
        EXPECT_EQ(creates[0].at, taskbar.announcedAt[0]);
    } else {
        EXPECT_TRUE(creates.empty()) << "nothing reached before the shell announces the button";
    }
    if (c.reached) {
        EXPECT_EQ(Button().completed, 21u);
        EXPECT_EQ(Button().total, 21u);
        EXPECT_EQ(Button().state, os::kTbpfNoProgress);
        const auto values = TaskbarValues();
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        if (!taskbar.announcedAt.empty() && taskbar.announcedAt[0] > 1000) {
            // Announced while the mirror ran: the button is shown how far it had come.
            const auto states = taskbar.CallsOf(Op::SetProgressState);
            ASSERT_FALSE(states.empty());
            EXPECT_EQ(states[0].flags, os::kTbpfNormal);
            EXPECT_EQ(states[0].at, taskbar.announcedAt[0]);
            EXPECT_GT(values.front(), 0u);
        }
    } else {
        EXPECT_EQ(Button().state, os::kTbpfNoProgress);
        EXPECT_EQ(Button().completed, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Taskbar, ::testing::ValuesIn(kTaskbarCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
