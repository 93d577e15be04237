// Access tokens, the shell's window and starting a process with another's token: one
// table, run against the simulation and against the real calls. The caller is an
// elevated administrator on a desktop with a shell.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/os.h"
#include "platform/unique_handle.h"
#include "tests/contract/row_check.h"
#include "tests/contract/tokens_arrange.h"

namespace contract {
namespace {

constexpr os::Dword kStartAccess = os::kTokenQuery | os::kTokenDuplicate | os::kTokenAssignPrimary;
constexpr os::Dword kFlags = os::kCreateDefaultErrorMode | os::kNormalPriorityClass | os::kCreateUnicodeEnvironment;
constexpr os::Dword kSidRecord = 16;  // sizeof(TOKEN_USER)

struct Scene {
    std::unique_ptr<TokenArranger> arranger = MakeTokenArranger();
    TokenArranger& a = *arranger;
    os::UniqueToken token;    // the token a row reads, duplicates or starts with
    os::UniqueToken created;  // what a row's call made of it
    os::UniqueProcess process;
    os::Dword processId = 0;
    os::Dword length = 0;
    os::Dword windowProcessId = 0;
    os::Hwnd window = nullptr;
    union {
        os::TokenUser user;
        os::TokenElevation elevation;
        int type;
        os::Byte bytes[128];
    } info{};
    os::String commandLine;
    os::ProcessInformation started{};
    os::UniqueProcess child;
    os::UniqueThread childThread;

    ~Scene() {
        if (child && os::WaitForSingleObject(child.get(), 0) == os::kWaitTimeout) {
            os::TerminateProcess(child.get(), 99);
            os::WaitForSingleObject(child.get(), 30000);
        }
    }

    Outcome Read(int informationClass, os::Dword size) {
        const os::Bool ok = os::GetTokenInformation(token.get(), informationClass, &info, size, &length);
        return Outcome{ok, os::GetLastError()};
    }
    Outcome StartWith(os::Handle with) {
        commandLine = a.PlaceProgram();
        std::vector<os::Char> line(commandLine.begin(), commandLine.end());
        line.push_back(0);
        os::StartupInfo startup{};
        startup.cb = sizeof startup;
        const os::String folder = a.Folder();
        const os::Bool ok = os::CreateProcessWithTokenW(with, 0, nullptr, line.data(), kFlags, nullptr, folder.c_str(),
                                                        &startup, &started);
        const os::Dword error = os::GetLastError();
        if (ok) {
            child.reset(started.process);
            childThread.reset(started.thread);
        }
        return Outcome{ok, error};
    }
};

using Row = SceneRow<Scene>;

// Arrangements.
void OwnToken(Scene& s, os::Dword access) {
    ASSERT_TRUE(os::OpenProcessToken(os::GetCurrentProcess(), access, s.token.put()));
}
void UsersProcessOpened(Scene& s, os::Dword access) {
    s.processId = s.a.RunningProcessOfTheUser();
    ASSERT_NE(s.processId, 0u);
    s.process.reset(os::OpenProcess(access, os::kFalse, s.processId));
    ASSERT_TRUE(s.process);
}
void UsersToken(Scene& s, os::Dword access) {
    ASSERT_NO_FATAL_FAILURE(UsersProcessOpened(s, os::kProcessQueryLimitedInformation));
    ASSERT_TRUE(os::OpenProcessToken(s.process.get(), access, s.token.put()));
}
void UsersPrimaryToken(Scene& s) {
    ASSERT_NO_FATAL_FAILURE(UsersToken(s, os::kTokenDuplicate));
    ASSERT_TRUE(os::DuplicateTokenEx(s.token.get(), kStartAccess, os::kSecurityImpersonation, os::kTokenPrimary,
                                     s.created.put()));
}

// Calls.
Outcome OpenTokenOf(Scene& s, os::Handle process, os::Dword access) {
    const os::Bool ok = os::OpenProcessToken(process, access, s.created.put());
    return Outcome{ok, os::GetLastError()};
}
Outcome Duplicate(Scene& s) {
    const os::Bool ok = os::DuplicateTokenEx(s.token.get(), kStartAccess, os::kSecurityImpersonation,
                                             os::kTokenPrimary, s.created.put());
    return Outcome{ok, os::GetLastError()};
}

// Effects.
void SidOfAnAccount(Scene& s) {
    const auto* sid = static_cast<const os::Byte*>(s.info.user.user.sid);
    ASSERT_NE(sid, nullptr);
    EXPECT_EQ(sid, s.info.bytes + kSidRecord) << "the SID follows the record in the caller's buffer";
    EXPECT_EQ(sid[0], 1) << "revision";
    EXPECT_EQ(s.length, kSidRecord + 8 + 4u * sid[1]) << "the record and the SID";
    const os::Byte ntAuthority[6] = {0, 0, 0, 0, 0, 5};
    EXPECT_EQ(std::memcmp(sid + 2, ntAuthority, 6), 0);
    os::Dword first = 0;
    std::memcpy(&first, sid + 8, 4);
    EXPECT_EQ(first, 21u) << "an account's SID (S-1-5-21-...), not LocalSystem's S-1-5-18";
}
void ChildRunsWithTheLineAndFolderGiven(Scene& s) {
    ASSERT_TRUE(s.a.AwaitRunning(s.started.processId));
    EXPECT_EQ(s.a.CommandLineOf(s.started.processId), s.commandLine);
    EXPECT_EQ(s.a.WorkingFolderOf(s.started.processId), s.a.Folder());
}

const Row kRows[] = {
    // The caller's own token: how the updater learns how it runs.
    {.name = "OwnTokenOpensForQuery",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return OpenTokenOf(s, os::GetCurrentProcess(), os::kTokenQuery); },
     .windows = Returns(1)},
    {.name = "ElevatedAdministratorsTokenIsElevated",
     .arrange = [](Scene& s) { OwnToken(s, os::kTokenQuery); },
     .call = [](Scene& s) { return s.Read(os::kTokenElevationClass, sizeof(os::TokenElevation)); },
     .windows = Returns(1),
     .effect = [](Scene& s) {
         EXPECT_NE(s.info.elevation.tokenIsElevated, 0u);
         EXPECT_EQ(s.length, 4u);
     }},
    {.name = "TokenUserGivesTheAccountsSid",
     .arrange = [](Scene& s) { OwnToken(s, os::kTokenQuery); },
     .call = [](Scene& s) { return s.Read(os::kTokenUserClass, sizeof s.info); },
     .windows = Returns(1),
     .effect = SidOfAnAccount},
    {.name = "TokenUserIntoTooSmallABufferFailsWith122",
     .arrange = [](Scene& s) { OwnToken(s, os::kTokenQuery); },
     .call = [](Scene& s) { return s.Read(os::kTokenUserClass, 8); },
     .windows = Fails(0, os::kErrorInsufficientBuffer),
     .effect = [](Scene& s) {
         const os::Dword needed = s.length;
         ASSERT_TRUE(s.Read(os::kTokenUserClass, sizeof s.info).result);
         EXPECT_EQ(needed, s.length) << "the size it needs";
     }},
    {.name = "TokenReadWithoutQueryAccessFailsWith5",
     .arrange = [](Scene& s) { OwnToken(s, os::kTokenDuplicate); },
     .call = [](Scene& s) { return s.Read(os::kTokenElevationClass, sizeof(os::TokenElevation)); },
     .windows = Fails(0, os::kErrorAccessDenied)},

    // The shell's window and the process behind it.
    {.name = "ShellWindowOfADesktopWithAShell",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) {
         s.window = os::GetShellWindow();
         return Returns(s.window != nullptr);
     },
     .windows = Returns(1),
     .effect = [](Scene& s) {
         EXPECT_NE(os::GetWindowThreadProcessId(s.window, &s.windowProcessId), 0u);
         EXPECT_NE(s.windowProcessId, 0u) << "the shell's process";
     },
     .wine = {.differs = true,
              .underWine = Returns(0),
              .windowsReference = "GetShellWindow (learn.microsoft.com, winuser.h): \"The return value is the handle "
                                  "of the Shell's desktop window. If no Shell process is present, the return value is "
                                  "NULL.\" Wine's explorer draws the desktop but registers no shell window"},
     .effectUnderWine = [](Scene&) {}},
    {.name = "WindowThreadOfNoWindowFailsWith1400",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) {
         const os::Dword thread = os::GetWindowThreadProcessId(nullptr, &s.windowProcessId);
         return Outcome{thread, os::GetLastError()};
     },
     .windows = Fails(0, os::kErrorInvalidWindowHandle),
     .effect = [](Scene& s) { EXPECT_EQ(s.windowProcessId, 0u); }},
    {.name = "UsersProcessOpensForLimitedQuery",
     .arrange = [](Scene& s) { s.processId = s.a.RunningProcessOfTheUser(); },
     .call = [](Scene& s) {
         s.process.reset(os::OpenProcess(os::kProcessQueryLimitedInformation, os::kFalse, s.processId));
         return Outcome{s.process ? 1 : 0, os::GetLastError()};
     },
     .windows = Returns(1)},
    {.name = "OpenProcessOfNoProcessFailsWith87",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) {
         s.process.reset(os::OpenProcess(os::kProcessQueryLimitedInformation, os::kFalse, s.a.NoSuchProcessId()));
         return Outcome{s.process ? 1 : 0, os::GetLastError()};
     },
     .windows = Fails(0, os::kErrorInvalidParameter)},

    // The user's token, through the user's process.
    {.name = "UsersTokenOpensForDuplication",
     .arrange = [](Scene& s) { UsersProcessOpened(s, os::kProcessQueryLimitedInformation); },
     .call = [](Scene& s) { return OpenTokenOf(s, s.process.get(), os::kTokenDuplicate); },
     .windows = Returns(1)},
    {.name = "TokenThroughAProcessHandleWithoutQueryRightsFailsWith5",
     .arrange = [](Scene& s) { UsersProcessOpened(s, os::kSynchronize); },
     .call = [](Scene& s) { return OpenTokenOf(s, s.process.get(), os::kTokenDuplicate); },
     .windows = Fails(0, os::kErrorAccessDenied),
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "OpenProcessToken (learn.microsoft.com, processthreadsapi.h), ProcessHandle: \"The "
                                  "process must have the PROCESS_QUERY_LIMITED_INFORMATION access permission.\" (the "
                                  "code is not named; 5 is what a handle short of its access gives). Wine opens the "
                                  "token through a handle with SYNCHRONIZE alone"}},
    {.name = "DuplicateGivesAPrimaryToken",
     .arrange = [](Scene& s) { UsersToken(s, os::kTokenDuplicate); },
     .call = Duplicate,
     .windows = Returns(1),
     .effect = [](Scene& s) {
         s.token = std::move(s.created);
         ASSERT_TRUE(s.Read(os::kTokenTypeClass, sizeof(int)).result);
         EXPECT_EQ(s.info.type, os::kTokenPrimary);
     }},
    {.name = "DuplicateOfATokenOpenedForQueryOnlyFailsWith5",
     .arrange = [](Scene& s) { UsersToken(s, os::kTokenQuery); },
     .call = Duplicate,
     .windows = Fails(0, os::kErrorAccessDenied)},

    // Starting with the user's token.
    {.name = "StartWithAPrimaryTokenRunsTheLineInTheFolderGiven",
     .arrange = UsersPrimaryToken,
     .call = [](Scene& s) { return s.StartWith(s.created.get()); },
     .windows = Returns(1),
     .effect = ChildRunsWithTheLineAndFolderGiven},
    {.name = "StartWithATokenWithoutAssignPrimaryFailsWith5",
     .arrange = [](Scene& s) { UsersToken(s, os::kTokenQuery | os::kTokenDuplicate); },
     .call = [](Scene& s) { return s.StartWith(s.token.get()); },
     .windows = Fails(0, os::kErrorAccessDenied),
     .effect = [](Scene& s) { EXPECT_FALSE(s.child); },
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "CreateProcessWithTokenW (learn.microsoft.com, winbase.h), hToken: \"The handle "
                                  "must have the TOKEN_QUERY, TOKEN_DUPLICATE, and TOKEN_ASSIGN_PRIMARY access "
                                  "rights.\" (the code is not named; 5 is what a handle short of its access gives). "
                                  "Wine's CreateProcessWithTokenW is a semi-stub that starts the program with the "
                                  "caller's own token"},
     .effectUnderWine = ChildRunsWithTheLineAndFolderGiven},
};

class ContractTokens : public ::testing::TestWithParam<Row> {};

TEST_P(ContractTokens, Call) { RunSceneRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ContractTokens, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
