// Access tokens, the shell's window and starting a process with another's token, the
// caller's session and its user, and the start through the desktop's shell: one table,
// run against the simulation and against the real calls. The caller is an elevated
// administrator on a desktop of its own with a shell.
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
    os::Dword session = 0;
    os::Char* text = nullptr;  // from WTSQuerySessionInformationW
    os::Dword bytes = 0;
    void* environment = nullptr;
    int comInitialisations = 0;  // CoInitializeEx calls to undo

    ~Scene() {
        if (text) os::WTSFreeMemory(text);
        if (environment) os::DestroyEnvironmentBlock(environment);
        while (comInitialisations-- > 0) os::CoUninitialize();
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

// The caller's own account's names, as LookupAccountSidW gives them.
struct Names {
    os::String name;
    os::String domain;
};
Names OwnAccount() {
    os::UniqueToken token;
    EXPECT_TRUE(os::OpenProcessToken(os::GetCurrentProcess(), os::kTokenQuery, token.put()));
    union {
        os::TokenUser user;
        os::Byte bytes[128];
    } info{};
    os::Dword length = 0;
    EXPECT_TRUE(os::GetTokenInformation(token.get(), os::kTokenUserClass, &info, sizeof info, &length));
    os::Char name[257] = {};
    os::Char domain[257] = {};
    os::Dword nameLength = 257;
    os::Dword domainLength = 257;
    int use = 0;
    EXPECT_TRUE(os::LookupAccountSidW(nullptr, info.user.user.sid, name, &nameLength, domain, &domainLength, &use));
    return {name, domain};
}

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

void OwnSession(Scene& s) { ASSERT_TRUE(os::ProcessIdToSessionId(os::GetCurrentProcessId(), &s.session)); }
void OwnTokenUser(Scene& s) {
    ASSERT_NO_FATAL_FAILURE(OwnToken(s, os::kTokenQuery));
    ASSERT_TRUE(s.Read(os::kTokenUserClass, sizeof s.info).result);
}
void ComApartment(Scene& s) {
    ASSERT_EQ(os::CoInitializeEx(nullptr, os::kCoInitApartmentThreaded | os::kCoInitDisableOle1Dde), os::kSOk);
    ++s.comInitialisations;
}

// Calls.
Outcome SessionInformation(Scene& s, int infoClass) {
    const os::Bool ok =
        os::WTSQuerySessionInformationW(os::kWtsCurrentServerHandle, s.session, infoClass, &s.text, &s.bytes);
    return Outcome{ok, os::GetLastError()};
}
Outcome LookUpOwnSid(Scene& s, os::Dword nameLength, os::Dword* lengthsOut) {
    os::Char name[257] = {};
    os::Char domain[257] = {};
    os::Dword domainLength = 257;
    int use = 0;
    const os::Bool ok =
        os::LookupAccountSidW(nullptr, s.info.user.user.sid, name, &nameLength, domain, &domainLength, &use);
    const os::Dword error = os::GetLastError();
    lengthsOut[0] = nameLength;
    lengthsOut[1] = domainLength;
    lengthsOut[2] = static_cast<os::Dword>(use);
    return Outcome{ok, error};
}
Outcome ShellStart(Scene& s) {
    os::String program = s.a.PlaceProgram();
    program = program.substr(1, program.size() - 2);  // without its quotes
    const os::String folder = s.a.Folder();
    return Returns(os::ShellExecuteThroughDesktopShell(program.c_str(), folder.c_str()));
}
// Wine's explorer answers for the shell's windows only some time after the Windows has
// started (REGDB_E_CLASSNOTREG until then); Windows' shell is there with the desktop.
Outcome ShellStartOnceTheShellAnswers(Scene& s) {
    Outcome got = ShellStart(s);
    for (int tries = 0; kRealPlatform && got.result == os::kRegDbEClassNotReg && tries < 60; ++tries) {
        os::Sleep(250);
        got = ShellStart(s);
    }
    return got;
}
Outcome CoInitialize(Scene& s, os::Dword coInit) {
    const os::HResult hr = os::CoInitializeEx(nullptr, coInit);
    if (hr >= 0) ++s.comInitialisations;
    return Returns(hr);
}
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

    // The caller's session and the user signed in to it: the caller's own account.
    {.name = "OwnProcessRunsInAUsersSession",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) {
         const os::Bool ok = os::ProcessIdToSessionId(os::GetCurrentProcessId(), &s.session);
         return Outcome{ok, os::GetLastError()};
     },
     .windows = Returns(1),
     .effect = [](Scene& s) { EXPECT_NE(s.session, 0u) << "session 0 is the services'; a desktop is in another"; }},
    {.name = "SessionUserTokenWithoutTcbFailsWith1314",
     .arrange = OwnSession,
     .call = [](Scene& s) {
         const os::Bool ok = os::WTSQueryUserToken(s.session, s.created.put());
         return Outcome{ok, os::GetLastError()};
     },
     .windows = Fails(0, os::kErrorPrivilegeNotHeld),
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "WTSQueryUserToken (learn.microsoft.com, wtsapi32.h): \"To call this function "
                                  "successfully, the calling application must be running within the context of the "
                                  "LocalSystem account and have the SE_TCB_NAME privilege.\" (the code is not named; "
                                  "1314, ERROR_PRIVILEGE_NOT_HELD, is what a missing privilege gives). Wine hands an "
                                  "administrator's program the token"}},
    {.name = "SessionUserNameIsTheCallersAccount",
     .arrange = OwnSession,
     .call = [](Scene& s) { return SessionInformation(s, os::kWtsUserName); },
     .windows = Returns(1),
     .effect = [](Scene& s) {
         ASSERT_NE(s.text, nullptr);
         const os::String name = s.text;
         EXPECT_EQ(name, OwnAccount().name);
         EXPECT_EQ(s.bytes, (name.size() + 1) * sizeof(os::Char)) << "the text's bytes, NUL included";
     }},
    {.name = "SessionDomainNameIsTheCallersAccountsDomain",
     .arrange = OwnSession,
     .call = [](Scene& s) { return SessionInformation(s, os::kWtsDomainName); },
     .windows = Returns(1),
     .effect = [](Scene& s) {
         ASSERT_NE(s.text, nullptr);
         EXPECT_EQ(os::String(s.text), OwnAccount().domain);
     }},
    {.name = "AccountOfTheCallersSidIsAUsersAccount",
     .arrange = OwnTokenUser,
     .call = [](Scene& s) {
         os::Dword lengths[3] = {};
         const Outcome outcome = LookUpOwnSid(s, 257, lengths);
         s.length = lengths[0];
         s.windowProcessId = lengths[2];  // the SID's kind
         return outcome;
     },
     .windows = Returns(1),
     .effect = [](Scene& s) {
         EXPECT_EQ(s.length, OwnAccount().name.size()) << "the characters written, without the NUL";
         EXPECT_EQ(s.windowProcessId, static_cast<os::Dword>(os::kSidTypeUser));
     }},
    {.name = "AccountNameIntoTooSmallABufferFailsWith122",
     .arrange = OwnTokenUser,
     .call = [](Scene& s) {
         os::Dword lengths[3] = {};
         const Outcome outcome = LookUpOwnSid(s, 1, lengths);
         s.length = lengths[0];
         return outcome;
     },
     .windows = Fails(0, os::kErrorInsufficientBuffer),
     .effect = [](Scene& s) { EXPECT_EQ(s.length, OwnAccount().name.size() + 1) << "the length it needs, NUL included"; },
     .wine = {.differs = true,
              .underWine = Fails(0, os::kErrorInsufficientBuffer),
              .windowsReference = "LookupAccountSidW (learn.microsoft.com, winbase.h), cchName: \"If the function "
                                  "fails because the buffer is too small or if cchName is zero, cchName receives the "
                                  "required buffer size, including the terminating null character.\" Wine gives the "
                                  "name's length without it"},
     .effectUnderWine = [](Scene& s) { EXPECT_EQ(s.length, OwnAccount().name.size()) << "Wine: without the NUL"; }},
    {.name = "EnvironmentBlockOfTheUsersToken",
     .arrange = UsersPrimaryToken,
     .call = [](Scene& s) {
         const os::Bool ok = os::CreateEnvironmentBlock(&s.environment, s.created.get(), os::kFalse);
         return Outcome{ok, os::GetLastError()};
     },
     .windows = Returns(1),
     .effect = [](Scene& s) {
         ASSERT_NE(s.environment, nullptr);
         EXPECT_TRUE(os::DestroyEnvironmentBlock(s.environment));
         s.environment = nullptr;
     }},
    // CreateProcessAsUserW with another process's token needs a privilege an administrator
    // does not hold (LocalSystem does).
    {.name = "StartAsUserWithoutTheAssignPrivilegeFailsWith1314",
     .arrange = UsersPrimaryToken,
     .call = [](Scene& s) {
         s.commandLine = s.a.PlaceProgram();
         std::vector<os::Char> line(s.commandLine.begin(), s.commandLine.end());
         line.push_back(0);
         os::StartupInfo startup{};
         startup.cb = sizeof startup;
         const os::String folder = s.a.Folder();
         const os::Bool ok = os::CreateProcessAsUserW(s.created.get(), nullptr, line.data(), os::kFalse,
                                                      kFlags & ~os::kCreateUnicodeEnvironment, nullptr,
                                                      folder.c_str(), &startup, &s.started);
         const os::Dword error = os::GetLastError();
         if (ok) {
             s.child.reset(s.started.process);
             s.childThread.reset(s.started.thread);
         }
         return Outcome{ok, error};
     },
     .windows = Fails(0, os::kErrorPrivilegeNotHeld),
     .effect = [](Scene& s) { EXPECT_FALSE(s.child); },
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "CreateProcessAsUserW (learn.microsoft.com, processthreadsapi.h): \"Typically, the "
                                  "process that calls the CreateProcessAsUser function must have the "
                                  "SE_INCREASE_QUOTA_NAME privilege and may require the SE_ASSIGNPRIMARYTOKEN_NAME "
                                  "privilege if the token is not assignable.\" Wine checks no privilege"},
     .effectUnderWine = ChildRunsWithTheLineAndFolderGiven},

    // COM on the calling thread, and the start through the desktop's shell.
    {.name = "ComApartmentAgainGivesSFalse",
     .arrange = ComApartment,
     .call = [](Scene& s) { return CoInitialize(s, os::kCoInitApartmentThreaded | os::kCoInitDisableOle1Dde); },
     .windows = Returns(os::kSFalse)},
    {.name = "ComInTheOtherModelFailsWithRpcEChangedMode",
     .arrange = ComApartment,
     .call = [](Scene& s) { return CoInitialize(s, 0); },  // COINIT_MULTITHREADED
     .windows = Returns(os::kRpcEChangedMode)},
    {.name = "ShellStartWithoutComFailsWithCoENotInitialized",
     .arrange = [](Scene&) {},
     .call = ShellStart,
     .windows = Returns(os::kCoENotInitialized)},
    // Under Wine too, once its explorer has come up in the test program's Windows.
    {.name = "ShellStartThroughTheDesktopsShell",
     .arrange = ComApartment,
     .call = ShellStartOnceTheShellAnswers,
     .windows = Returns(os::kSOk)},
};

class ContractTokens : public ::testing::TestWithParam<Row> {};

TEST_P(ContractTokens, Call) { RunSceneRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ContractTokens, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
