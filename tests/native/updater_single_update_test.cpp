// One update at a time: a run that finds another holding the updater's mutex changes
// nothing and says so (exit 1618, the running dialog brought forward or a message); a
// mutex left by a run that was killed is taken over; one that cannot be had does not
// hold back the update.
#include <algorithm>

#include "updater_fixture.h"

namespace {

const os::String kGuard = u"Global\\TarnVoskUpdater";
const os::String kAlreadyRunning =
    u"Another update is already running--please wait for it to finish before running this one.";
const std::vector<os::String> kComplete = {u"[3] Updating files...", u"Re-starting application..."};
constexpr int kInstallAlreadyRunning = 1618;

// Another updater of the same package, its process and (where it shows one) its dialog.
struct OtherRun {
    std::shared_ptr<sim::Process> process;
    std::shared_ptr<sim::NamedMutex> mutex;
    os::Hwnd dialog = nullptr;
};
OtherRun StartOtherRun(sim::World& w, bool showsDialog) {
    OtherRun run;
    run.process = w.processes.AddRunning(u"\"C:\\Package\\updater.exe\"", sim::Token::StandardUser());
    run.mutex = w.named.AddMutex(kGuard, run.process);
    // Its dialog as the template makes it: the caption is read from the resource script.
    if (showsDialog) run.dialog = w.desktop.AddWindowOfAnotherProcess(u"#32770", updater_rc::Dialog().caption,
                                                                       run.process->processId);
    return run;
}

struct HeldCase {
    const char* name;
    bool showsDialog;           // the other run's dialog is on this desktop
    bool foregroundLocked = false;
    bool unattended = false;
    bool broughtForward;        // this run asked for the other dialog to come to the front
    std::vector<os::String> messages;
    const char* logged;  // the run's log, after its start line
};
void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

const HeldCase kHeld[] = {
    {.name = "its_dialog_brought_forward", .showsDialog = true, .broughtForward = true, .messages = {},
     .logged = "not run: another update is running, nothing was changed, its dialog brought to the front"},
    // A run in another session, or one that has not shown its dialog yet.
    {.name = "no_dialog_to_show_gets_the_message", .showsDialog = false, .broughtForward = false,
     .messages = {kAlreadyRunning},
     .logged = "not run: another update is running, nothing was changed, the message shown"},
    {.name = "dialog_kept_back_by_the_foreground_rules_gets_the_message", .showsDialog = true,
     .foregroundLocked = true, .broughtForward = true, .messages = {kAlreadyRunning},
     .logged = "not run: another update is running, nothing was changed, the message shown"},
    {.name = "unattended_shows_nothing", .showsDialog = true, .unattended = true, .broughtForward = false,
     .messages = {}, .logged = "not run: another update is running, nothing was changed"},
};

class AnotherRunHolds : public UpdaterTest, public ::testing::WithParamInterface<HeldCase> {};

// As the other run finds the machine half-way: the service stopping, the application
// still answering close requests.
TEST_P(AnotherRunHolds, ExitsWith1618AndChangesNothing) {
    const HeldCase& c = GetParam();
    auto& w = world();
    auto service = AddService(os::kServiceStopPending);
    service->stopsAfter.reset();
    w.named.AddMailslot(ids::kCloseMailslot);
    w.named.AddEvent(ids::kCloseEvent);
    const OtherRun other = StartOtherRun(w, c.showsDialog);
    w.desktop.foregroundLocked = c.foregroundLocked;
    if (c.unattended) StartUnattended();
    const auto before = DriveTree();

    EXPECT_EQ(RunUpdater(), kInstallAlreadyRunning);

    EXPECT_EQ(w.desktop.dialogs.size(), 0u) << "no dialog of its own";
    EXPECT_EQ(Messages(), c.messages);
    std::vector<os::Hwnd> asked;
    for (const auto& request : w.desktop.foregroundRequests) asked.push_back(request.window);
    EXPECT_EQ(asked, c.broughtForward ? std::vector<os::Hwnd>{other.dialog} : std::vector<os::Hwnd>{});
    EXPECT_EQ(w.desktop.foreground, c.broughtForward && !c.foregroundLocked ? other.dialog : nullptr);
    // Nothing stopped, read, written or started; only its own log says why.
    EXPECT_EQ(DriveTree(), before);
    EXPECT_EQ(UpdateCalls().size(), 0u) << "not even the package is looked at";
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], c.logged);
    EXPECT_EQ(log[2], "exit: code 1618");
    EXPECT_EQ(w.registry.Calls().size(), 0u);
    EXPECT_EQ(ScOps(), std::vector<sim::ScCall::Op>{});
    EXPECT_EQ(service->state, os::kServiceStopPending);
    EXPECT_EQ(w.processes.createCalls, 0);
    std::vector<sim::NamedObjectCall::Op> named;
    for (const auto& call : w.named.Calls()) named.push_back(call.op);
    EXPECT_EQ(named, std::vector<sim::NamedObjectCall::Op>{sim::NamedObjectCall::Op::CreateMutex})
        << "no close request";
    EXPECT_EQ(other.mutex->holder, sim::NamedMutex::Holder::OtherProcess) << "still the other run's";
}

INSTANTIATE_TEST_SUITE_P(Table, AnotherRunHolds, ::testing::ValuesIn(kHeld),
                         [](const auto& info) { return std::string(info.param.name); });

struct GoesOnCase {
    const char* name;
    void (*arrange)(sim::World&);
    bool guarded;  // this run held the mutex through its update
};
void PrintTo(const GoesOnCase& c, std::ostream* out) { *out << c.name; }

const GoesOnCase kGoesOn[] = {
    {"no_other_run", [](sim::World&) {}, true},
    // The other run was killed while a third process had the mutex open: left abandoned.
    {"left_by_a_killed_run_is_taken_over",
     [](sim::World& w) {
         const OtherRun killed = StartOtherRun(w, false);
         w.processes.AddRunning(u"watcher.exe", sim::Token::StandardUser())->handlesHeld.push_back(killed.mutex);
         w.processes.Exit(killed.process, 1);
         ASSERT_TRUE(killed.mutex->abandoned);
     },
     true},
    // Another user's run, or a program squatting the name: CreateMutexW fails with 5.
    {"refused_by_its_descriptor",
     [](sim::World& w) { StartOtherRun(w, true).mutex->security = sim::ParseSddl(u"D:").security; }, false},
    {"name_taken_by_an_event", [](sim::World& w) { w.named.AddEvent(kGuard); }, false},
};

class UpdateGoesOn : public UpdaterTest, public ::testing::WithParamInterface<GoesOnCase> {};

TEST_P(UpdateGoesOn, AndCompletes) {
    const GoesOnCase& c = GetParam();
    auto& w = world();
    ASSERT_NO_FATAL_FAILURE(c.arrange(w));
    // Whether this run holds the mutex at its last step, the restart.
    std::optional<bool> heldAtRestart;
    auto& onStart = w.processes.nextChild.onStart;
    onStart = [previous = onStart, &heldAtRestart](const std::shared_ptr<sim::Process>& child) {
        const auto mutex = sim::world().named.FindMutex(kGuard);
        heldAtRestart = mutex && mutex->holder == sim::NamedMutex::Holder::ThisProgram;
        if (previous) previous(child);
    };

    EXPECT_EQ(RunUpdater(), 0);

    EXPECT_EQ(Statuses(), kComplete);
    EXPECT_EQ(Messages(), std::vector<os::String>{});
    EXPECT_EQ(w.files.Content(kAppFolder + u"TarnVosk.exe"), "new");
    ASSERT_TRUE(heldAtRestart.has_value()) << "restarted";
    EXPECT_EQ(*heldAtRestart, c.guarded);
    // Given back at the end: free for the next run, not abandoned (or gone with its handle).
    if (const auto mutex = w.named.FindMutex(kGuard); mutex && c.guarded) {
        EXPECT_EQ(mutex->holder, sim::NamedMutex::Holder::Nobody);
        EXPECT_FALSE(mutex->abandoned);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateGoesOn, ::testing::ValuesIn(kGoesOn),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
