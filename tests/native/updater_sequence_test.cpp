// The whole update, tick by tick: waiting for the service, the copy, the judgement
// of the counts and the restart, with Cancel at the moments that matter.
#include <cstring>

#include "updater_fixture.h"

namespace sim {
void PrintTo(const TimerCall& t, std::ostream* out) { *out << (t.set ? "set " : "kill ") << t.id << " at " << t.at; }
}  // namespace sim

namespace {

using Op = sim::ScCall::Op;
using Timed = std::vector<std::pair<sim::Millis, os::String>>;

class Sequence : public UpdaterTest {
protected:
    // Eleven more files beside TarnVosk.exe: twelve to copy.
    void AddElevenFiles() {
        for (int i = 1; i <= 11; ++i)
            world().files.AddFile(kPackage + u"lib" + os::String(1, static_cast<os::Char>(u'a' + i)) + u".dll", "new");
    }
    std::vector<sim::TimerCall> TimerCalls() const { return Dialog().timerCalls; }
};


TEST_F(Sequence, InteractiveServiceStopCopyAndDesktopRestart) {
    auto service = AddService(os::kServiceRunning);
    service->stopsAfter = 2500;  // STOPPED between the second and third tick

    EXPECT_EQ(RunUpdater(), 0);

    EXPECT_EQ(TimedStatuses(), (Timed{{0, u"Stopping service..."},
                                      {3000, u"[4] Updating files..."},
                                      {4000, u"Re-starting application..."}}));
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    const std::vector<sim::TimerCall> timers = {{0, true, 5, 1000, true},    {3000, false, 5, 0, true},
                                                {3000, true, 1, 1000, true}, {4000, false, 1, 0, true},
                                                {4000, true, 2, 1000, true}, {5000, false, 2, 0, true}};
    EXPECT_EQ(TimerCalls(), timers);
    EXPECT_EQ(ScOps(), (std::vector<Op>{Op::OpenManager, Op::OpenService, Op::Query, Op::Control, Op::Query,
                                        Op::Query, Op::Query, Op::Close, Op::Close}));
    EXPECT_EQ(world().services.Calls()[6].stateSeen, os::kServiceStopped);
    EXPECT_EQ(world().files.Content(kAppFolder + u"TarnVosk.exe"), "new");
    ASSERT_EQ(Copies().size(), 1u);
    EXPECT_EQ(Copies()[0].at, 4000u);

    ASSERT_EQ(world().processes.started.size(), 1u);
    const auto& app = *world().processes.Last();
    EXPECT_FALSE(app.applicationName);
    EXPECT_EQ(app.commandLine, u"\"C:\\Apps\\Cam\\TarnVosk.exe\"");
    EXPECT_EQ(app.inheritHandles, os::kFalse);
    EXPECT_EQ(app.creationFlags, 0x04000020u);
    EXPECT_TRUE(app.environmentNull);
    EXPECT_EQ(app.currentDirectory, u"C:\\Apps\\Cam\\");
    EXPECT_EQ(app.startupInfo.cb, 104u);
    os::StartupInfo zeroed{};
    zeroed.cb = 104;
    EXPECT_EQ(std::memcmp(&app.startupInfo, &zeroed, sizeof zeroed), 0) << "every other field 0";
    EXPECT_EQ(app.startedAt, 5000u);
    EXPECT_EQ(service->startCount, 0) << "an interactive update restarts on the desktop";

    EXPECT_EQ(Dialog().outcome, sim::Dialog::Outcome::Ended);
    EXPECT_EQ(Dialog().result, 0);
    EXPECT_EQ(Dialog().closedAt, 5000u);
}

TEST_F(Sequence, FailedQueryWhileStoppingCountsAsStopped) {
    auto service = AddService(os::kServiceRunning);
    service->stopsAfter = std::nullopt;
    service->queryFailsFrom = 1500;
    EXPECT_EQ(RunUpdater(), 0);
    EXPECT_EQ(TimedStatuses(), (Timed{{0, u"Stopping service..."},
                                      {2000, u"[4] Updating files..."},
                                      {3000, u"Re-starting application..."}}));
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    EXPECT_EQ(world().processes.started.size(), 1u);
}

TEST_F(Sequence, CancelWhileStoppingCopiesAndRestartsNothing) {
    auto service = AddService(os::kServiceRunning);
    service->stopsAfter = std::nullopt;  // never reaches STOPPED
    world().desktop.actions = {{10500, sim::UserAction::PressCancel}};

    EXPECT_EQ(RunUpdater(), 3) << "ended before the copy";

    EXPECT_EQ(TimedStatuses(), (Timed{{0, u"Stopping service..."}}));
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    std::vector<Op> expected = {Op::OpenManager, Op::OpenService, Op::Query, Op::Control};
    expected.insert(expected.end(), 10, Op::Query);  // one a second, without limit
    EXPECT_EQ(ScOps(), expected);
    EXPECT_EQ(Dialog().result, os::kIdCancel);
    EXPECT_EQ(Dialog().closedAt, 10500u);
    EXPECT_TRUE(Copies().empty());
    EXPECT_TRUE(world().processes.started.empty());
    EXPECT_EQ(service->state, os::kServiceStopPending) << "the stop already requested goes on";

    // The two handles stay open until the process ends; the process ends here.
    ASSERT_NE(g_hSCManager.get(), nullptr);
    ASSERT_NE(g_hService.get(), nullptr);
    EXPECT_EQ(world().handles.OpenCount(sim::Kind::ScManager), 1u);
    EXPECT_EQ(world().handles.OpenCount(sim::Kind::Service), 1u);
    updater::ReleaseServiceHandles();
}

TEST_F(Sequence, CancelDuringTheCopyTakesEffectAfterItAndPreventsTheRestart) {
    world().files.LockFile(kAppFolder + u"TarnVosk.exe", 4500);
    world().desktop.actions = {{2500, sim::UserAction::PressCancel}};

    EXPECT_EQ(RunUpdater(), 3) << "a complete copy, ended before the restart";

    EXPECT_EQ(TimedStatuses(), (Timed{{0, u"[3] Updating files..."}, {5000, u"Re-starting application..."}}));
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    EXPECT_EQ(world().files.Content(kAppFolder + u"TarnVosk.exe"), "new");
    EXPECT_TRUE(world().processes.started.empty());
    EXPECT_EQ(Dialog().result, os::kIdCancel);
    EXPECT_EQ(Dialog().closedAt, 5000u);
}

TEST_F(Sequence, InteractivePartialCopyReportsAndLeavesTheDialogOpen) {
    AddElevenFiles();
    world().files.LockFile(kAppFolder + u"TarnVosk.exe");
    world().desktop.messageBoxDelay = 3000;

    EXPECT_EQ(RunUpdater(), 2);

    EXPECT_EQ(Messages(), (std::vector<os::String>{
                              u"Update of C:\\Apps\\Cam\\TarnVosk.exe failed (32)--make sure it is not in use",
                              u"Updated 11 of 12 files."}));
    const auto& boxes = world().desktop.messageBoxes;
    EXPECT_EQ(boxes[0].at, 41000u) << "40 attempts from the copy tick at 1000, each followed by a pause";
    EXPECT_EQ(boxes[1].at, boxes[0].at + 3000u) << "the mirror waits for OK";
    for (const auto& box : boxes) EXPECT_TRUE(box.timersPending.empty()) << "no tick can re-enter";
    EXPECT_EQ(TimedStatuses(), (Timed{{0, u"[3] Updating files..."}}));
    EXPECT_EQ(g_filesTotal, 12u);
    EXPECT_EQ(g_filesCopied, 11u);
    EXPECT_TRUE(world().processes.started.empty());
    EXPECT_EQ(ScOps(), (std::vector<Op>{Op::OpenManager, Op::OpenService, Op::Close}))
        << "no restart through the service either";
    EXPECT_EQ(Dialog().outcome, sim::Dialog::Outcome::LeftOpen);
}

TEST_F(Sequence, UnattendedPartialCopyRestartsThroughTheService) {
    StartUnattended();
    AddElevenFiles();
    auto service = AddService(os::kServiceStopped);
    world().files.LockFile(kAppFolder + u"TarnVosk.exe");

    EXPECT_EQ(RunUpdater(), 2) << "incomplete, although it restarted";

    EXPECT_TRUE(unattended_);
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    EXPECT_EQ(TimedStatuses(), (Timed{{0, u"[3] Updating files..."}})) << "the status is left as it was";
    EXPECT_EQ(g_filesTotal, 12u);
    EXPECT_EQ(g_filesCopied, 11u);

    const auto& calls = world().services.Calls();
    ASSERT_EQ(calls.size(), 10u);
    // The stop request found the service stopped ...
    EXPECT_EQ(ScOps(), (std::vector<Op>{Op::OpenManager, Op::OpenService, Op::Query, Op::Close, Op::Close,
                                        Op::OpenManager, Op::OpenService, Op::Start, Op::Close, Op::Close}));
    // ... and the restart asks for no more than it needs.
    EXPECT_EQ(calls[5].access, 0xF0000u);
    EXPECT_TRUE(calls[5].machineNull);
    EXPECT_TRUE(calls[5].databaseNull);
    EXPECT_EQ(calls[6].name, u"TarnVosk");
    EXPECT_EQ(calls[6].access, 0xF0014u);
    EXPECT_EQ(calls[7].argc, 0u);
    EXPECT_TRUE(calls[7].argvNull);
    EXPECT_EQ(calls[7].at, 1000u + 40000u + 1000u);
    EXPECT_EQ(service->startCount, 1);
    EXPECT_TRUE(world().processes.started.empty());
    EXPECT_EQ(Dialog().outcome, sim::Dialog::Outcome::Ended);
}

TEST_F(Sequence, UnattendedUpdateOfARunningServiceStartsItAgain) {
    StartUnattended();
    auto service = AddService(os::kServiceRunning);
    service->stopsAfter = 800;
    EXPECT_EQ(RunUpdater(), 0);
    EXPECT_EQ(Statuses(), (std::vector<os::String>{u"Stopping service...", u"[4] Updating files...",
                                                   u"Re-starting application..."}));
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    EXPECT_EQ(service->state, os::kServiceRunning);
    EXPECT_EQ(service->startCount, 1);
    EXPECT_TRUE(world().processes.started.empty());
}

TEST_F(Sequence, FailedDesktopRestartIsSilentAndTheDialogStillEnds) {
    world().processes.launchError = os::kErrorFileNotFound;
    EXPECT_EQ(RunUpdater(), 4);
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    EXPECT_EQ(Dialog().outcome, sim::Dialog::Outcome::Ended);
    EXPECT_EQ(Dialog().closedAt, 2000u);
}

TEST_F(Sequence, RestartWithoutAServiceToStartIsSilentAndTheDialogStillEnds) {
    StartUnattended();
    EXPECT_EQ(RunUpdater(), 4) << "a service that cannot be opened is a failed start";
    EXPECT_EQ(ScOps(), (std::vector<Op>{Op::OpenManager, Op::OpenService, Op::Close, Op::OpenManager,
                                        Op::OpenService, Op::Close}));
    EXPECT_EQ(Dialog().outcome, sim::Dialog::Outcome::Ended);
}

// The exit code after the restart: 0 only for a complete copy and a start that
// succeeded; a failed start after a complete copy is 4; an incomplete copy stays 2.

struct RestartCase {
    const char* name;
    bool unattended;
    bool partial;                           // TarnVosk.exe stays in use: 0 of 1 copied
    std::optional<os::Dword> launchError;   // CreateProcessW fails
    bool serviceInstalled = false;          // stopped, so the stop request leaves it be
    std::optional<os::Dword> startError;    // StartServiceW fails
    bool denyManager = false;               // OpenSCManagerW fails
    int exitCode;
};
void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

class RestartOutcome : public UpdaterTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartOutcome, GivesTheExitCode) {
    const RestartCase& c = GetParam();
    if (c.unattended) StartUnattended();
    if (c.partial) world().files.LockFile(kAppFolder + u"TarnVosk.exe");
    world().processes.launchError = c.launchError;
    if (c.serviceInstalled) AddService(os::kServiceStopped)->startError = c.startError;
    world().services.denyManager = c.denyManager;

    EXPECT_EQ(RunUpdater(), c.exitCode);

    EXPECT_EQ(Dialog().outcome, sim::Dialog::Outcome::Ended);
    const bool desktopStartTried = !c.unattended;
    const bool serviceStartTried = c.unattended && c.serviceInstalled && !c.denyManager;
    EXPECT_EQ(world().processes.started.size(), desktopStartTried && !c.launchError ? 1u : 0u);
    std::size_t starts = 0;
    for (const auto op : ScOps()) starts += op == Op::Start;
    EXPECT_EQ(starts, serviceStartTried ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RestartOutcome,
    ::testing::Values(
        RestartCase{.name = "desktop_started", .unattended = false, .partial = false, .exitCode = 0},
        RestartCase{.name = "desktop_start_fails", .unattended = false, .partial = false,
                    .launchError = os::kErrorAccessDenied, .exitCode = 4},
        RestartCase{.name = "service_started", .unattended = true, .partial = false, .serviceInstalled = true,
                    .exitCode = 0},
        RestartCase{.name = "service_start_refused", .unattended = true, .partial = false, .serviceInstalled = true,
                    .startError = os::kErrorServiceDisabled, .exitCode = 4},
        RestartCase{.name = "no_rights_to_the_manager", .unattended = true, .partial = false,
                    .serviceInstalled = true, .denyManager = true, .exitCode = 4},
        RestartCase{.name = "partial_then_service_started", .unattended = true, .partial = true,
                    .serviceInstalled = true, .exitCode = 2},
        RestartCase{.name = "partial_then_service_start_refused", .unattended = true, .partial = true,
                    .serviceInstalled = true, .startError = os::kErrorServiceDisabled, .exitCode = 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
