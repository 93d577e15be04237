// Who the restarted application runs as: never with more rights than the desktop
// session's own user has. A standard user's updater starts it as it always has; a
// privileged one (elevated, LocalSystem, or with a token it cannot read) starts it with
// a token of the session's user, or through the desktop's shell, and with its own token
// only where its own account is the session's user. Otherwise nothing is started and
// the exit code is 4. And the updater's own rights, as CurrentRights tells them.
#include "Updater/process_rights.h"
#include "updater_fixture.h"

namespace {

using sim::Token;
using StartedBy = sim::Process::StartedBy;

const os::String kCommandLine = u"\"C:\\Apps\\Cam\\TarnVosk.exe\"";
constexpr os::Dword kFlags = os::kCreateDefaultErrorMode | os::kNormalPriorityClass;  // 0x04000020

enum class Shell { None, Runs, ProcessRefused, TokenRefused, NoFolderView };

struct RightsCase {
    const char* name;
    Token caller;
    bool callerTokenUnreadable = false;  // the token's access list grants the updater nothing
    Shell shell = Shell::Runs;
    Token shellUser = Token::FilteredAdministrator();
    std::optional<Token> sessionUser = Token::FilteredAdministrator();  // nullopt: nobody signed in
    bool secondaryLogonDisabled = false;
    std::optional<os::Dword> launchError;  // the program cannot be started, by any call
    // What follows: the call that started the application, and as whom; none: nothing started.
    std::optional<StartedBy> startedBy;
    std::optional<Token> runsAs;
    int exitCode;
    const char* logLine;  // the log's restart line
};
void PrintTo(const RightsCase& c, std::ostream* out) { *out << c.name; }

Token WithoutImpersonation(Token token) {
    token.RemovePrivilege(sim::kSeImpersonateLuid);  // "Impersonate a client after authentication" taken away by policy
    return token;
}
Token WithoutTcb(Token token) {
    token.RemovePrivilege(sim::kSeTcbLuid);  // a service whose required privileges leave SeTcbPrivilege out
    return token;
}

class RestartRights : public UpdaterTest, public ::testing::WithParamInterface<RightsCase> {
protected:
    void Arrange(const RightsCase& c) {
        auto& w = world();
        w.processes.callerToken = std::make_shared<Token>(c.caller);
        if (c.callerTokenUnreadable) w.processes.callerToken->grantsToCaller = 0;
        w.processes.launchError = c.launchError;
        w.sessions.list = {{0, nullptr}, {1, c.sessionUser ? std::make_shared<Token>(*c.sessionUser) : nullptr}};
        w.sessions.secondaryLogonDisabled = c.secondaryLogonDisabled;
        if (c.shell == Shell::None) return;
        auto shell = w.processes.AddRunning(u"C:\\Windows\\explorer.exe", c.shellUser);
        if (c.shell == Shell::ProcessRefused) shell->grantsToCaller = os::kSynchronize;
        if (c.shell == Shell::TokenRefused) shell->token->grantsToCaller = os::kTokenQuery;
        if (c.shell == Shell::NoFolderView) w.com.desktopFolderView = false;
        w.desktop.shellProcessId = shell->processId;
        w.desktop.shellThreadId = shell->processId + 1;
    }
    std::string RestartLine() const {
        for (const auto& line : LogLines())
            if (line.rfind("restart: ", 0) == 0) return line;
        return "(no restart line)";
    }
};

TEST_P(RestartRights, StartsTheApplicationAsTheSessionsOwnUserOrNotAtAll) {
    const RightsCase& c = GetParam();
    Arrange(c);

    EXPECT_EQ(RunUpdater(), c.exitCode) << "the exit code comes from the start that ran last";
    EXPECT_EQ(RestartLine(), c.logLine);

    const auto& p = world().processes;
    if (!c.startedBy) {
        EXPECT_TRUE(p.started.empty()) << "nothing started";
        return;
    }
    ASSERT_EQ(p.started.size(), 1u);
    const sim::Process& app = *p.started.front();
    EXPECT_EQ(app.startedBy, *c.startedBy);
    ASSERT_TRUE(c.runsAs.has_value());
    EXPECT_EQ(app.token->userSid, c.runsAs->userSid);
    EXPECT_EQ(app.token->elevated, c.runsAs->elevated);
    EXPECT_EQ(app.token->integrity, c.runsAs->integrity);
    // The rule itself, whatever the way: the session's own user, never SYSTEM.
    ASSERT_TRUE(c.sessionUser.has_value()) << "started with nobody signed in";
    EXPECT_EQ(app.token->userSid, c.sessionUser->userSid) << "the desktop session's own user";
    EXPECT_FALSE(app.token->IsLocalSystem());
    // Every way: the same program and folder, nothing inherited.
    EXPECT_EQ(app.commandLine, kCommandLine);
    EXPECT_EQ(app.workingFolder, kAppFolder);
    EXPECT_EQ(app.inheritHandles, os::kFalse);
    switch (app.startedBy) {
        case StartedBy::CreateProcessW:
            EXPECT_FALSE(app.applicationName.has_value());
            EXPECT_EQ(app.currentDirectory, kAppFolder);
            EXPECT_EQ(app.creationFlags, kFlags);
            EXPECT_TRUE(app.environmentNull) << "ours, as always";
            EXPECT_EQ(app.startupInfo.cb, 104u);
            EXPECT_FALSE(app.desktop.has_value());
            break;
        case StartedBy::CreateProcessWithTokenW:
            // The environment the system builds for the user is UTF-16, and the flags say so.
            EXPECT_EQ(app.creationFlags, kFlags | os::kCreateUnicodeEnvironment);
            EXPECT_TRUE(app.environmentNull) << "the user's own, built by the system";
            EXPECT_EQ(app.logonFlags, 0u) << "the user is signed in: no profile to load";
            break;
        case StartedBy::CreateProcessAsUserW:
            EXPECT_EQ(app.creationFlags, kFlags | os::kCreateUnicodeEnvironment);
            ASSERT_TRUE(app.environmentOf.has_value()) << "not SYSTEM's environment";
            EXPECT_EQ(*app.environmentOf, c.sessionUser->userSid) << "the user's own environment block";
            EXPECT_EQ(app.desktop, os::String(u"winsta0\\default")) << "the session's interactive desktop";
            break;
        case StartedBy::Shell:
            ASSERT_EQ(world().com.shellStarts.size(), 1u);
            EXPECT_EQ(world().com.shellStarts.front().file, kAppFolder + u"TarnVosk.exe");
            break;
    }
    EXPECT_TRUE(world().sessions.environmentBlocks.empty()) << "every environment block destroyed";
    EXPECT_TRUE(world().sessions.sessionTexts.empty()) << "every session text freed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RestartRights,
    ::testing::Values(
        // Today's call, exactly; nothing else is looked at.
        RightsCase{.name = "standard_user", .caller = Token::StandardUser(), .shellUser = Token::StandardUser(),
                   .sessionUser = Token::StandardUser(), .startedBy = StartedBy::CreateProcessW,
                   .runsAs = Token::StandardUser(), .exitCode = 0,
                   .logLine = "restart: as a desktop process, the start call succeeded"},
        RightsCase{.name = "standard_user_start_fails", .caller = Token::StandardUser(),
                   .shellUser = Token::StandardUser(), .sessionUser = Token::StandardUser(),
                   .launchError = os::kErrorAccessDenied, .exitCode = 4,
                   .logLine = "restart: as a desktop process, the start call failed"},
        // The administrator's own desktop: the shell's token, medium integrity, not elevated.
        RightsCase{.name = "elevated_own_desktop_shell_token", .caller = Token::ElevatedAdministrator(),
                   .startedBy = StartedBy::CreateProcessWithTokenW, .runsAs = Token::FilteredAdministrator(),
                   .exitCode = 0,
                   .logLine = "restart: as a desktop process with the shell user's token, the start call succeeded"},
        // Security baselines disable the secondary logon service: the shell starts it itself.
        RightsCase{.name = "elevated_secondary_logon_disabled", .caller = Token::ElevatedAdministrator(),
                   .secondaryLogonDisabled = true, .startedBy = StartedBy::Shell,
                   .runsAs = Token::FilteredAdministrator(), .exitCode = 0,
                   .logLine = "restart: as a desktop process through the desktop's shell, the start call succeeded; "
                              "before it: with the shell user's token (error 1058)"},
        // A standard user's desktop where an administrator typed credentials into the
        // elevation prompt: the administrator's token (elevated or not) must not be used,
        // nor the shell's token of another account; the shell itself starts it, as the
        // desktop's own user.
        RightsCase{.name = "elevated_on_another_accounts_desktop", .caller = Token::ElevatedAdministrator(),
                   .shellUser = Token::StandardUser(), .sessionUser = Token::StandardUser(),
                   .startedBy = StartedBy::Shell, .runsAs = Token::StandardUser(), .exitCode = 0,
                   .logLine = "restart: as a desktop process through the desktop's shell, the start call succeeded"},
        RightsCase{.name = "elevated_on_another_accounts_desktop_shell_cannot",
                   .caller = Token::ElevatedAdministrator(), .shell = Shell::NoFolderView,
                   .shellUser = Token::StandardUser(), .sessionUser = Token::StandardUser(), .exitCode = 4,
                   .logLine = "restart: not started: the updater runs elevated and is not known to be the desktop "
                              "session's own user, and no start with that user's rights succeeded; tried: through "
                              "the desktop's shell (HRESULT 0x00000001)"},
        // No shell (Explorer restarting, a replacement shell); as under Wine: the session's
        // user is the updater's own account, so its own token gives nobody more rights.
        RightsCase{.name = "elevated_without_a_shell", .caller = Token::ElevatedAdministrator(), .shell = Shell::None,
                   .startedBy = StartedBy::CreateProcessW, .runsAs = Token::ElevatedAdministrator(), .exitCode = 0,
                   .logLine = "restart: as a desktop process with the updater's own token, the start call "
                              "succeeded; before it: through the desktop's shell (HRESULT 0x80040154)"},
        RightsCase{.name = "elevated_without_a_shell_on_another_accounts_desktop",
                   .caller = Token::ElevatedAdministrator(), .shell = Shell::None,
                   .sessionUser = Token::StandardUser(), .exitCode = 4,
                   .logLine = "restart: not started: the updater runs elevated and is not known to be the desktop "
                              "session's own user, and no start with that user's rights succeeded; tried: through "
                              "the desktop's shell (HRESULT 0x80040154)"},
        // A deployment tool's LocalSystem on the user's visible desktop: the session's user token.
        RightsCase{.name = "local_system_signed_in_user", .caller = Token::LocalSystem(),
                   .shellUser = Token::StandardUser(), .sessionUser = Token::StandardUser(),
                   .startedBy = StartedBy::CreateProcessAsUserW, .runsAs = Token::StandardUser(), .exitCode = 0,
                   .logLine = "restart: as a desktop process with the session user's token, the start call "
                              "succeeded"},
        RightsCase{.name = "local_system_without_tcb_takes_the_shells_token", .caller = WithoutTcb(Token::LocalSystem()),
                   .shellUser = Token::StandardUser(), .sessionUser = Token::StandardUser(),
                   .startedBy = StartedBy::CreateProcessWithTokenW, .runsAs = Token::StandardUser(), .exitCode = 0,
                   .logLine = "restart: as a desktop process with the shell user's token, the start call "
                              "succeeded; before it: with the session user's token (error 1314)"},
        RightsCase{.name = "local_system_nobody_signed_in", .caller = Token::LocalSystem(), .shell = Shell::None,
                   .sessionUser = std::nullopt, .exitCode = 4,
                   .logLine = "restart: not started: the updater runs as LocalSystem and is not known to be the "
                              "desktop session's own user, and no start with that user's rights succeeded; tried: "
                              "with the session user's token (error 1008)"},
        // Who we are is not known: taken as privileged, never as standard.
        RightsCase{.name = "token_unreadable", .caller = Token::ElevatedAdministrator(),
                   .callerTokenUnreadable = true, .startedBy = StartedBy::Shell,
                   .runsAs = Token::FilteredAdministrator(), .exitCode = 0,
                   .logLine = "restart: as a desktop process through the desktop's shell, the start call succeeded; "
                              "before it: with the session user's token (error 1314)"},
        RightsCase{.name = "token_unreadable_without_a_shell", .caller = Token::ElevatedAdministrator(),
                   .callerTokenUnreadable = true, .shell = Shell::None, .exitCode = 4,
                   .logLine = "restart: not started: the updater runs with rights it could not read and is not known "
                              "to be the desktop session's own user, and no start with that user's rights "
                              "succeeded; tried: with the session user's token (error 1314), through the desktop's "
                              "shell (HRESULT 0x80040154)"},
        // The shell's token not to be had: the shell starts it.
        RightsCase{.name = "shell_process_refused", .caller = Token::ElevatedAdministrator(),
                   .shell = Shell::ProcessRefused, .startedBy = StartedBy::Shell,
                   .runsAs = Token::FilteredAdministrator(), .exitCode = 0,
                   .logLine = "restart: as a desktop process through the desktop's shell, the start call succeeded; "
                              "before it: with the shell user's token (error 5)"},
        RightsCase{.name = "shell_token_refused", .caller = Token::ElevatedAdministrator(),
                   .shell = Shell::TokenRefused, .startedBy = StartedBy::Shell,
                   .runsAs = Token::FilteredAdministrator(), .exitCode = 0,
                   .logLine = "restart: as a desktop process through the desktop's shell, the start call succeeded; "
                              "before it: with the shell user's token (error 5)"},
        RightsCase{.name = "start_with_the_token_refused_for_want_of_the_privilege",
                   .caller = WithoutImpersonation(Token::ElevatedAdministrator()), .startedBy = StartedBy::Shell,
                   .runsAs = Token::FilteredAdministrator(), .exitCode = 0,
                   .logLine = "restart: as a desktop process through the desktop's shell, the start call succeeded; "
                              "before it: with the shell user's token (error 1314)"},
        // The program cannot be started at all: every way the rules allow was tried.
        RightsCase{.name = "every_start_fails", .caller = Token::ElevatedAdministrator(),
                   .launchError = os::kErrorFileNotFound, .exitCode = 4,
                   .logLine = "restart: as a desktop process with the updater's own token, the start call failed "
                              "(error 2); before it: with the shell user's token (error 2), through the desktop's "
                              "shell (HRESULT 0x80070002)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The start through the desktop's shell runs on the dialog's thread, in the apartment
// the application object made for it, which is undone once the dialog has ended.
TEST_F(UpdaterTest, TheShellIsAskedFromTheDialogsApartment) {
    auto& w = world();
    w.processes.callerToken = std::make_shared<Token>(Token::ElevatedAdministrator());
    w.sessions.list = {{1, std::make_shared<Token>(Token::FilteredAdministrator())}};
    w.sessions.secondaryLogonDisabled = true;
    auto shell = w.processes.AddRunning(u"C:\\Windows\\explorer.exe", Token::FilteredAdministrator());
    w.desktop.shellProcessId = shell->processId;
    EXPECT_EQ(RunUpdater(), 0);
    ASSERT_EQ(w.com.shellStarts.size(), 1u);
    EXPECT_EQ(w.com.shellStarts.front().answer, os::kSOk) << "COM was initialised for it";
    EXPECT_TRUE(w.com.apartments.empty()) << "CoUninitialize once the dialog has ended";
}

// A token it cannot read is shown in the log's first line as rights unknown, taken as
// privileged; even a standard user's updater then starts nothing with its own token.
TEST_F(UpdaterTest, AnUnreadableTokenShowsInTheStartLineAsPrivileged) {
    world().processes.callerToken->grantsToCaller = 0;
    EXPECT_EQ(RunUpdater(), 4);
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    const std::string tail = ", user \"User\", rights unknown (its token could not be read; taken as privileged)";
    EXPECT_TRUE(lines.front().ends_with(tail)) << lines.front();
    EXPECT_EQ(world().processes.createCalls, 0);
}

// Unattended, the restart still goes through the service, whoever the updater runs as.
TEST_F(UpdaterTest, UnattendedLocalSystemStillStartsTheService) {
    StartUnattended();
    world().processes.callerToken = std::make_shared<Token>(Token::LocalSystem());
    auto shell = world().processes.AddRunning(u"C:\\Windows\\explorer.exe", Token::StandardUser());
    world().desktop.shellProcessId = shell->processId;
    auto service = AddService(os::kServiceStopped);
    EXPECT_EQ(RunUpdater(), 0);
    EXPECT_EQ(service->startCount, 1);
    const auto& p = world().processes;
    EXPECT_EQ(p.createWithTokenCalls + p.createCalls + p.createAsUserCalls, 0);
    EXPECT_TRUE(world().com.shellStarts.empty());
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

Token Unreadable(Token token) {
    token.grantsToCaller = os::kTokenDuplicate;  // its access list does not let the program query it
    return token;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CurrentRightsOf,
    ::testing::Values(RightsOfCase{"standard_user", Token::StandardUser(), updater::RunningAs::Standard},
                      RightsOfCase{"administrator_not_elevated", Token::FilteredAdministrator(),
                                   updater::RunningAs::Standard},
                      RightsOfCase{"elevated_administrator", Token::ElevatedAdministrator(),
                                   updater::RunningAs::Elevated},
                      // Elevated as well, but LocalSystem is what matters.
                      RightsOfCase{"local_system", Token::LocalSystem(), updater::RunningAs::LocalSystem},
                      // Fails closed: a token that cannot be read is never taken for standard rights.
                      RightsOfCase{"standard_user_unreadable", Unreadable(Token::StandardUser()),
                                   updater::RunningAs::Unknown},
                      RightsOfCase{"local_system_unreadable", Unreadable(Token::LocalSystem()),
                                   updater::RunningAs::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, CurrentRightsOfATokenThatCannotBeOpenedAreUnknown) {
    world().processes.callerToken = std::make_shared<Token>(Token::LocalSystem());
    world().faults.FailKind(sim::Call::OpenProcessToken, 1, os::kErrorAccessDenied);
    EXPECT_EQ(updater::CurrentRights(), updater::RunningAs::Unknown);
}

}  // namespace
