// The one-update guard between accounts: a privileged run (elevated or LocalSystem)
// finds a privileged run of another account, however that run's mutex grants it rights;
// takes over a guard another account's killed run left; is neither blocked nor let in
// beside another by a name a standard user made first; and a standard user can neither
// open nor make the privileged guard.
#include <algorithm>

#include "platform/sim/security_descriptors.h"
#include "updater_fixture.h"

namespace {

const os::String kGlobalGuard = u"Global\\TarnVoskUpdater";
const os::String kGuardSddl = u"D:P(A;;GA;;;SY)(A;;GA;;;BA)";
const os::String kNamespacePrefix = u"TarnVoskUpdate";
const os::String kNamespacedGuard = u"TarnVoskUpdater";
// S-1-5-32-544 and S-1-16-12288 as the platform lays SIDs out.
constexpr os::Byte kAdministratorsSid[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0};
constexpr os::Byte kHighLabel[] = {1, 1, 0, 0, 0, 0, 0, 16, 0x00, 0x30, 0, 0};
constexpr int kAnotherUpdateRuns = 1618;

// The boundary a privileged run of this build gives its namespace.
sim::BoundaryDescriptor GuardBoundary() {
    return {u"TarnVoskUpdater", {sim::sid::kAdministrators}, static_cast<os::Dword>(sim::Integrity::High)};
}
sim::ObjectSecurity Security(const os::String& sddl) { return sim::ParseSddl(sddl).security; }

// Another updater run of the machine: its process, and the mutex it holds.
struct HeldGuard {
    std::shared_ptr<sim::Process> process;
    std::shared_ptr<sim::NamedMutex> mutex;
    std::shared_ptr<sim::PrivateNamespace> space;
};

// A privileged run of this build in another session or account: its namespace, and the
// guard in it, owned (or, between its steps, not yet made).
HeldGuard PrivilegedRunHolds(sim::World& w, const sim::Token& token, bool madeItsMutex = true) {
    HeldGuard run;
    run.process = w.processes.AddRunning(u"\"C:\\Package\\updater.exe\"", token);
    run.space = w.named.AddPrivateNamespace(kNamespacePrefix, GuardBoundary(), kGuardSddl, run.process);
    if (madeItsMutex)
        run.mutex = w.named.AddMutex(sim::NamedObjects::NameInNamespace(*run.space, kNamespacedGuard), run.process,
                                     true, Security(kGuardSddl));
    return run;
}

// A run that holds the global name, with the descriptor given (or its token's default).
HeldGuard GlobalNameHeldBy(sim::World& w, const sim::Token& token, std::optional<os::String> sddl = {},
                          bool owned = true) {
    HeldGuard run;
    run.process = w.processes.AddRunning(u"squatter.exe", token);
    std::optional<sim::ObjectSecurity> security;
    if (sddl) security = Security(*sddl);
    run.mutex = w.named.AddMutex(kGlobalGuard, run.process, owned, security);
    return run;
}

// Private namespaces not to be had, as under Wine: boundary descriptors refused.
void NoPrivateNamespaces(sim::World& w) { w.faults.FailKind(sim::Call::CreateBoundaryDescriptorW, 1, 8); }

// Another run was killed holding the mutex; a third process keeps it open, abandoned.
void Killed(sim::World& w, const HeldGuard& run) {
    w.processes.AddRunning(u"watcher.exe", sim::Token::StandardUser())->handlesHeld.push_back(run.mutex);
    w.processes.Exit(run.process, 1);
}

struct GuardCase {
    const char* name;
    sim::Token (*caller)();
    void (*arrange)(sim::World&);
    int exitCode;
    bool guarded = true;        // exit 0: this run held a guard through its update
    const char* guardLine = "";  // what the start line says of the guard, after the rights
};
void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

const GuardCase kCases[] = {
    // A deployment tool's SYSTEM run holds the guard; an administrator's double click.
    {"system_holds_elevated_run_exits_1618", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) { PrivilegedRunHolds(w, sim::Token::LocalSystem()); }, kAnotherUpdateRuns},
    {"elevated_holds_system_run_exits_1618", &sim::Token::LocalSystem,
     [](sim::World& w) { PrivilegedRunHolds(w, sim::Token::ElevatedAdministrator()); }, kAnotherUpdateRuns},
    // A SYSTEM holder whose mutex has SYSTEM's default descriptor: all access for SYSTEM,
    // read and wait for the administrators. CreateMutexW is refused; the wait is not.
    {"system_holds_with_its_default_descriptor_elevated_run_exits_1618", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) {
         HeldGuard run = PrivilegedRunHolds(w, sim::Token::LocalSystem());
         run.mutex->security = sim::SecurityOfNewObject(nullptr, sim::Token::LocalSystem());
     },
     kAnotherUpdateRuns},
    // The same where private namespaces are not to be had: the global name.
    {"no_namespaces_system_holds_elevated_run_exits_1618", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) {
         NoPrivateNamespaces(w);
         GlobalNameHeldBy(w, sim::Token::LocalSystem(), kGuardSddl);
     },
     kAnotherUpdateRuns},
    {"no_namespaces_system_holds_with_its_default_descriptor_elevated_run_exits_1618",
     &sim::Token::ElevatedAdministrator,
     [](sim::World& w) {
         NoPrivateNamespaces(w);
         GlobalNameHeldBy(w, sim::Token::LocalSystem());
     },
     kAnotherUpdateRuns},
    // Another account's run was killed holding the guard.
    {"no_namespaces_guard_of_a_killed_system_run_taken_over", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) {
         NoPrivateNamespaces(w);
         Killed(w, GlobalNameHeldBy(w, sim::Token::LocalSystem(), kGuardSddl));
     },
     0, true, ", one-update guard taken over from a run that ended"},
    {"no_namespaces_guard_of_a_killed_system_run_with_its_default_descriptor_taken_over",
     &sim::Token::ElevatedAdministrator,
     [](sim::World& w) {
         NoPrivateNamespaces(w);
         Killed(w, GlobalNameHeldBy(w, sim::Token::LocalSystem()));
     },
     0, true, ", one-update guard taken over from a run that ended"},
    {"no_namespaces_guard_of_a_killed_elevated_run_taken_over_by_system", &sim::Token::LocalSystem,
     [](sim::World& w) {
         NoPrivateNamespaces(w);
         Killed(w, GlobalNameHeldBy(w, sim::Token::ElevatedAdministrator()));
     },
     0, true, ", one-update guard taken over from a run that ended"},
    // A killed SYSTEM run's namespace went with it: the next run makes its own.
    {"guard_of_a_killed_system_run_holds_nothing_back", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) { Killed(w, PrivilegedRunHolds(w, sim::Token::LocalSystem())); }, 0},
    // A standard user made the global name first, owns it and grants nobody else anything.
    {"squatted_global_name_blocks_no_elevated_run", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) { GlobalNameHeldBy(w, sim::Token::StandardUser(), u"D:"); }, 0},
    {"squatted_global_name_blocks_no_system_run", &sim::Token::LocalSystem,
     [](sim::World& w) { GlobalNameHeldBy(w, sim::Token::StandardUser(), u"D:"); }, 0},
    {"squatted_global_name_open_to_all_blocks_no_elevated_run", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) { GlobalNameHeldBy(w, sim::Token::StandardUser(), u"D:(A;;GA;;;WD)"); }, 0},
    // ... and lets no second privileged run in beside the first.
    {"squatted_global_name_lets_no_second_privileged_run_in", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) {
         GlobalNameHeldBy(w, sim::Token::StandardUser(), u"D:");
         PrivilegedRunHolds(w, sim::Token::LocalSystem());
     },
     kAnotherUpdateRuns},
    // A standard run's update holds the global name: a privileged run is not held back.
    {"standard_run_blocks_no_privileged_run", &sim::Token::LocalSystem,
     [](sim::World& w) { GlobalNameHeldBy(w, sim::Token::StandardUser()); }, 0},
    // Another privileged run created the namespace and is between that and its mutex, or
    // is giving it back on its way out: this run does not go on beside it.
    {"namespace_of_a_run_between_its_steps_exits_1618", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) { PrivilegedRunHolds(w, sim::Token::LocalSystem(), false); }, kAnotherUpdateRuns},
    {"guard_given_back_by_a_run_on_its_way_out_exits_1618", &sim::Token::ElevatedAdministrator,
     [](sim::World& w) {
         HeldGuard run = PrivilegedRunHolds(w, sim::Token::LocalSystem());
         run.mutex->holder = sim::NamedMutex::Holder::Nobody;
         run.mutex->recursion = 0;
     },
     kAnotherUpdateRuns},
};

class PrivilegedGuard : public UpdaterTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(PrivilegedGuard, ExitCodeAndGuard) {
    const GuardCase& c = GetParam();
    auto& w = world();
    w.processes.callerToken = std::make_shared<sim::Token>(c.caller());
    StartUnattended();  // nothing to bring forward, no message to answer
    ASSERT_NO_FATAL_FAILURE(c.arrange(w));
    const auto before = DriveTree();
    // Whether this run holds a guard of its own when it stops the service.
    std::optional<bool> heldAtStop;
    auto service = AddService(os::kServiceRunning);
    service->onControl = [&heldAtStop] {
        const auto& n = sim::world().named;
        auto ours = [](const std::shared_ptr<sim::NamedMutex>& m) {
            return m && m->holder == sim::NamedMutex::Holder::ThisProgram;
        };
        bool held = ours(n.FindMutex(kGlobalGuard));
        for (const auto& space : n.Namespaces())
            held = held || ours(n.FindMutex(sim::NamedObjects::NameInNamespace(*space, kNamespacedGuard)));
        heldAtStop = held;
    };

    EXPECT_EQ(RunUpdater(), c.exitCode);

    const auto log = LogLines();
    ASSERT_GE(log.size(), 2u);
    if (c.exitCode == kAnotherUpdateRuns) {
        EXPECT_EQ(DriveTree(), before) << "nothing changed";
        EXPECT_EQ(UpdateCalls().size(), 0u) << "not even the package is looked at";
        EXPECT_EQ(w.registry.Calls().size(), 0u);
        EXPECT_EQ(ScOps(), std::vector<sim::ScCall::Op>{});
        EXPECT_EQ(service->state, os::kServiceRunning);
        EXPECT_EQ(log[1], "not run: another update is running, nothing was changed");
    } else {
        EXPECT_EQ(w.files.Content(kAppFolder + u"TarnVosk.exe"), "new");
        EXPECT_EQ(service->startCount, 1) << "restarted";
        ASSERT_TRUE(heldAtStop.has_value()) << "stopped the service";
        EXPECT_EQ(*heldAtStop, c.guarded);
        const std::string rights = w.processes.callerToken->IsLocalSystem() ? "LocalSystem" : "elevated";
        EXPECT_TRUE(log[0].size() >= rights.size() + std::string(c.guardLine).size() &&
                    log[0].substr(log[0].size() - rights.size() - std::string(c.guardLine).size()) ==
                        rights + c.guardLine)
            << log[0];
    }
    EXPECT_EQ(log.back(), "exit: code " + std::to_string(c.exitCode));
    EXPECT_EQ(w.handles.OpenCount(sim::Kind::Namespace), 0u) << "its namespace closed";
    EXPECT_EQ(w.handles.OpenCount(sim::Kind::Boundary), 0u);
    EXPECT_EQ(w.handles.OpenCount(sim::Kind::Mutex), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, PrivilegedGuard, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a standard user can do with the privileged guard while a SYSTEM run holds it:
// nothing. Neither the namespace (its boundary wants Administrators enabled at high
// integrity; its descriptor lets SYSTEM and the administrators in) nor, where the guard
// is the global name, the mutex (its descriptor).
class StandardUserAndThePrivilegedGuard : public UpdaterTest {
protected:
    os::UniqueBoundary Boundary() {
        os::Handle boundary = os::CreateBoundaryDescriptorW(u"TarnVoskUpdater", 0);
        EXPECT_TRUE(os::AddSIDToBoundaryDescriptor(&boundary, kAdministratorsSid));
        EXPECT_TRUE(os::AddIntegrityLabelToBoundaryDescriptor(&boundary, kHighLabel));
        return os::UniqueBoundary(boundary);
    }
};

TEST_F(StandardUserAndThePrivilegedGuard, CanNeitherOpenNorMakeTheNamespace) {
    for (const sim::Token& caller : {sim::Token::StandardUser(), sim::Token::FilteredAdministrator()}) {
        sim::Reset();
        auto& w = world();
        const HeldGuard system = PrivilegedRunHolds(w, sim::Token::LocalSystem());
        w.processes.callerToken = std::make_shared<sim::Token>(caller);
        const os::UniqueBoundary boundary = Boundary();

        EXPECT_EQ(os::OpenPrivateNamespaceW(boundary.get(), kNamespacePrefix.c_str()), nullptr);
        EXPECT_EQ(os::GetLastError(), os::kErrorAccessDenied) << "its descriptor lets SYSTEM and Administrators in";
        EXPECT_EQ(os::CreatePrivateNamespaceW(nullptr, boundary.get(), kNamespacePrefix.c_str()), nullptr);
        EXPECT_EQ(os::GetLastError(), os::kErrorAccessDenied) << "not within the boundary";
        // Nor first, before any privileged run.
        w.processes.Exit(system.process, 0);
        EXPECT_EQ(os::CreatePrivateNamespaceW(nullptr, boundary.get(), kNamespacePrefix.c_str()), nullptr);
        EXPECT_EQ(os::GetLastError(), os::kErrorAccessDenied);
        EXPECT_EQ(w.named.Namespaces().size(), 0u);
        // Without the namespace the guard's name leads nowhere.
        EXPECT_EQ(os::OpenMutexW(os::kSynchronize, os::kFalse, (kNamespacePrefix + u"\\" + kNamespacedGuard).c_str()),
                  nullptr);
        EXPECT_EQ(os::GetLastError(), os::kErrorPathNotFound);
    }
}

TEST_F(StandardUserAndThePrivilegedGuard, CannotEvenWaitOnTheGlobalGuardOfAPrivilegedRun) {
    auto& w = world();
    GlobalNameHeldBy(w, sim::Token::LocalSystem(), kGuardSddl, false);  // free, so a wait would take it
    w.processes.callerToken = std::make_shared<sim::Token>(sim::Token::StandardUser());
    EXPECT_EQ(os::OpenMutexW(os::kSynchronize, os::kFalse, kGlobalGuard.c_str()), nullptr);
    EXPECT_EQ(os::GetLastError(), os::kErrorAccessDenied);
    EXPECT_EQ(os::CreateMutexW(nullptr, os::kFalse, kGlobalGuard.c_str()), nullptr);
    EXPECT_EQ(os::GetLastError(), os::kErrorAccessDenied);
}

// Two privileged runs, each the other's second: whichever comes first holds, the other
// finds it, in both orders, and the namespace goes with the run that made it.
TEST_F(StandardUserAndThePrivilegedGuard, TheNamespaceGoesWithItsCreatorsHandle) {
    auto& w = world();
    w.processes.callerToken = std::make_shared<sim::Token>(sim::Token::LocalSystem());
    const os::UniqueBoundary boundary = Boundary();
    os::UniqueNamespace created(os::CreatePrivateNamespaceW(nullptr, boundary.get(), kNamespacePrefix.c_str()));
    ASSERT_TRUE(created);
    EXPECT_EQ(os::CreatePrivateNamespaceW(nullptr, boundary.get(), kNamespacePrefix.c_str()), nullptr);
    EXPECT_EQ(os::GetLastError(), os::kErrorAlreadyExists);
    os::UniqueNamespace opened(os::OpenPrivateNamespaceW(boundary.get(), kNamespacePrefix.c_str()));
    ASSERT_TRUE(opened);
    created.reset();
    EXPECT_EQ(os::OpenPrivateNamespaceW(boundary.get(), kNamespacePrefix.c_str()), nullptr)
        << "the creator's handle closed: found no more";
    os::UniqueNamespace again(os::CreatePrivateNamespaceW(nullptr, boundary.get(), kNamespacePrefix.c_str()));
    EXPECT_TRUE(again) << "made anew";
}

}  // namespace
