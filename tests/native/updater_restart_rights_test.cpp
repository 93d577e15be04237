// Who the restarted application runs as: a standard user's updater starts it exactly
// as it always has; an elevated or LocalSystem updater starts it with the token of the
// shell's user, and falls back to its own start when there is no shell or any step of
// taking that token fails. And the updater's own rights, as CurrentRights tells them.
#include "Updater/process_rights.h"
#include "updater_fixture.h"

namespace {

using sim::Token;

const os::String kCommandLine = u"\"C:\\Apps\\Cam\\TarnVosk.exe\"";
constexpr os::Dword kFlags = os::kCreateDefaultErrorMode | os::kNormalPriorityClass;  // 0x04000020

enum class Shell { None, Runs, ProcessRefused, TokenRefused };

struct RightsCase {
    const char* name;
    Token caller;
    Shell shell = Shell::Runs;
    Token shellUser = Token::FilteredAdministrator();
    std::optional<os::Dword> launchError;  // the program cannot be started, by either call
    // What follows.
    int createWithTokenCalls;
    int createCalls;
    bool startedWithToken;  // the application runs with the shell user's token, else the caller's
    int exitCode;
};
void PrintTo(const RightsCase& c, std::ostream* out) { *out << c.name; }

Token WithoutImpersonation(Token token) {
    token.mayImpersonate = false;  // "Impersonate a client after authentication" taken away by policy
    return token;
}

class RestartRights : public UpdaterTest, public ::testing::WithParamInterface<RightsCase> {
protected:
    void ArrangeShell(const RightsCase& c) {
        auto& w = world();
        w.processes.callerToken = std::make_shared<Token>(c.caller);
        if (c.shell == Shell::None) return;
        auto shell = w.processes.AddRunning(u"C:\\Windows\\explorer.exe", c.shellUser);
        if (c.shell == Shell::ProcessRefused) shell->grantsToCaller = os::kSynchronize;
        if (c.shell == Shell::TokenRefused) shell->token->grantsToCaller = os::kTokenQuery;
        w.desktop.shellProcessId = shell->processId;
        w.desktop.shellThreadId = shell->processId + 1;
    }
};

void ExpectSameUser(const Token& got, const Token& want) {
    EXPECT_EQ(got.userSid, want.userSid);
    EXPECT_EQ(got.elevated, want.elevated);
    EXPECT_EQ(got.integrity, want.integrity);
}

TEST_P(RestartRights, StartsTheApplicationAsTheRightUser) {
    const RightsCase& c = GetParam();
    ArrangeShell(c);
    world().processes.launchError = c.launchError;

    EXPECT_EQ(RunUpdater(), c.exitCode) << "the exit code comes from the start that ran last";

    const auto& p = world().processes;
    EXPECT_EQ(p.createWithTokenCalls, c.createWithTokenCalls);
    EXPECT_EQ(p.createCalls, c.createCalls);
    if (c.exitCode != 0) {
        EXPECT_TRUE(p.started.empty());
        return;
    }
    ASSERT_EQ(p.started.size(), 1u);
    const sim::Process& app = *p.started.front();
    EXPECT_EQ(app.startedWithToken, c.startedWithToken);
    ExpectSameUser(*app.token, c.startedWithToken ? c.shellUser : c.caller);
    // Either way the same program, line and folder, nothing inherited, the startup
    // record as the updater has always filled it.
    EXPECT_FALSE(app.applicationName.has_value());
    EXPECT_EQ(app.commandLine, kCommandLine);
    EXPECT_EQ(app.currentDirectory, kAppFolder);
    EXPECT_EQ(app.inheritHandles, os::kFalse);
    EXPECT_TRUE(app.environmentNull) << "the user's own environment, or ours as always";
    EXPECT_EQ(app.startupInfo.cb, 104u);
    EXPECT_EQ(app.startupInfo.desktop, nullptr);
    if (c.startedWithToken) {
        // The environment the system builds for the user is UTF-16, and the flags say so.
        EXPECT_EQ(app.creationFlags, kFlags | os::kCreateUnicodeEnvironment);
        EXPECT_EQ(app.logonFlags, 0u) << "the user is signed in: no profile to load";
    } else {
        EXPECT_EQ(app.creationFlags, kFlags);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RestartRights,
    ::testing::Values(
        // Today's call, exactly; the shell is not even looked at.
        RightsCase{.name = "standard_user", .caller = Token::StandardUser(), .shellUser = Token::StandardUser(),
                   .createWithTokenCalls = 0, .createCalls = 1, .startedWithToken = false, .exitCode = 0},
        RightsCase{.name = "standard_user_start_fails", .caller = Token::StandardUser(),
                   .shellUser = Token::StandardUser(), .launchError = os::kErrorAccessDenied,
                   .createWithTokenCalls = 0, .createCalls = 1, .startedWithToken = false, .exitCode = 4},
        // The administrator's own shell: the application at medium integrity, not elevated.
        RightsCase{.name = "elevated_administrator_with_a_shell", .caller = Token::ElevatedAdministrator(),
                   .createWithTokenCalls = 1, .createCalls = 0, .startedWithToken = true, .exitCode = 0},
        // A standard user who typed an administrator's credentials: the application as that user.
        RightsCase{.name = "elevated_over_a_standard_users_shell", .caller = Token::ElevatedAdministrator(),
                   .shellUser = Token::StandardUser(), .createWithTokenCalls = 1, .createCalls = 0,
                   .startedWithToken = true, .exitCode = 0},
        // A deployment tool's LocalSystem on the user's visible desktop: never SYSTEM for the user.
        RightsCase{.name = "local_system_on_a_visible_desktop", .caller = Token::LocalSystem(),
                   .shellUser = Token::StandardUser(), .createWithTokenCalls = 1, .createCalls = 0,
                   .startedWithToken = true, .exitCode = 0},
        // Nothing to take the user's token from: as before.
        RightsCase{.name = "elevated_without_a_shell", .caller = Token::ElevatedAdministrator(), .shell = Shell::None,
                   .createWithTokenCalls = 0, .createCalls = 1, .startedWithToken = false, .exitCode = 0},
        RightsCase{.name = "local_system_without_a_shell", .caller = Token::LocalSystem(), .shell = Shell::None,
                   .createWithTokenCalls = 0, .createCalls = 1, .startedWithToken = false, .exitCode = 0},
        RightsCase{.name = "shell_process_refused", .caller = Token::ElevatedAdministrator(),
                   .shell = Shell::ProcessRefused, .createWithTokenCalls = 0, .createCalls = 1,
                   .startedWithToken = false, .exitCode = 0},
        RightsCase{.name = "shell_token_refused", .caller = Token::ElevatedAdministrator(),
                   .shell = Shell::TokenRefused, .createWithTokenCalls = 0, .createCalls = 1,
                   .startedWithToken = false, .exitCode = 0},
        // The start with the token fails (1314): CreateProcessW follows and gives the code.
        RightsCase{.name = "start_with_the_token_fails",
                   .caller = WithoutImpersonation(Token::ElevatedAdministrator()), .createWithTokenCalls = 1,
                   .createCalls = 1, .startedWithToken = false, .exitCode = 0},
        RightsCase{.name = "both_starts_fail", .caller = Token::ElevatedAdministrator(),
                   .launchError = os::kErrorFileNotFound, .createWithTokenCalls = 1, .createCalls = 1,
                   .startedWithToken = false, .exitCode = 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Unattended, the restart still goes through the service, whoever the updater runs as.
TEST_F(UpdaterTest, UnattendedLocalSystemStillStartsTheService) {
    StartUnattended();
    world().processes.callerToken = std::make_shared<Token>(Token::LocalSystem());
    auto shell = world().processes.AddRunning(u"C:\\Windows\\explorer.exe", Token::StandardUser());
    world().desktop.shellProcessId = shell->processId;
    auto service = AddService(os::kServiceStopped);
    EXPECT_EQ(RunUpdater(), 0);
    EXPECT_EQ(service->startCount, 1);
    EXPECT_EQ(world().processes.createWithTokenCalls + world().processes.createCalls, 0);
}

struct RightsOfCase {
    const char* name;
    Token token;
    updater::RunningAs expected;
};
void PrintTo(const RightsOfCase& c, std::ostream* out) { *out << c.name; }

class CurrentRightsOf : public SimTest, public ::testing::WithParamInterface<RightsOfCase> {};

TEST_P(CurrentRightsOf, TellsHowTheUpdaterRuns) {
    world().processes.callerToken = std::make_shared<Token>(GetParam().token);
    EXPECT_EQ(updater::CurrentRights(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CurrentRightsOf,
    ::testing::Values(RightsOfCase{"standard_user", Token::StandardUser(), updater::RunningAs::Standard},
                      RightsOfCase{"administrator_not_elevated", Token::FilteredAdministrator(),
                                   updater::RunningAs::Standard},
                      RightsOfCase{"elevated_administrator", Token::ElevatedAdministrator(),
                                   updater::RunningAs::Elevated},
                      // Elevated as well, but LocalSystem is what matters.
                      RightsOfCase{"local_system", Token::LocalSystem(), updater::RunningAs::LocalSystem}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, CurrentRightsOfATokenThatCannotBeOpenedAreStandard) {
    world().processes.callerToken = std::make_shared<Token>(Token::LocalSystem());
    world().faults.FailKind(sim::Call::OpenProcessToken, 1, os::kErrorAccessDenied);
    EXPECT_EQ(updater::CurrentRights(), updater::RunningAs::Standard);
}

}  // namespace
