// The dialog while the mirror copies: Windows never takes it for hung (the thread looks
// at its queue between files and before each one-second pause), and input given
// meanwhile still waits for the step to end.
#include "hung_watch.h"
#include "updater_fixture.h"

namespace {

using Timed = std::vector<std::pair<sim::Millis, os::String>>;

struct LongCopyCase {
    const char* name;
    int moreFiles;               // beside TarnVosk.exe
    sim::Millis copyTime;        // each copy that succeeds
    bool appLocked;              // the installation's TarnVosk.exe in use for good
    sim::Millis lastCopyBefore;  // the mirror is still at work then
    std::vector<sim::Millis> hungAt;
};
void PrintTo(const LongCopyCase& c, std::ostream* out) { *out << c.name; }

const LongCopyCase kCases[] = {
    // 40 attempts a second apart from the copy tick at 1000, then the two messages.
    {"file_locked_for_the_whole_retry_time", 11, 0, true, 40000, {}},
    // 120 copies of 2.5 s each: five minutes.
    {"package_whose_copy_takes_minutes", 119, 2500, false, 298500, {}},
    {"slow_copies_and_a_locked_file", 11, 4000, true, 84000, {}},
    // What is left: one call that itself takes longer than 5 s is not interrupted.
    // Looked at the queue at 1000 before it; hung once more than 5 s have passed.
    {"one_copy_longer_than_five_seconds", 0, 8000, false, 1000, {7000, 8000, 9000}},
};

class LongCopy : public UpdaterTest, public ::testing::WithParamInterface<LongCopyCase> {};

TEST_P(LongCopy, LeavesTheDialogHungOnlyWhereOneCallTakesLongerThanFiveSeconds) {
    const LongCopyCase& c = GetParam();
    for (int i = 0; i < c.moreFiles; ++i) world().files.AddFile(kPackage + u"file" + sim::Widen(std::to_string(i)), "new");
    if (c.appLocked) world().files.LockFile(kAppFolder + u"TarnVosk.exe");
    world().files.copyTime = c.copyTime;
    world().desktop.messageBoxDelay = 8000;  // a message box waits for input: never hung
    HungWatch watch;

    RunUpdater();

    EXPECT_EQ(watch.HungAt(), c.hungAt);
    const auto copies = Copies();
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies.back().at, c.lastCopyBefore) << "the mirror ran that long";
    const auto asked = watch.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), 1000u);
    EXPECT_GT(asked.back(), c.lastCopyBefore) << "asked every second the mirror ran";
    EXPECT_EQ(asked.size(), asked.back() / 1000) << "every second, none left out";
}

INSTANTIATE_TEST_SUITE_P(Table, LongCopy, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, CancelDuringALongCopyEndsTheDialogOnlyAfterItAndNothingIsRestarted) {
    for (int i = 0; i < 9; ++i) world().files.AddFile(kPackage + u"file" + sim::Widen(std::to_string(i)), "new");
    world().files.copyTime = 3000;  // ten copies from 1000: the mirror ends at 31000
    world().desktop.actions = {{5000, sim::UserAction::PressCancel}};
    HungWatch watch;

    EXPECT_EQ(RunUpdater(), 3) << "a complete copy, ended before the restart";

    EXPECT_EQ(watch.HungAt(), std::vector<sim::Millis>{});
    EXPECT_EQ(TimedStatuses(), (Timed{{0, u"[3] Updating files..."}, {31000, u"Re-starting application..."}}));
    EXPECT_EQ(world().files.Content(kAppFolder + u"file8"), "new") << "every file copied";
    EXPECT_EQ(Dialog().result, os::kIdCancel);
    EXPECT_EQ(Dialog().closedAt, 31000u) << "the click waited for the step";
    std::vector<sim::Millis> cancels;
    for (const auto& m : Dialog().delivered)
        if (m.message == os::kWmCommand && m.wParam == static_cast<os::WParam>(os::kIdCancel)) cancels.push_back(m.at);
    EXPECT_EQ(cancels, std::vector<sim::Millis>{31000}) << "delivered once, by the dialog's loop";
    EXPECT_TRUE(world().processes.started.empty()) << "no restart";
}

}  // namespace
