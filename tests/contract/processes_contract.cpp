// Processes, waits, the caller's own module and folder, unnamed events and slim locks:
// one table, run against the simulation and against the real calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/os.h"
#include "platform/unique_handle.h"
#include "tests/contract/row_check.h"
#include "tests/contract/processes_arrange.h"

namespace contract {
namespace {

// The flags both programs start the main application with.
constexpr os::Dword kLaunchFlags = os::kCreateNoWindow | os::kCreateDefaultErrorMode | os::kNormalPriorityClass;
constexpr os::Dword kChildBound = 30000;  // a real child's start or end, generously
constexpr os::Char kUntouched = u'#';

// What a row works on: the arranger, what it started, and its buffers.
struct Scene {
    std::unique_ptr<ProcessArranger> arranger = MakeProcessArranger();
    ProcessArranger& a = *arranger;
    os::String commandLine;
    os::String folder;  // what CreateProcessW is given as the child's folder
    os::ProcessInformation info{};
    os::UniqueProcess process;
    os::UniqueThread thread;
    os::Handle event = nullptr;  // an unnamed event, or a handle already closed
    os::UniqueEvent ownedEvent;
    std::vector<os::Char> buffer = std::vector<os::Char>(512, kUntouched);
    std::uint64_t before = 0;
    os::SrwLock lock{};

    ~Scene() {
        // A child the row left running is ended, so its folder can go.
        if (process && os::WaitForSingleObject(process.get(), 0) == os::kWaitTimeout) {
            os::TerminateProcess(process.get(), 99);
            os::WaitForSingleObject(process.get(), kChildBound);
        }
    }

    // CreateProcessW as the programs call it, with this scene's line and folder.
    Outcome Start(os::Dword flags = kLaunchFlags) {
        std::vector<os::Char> line(commandLine.begin(), commandLine.end());
        line.push_back(0);
        os::StartupInfo startup{};
        startup.cb = sizeof startup;
        const os::Bool ok = os::CreateProcessW(nullptr, line.data(), os::kFalse, flags, nullptr,
                                               folder.empty() ? nullptr : folder.c_str(), &startup, &info);
        const os::Dword error = os::GetLastError();
        if (ok) {
            process.reset(info.process);
            thread.reset(info.thread);
        }
        return Outcome{ok, error};
    }
};

using Row = SceneRow<Scene>;

// Arrangements.
void ProgramThatRuns(Scene& s) {
    s.commandLine = s.a.PlaceProgram({});
    s.folder = s.a.Folder();
}
void StartedProgramThatRuns(Scene& s) {
    ProgramThatRuns(s);
    ASSERT_TRUE(s.Start().result);
    ASSERT_TRUE(s.a.AwaitRunning(s.info.processId));
}
void StartedProgramThatExitsWith7(Scene& s) {
    s.commandLine = s.a.PlaceProgram({300, 7});
    s.folder = s.a.Folder();
    ASSERT_TRUE(s.Start().result);
}
void StartedProgramThatHasEnded(Scene& s) {
    s.commandLine = s.a.PlaceProgram({100, 0});
    s.folder = s.a.Folder();
    ASSERT_TRUE(s.Start().result);
    ASSERT_EQ(os::WaitForSingleObject(s.process.get(), kChildBound), os::kWaitObject0);
}
void CallerInTheRowsFolder(Scene& s) { s.a.SetCallerFolder(s.a.Folder()); }

// Effects.
void ChildRunsWithTheGivenLineAndFolder(Scene& s) {
    EXPECT_NE(s.info.process, nullptr);
    EXPECT_NE(s.info.thread, nullptr);
    EXPECT_NE(s.info.processId, 0u);
    ASSERT_TRUE(s.a.AwaitRunning(s.info.processId));
    EXPECT_EQ(s.a.CommandLineOf(s.info.processId), s.commandLine);
    EXPECT_EQ(s.a.WorkingFolderOf(s.info.processId), s.a.Folder());
}
void ChildRunsInTheCallersFolder(Scene& s) {
    ASSERT_TRUE(s.a.AwaitRunning(s.info.processId));
    EXPECT_EQ(s.a.WorkingFolderOf(s.info.processId), s.a.Folder()) << "\"C:\" alone is drive C's current folder";
}
void ChildRunsAtTheDrivesRoot(Scene& s) {
    ASSERT_TRUE(s.a.AwaitRunning(s.info.processId));
    EXPECT_EQ(s.a.WorkingFolderOf(s.info.processId), s.a.Folder().substr(0, 3));
}
void NothingStarted(Scene& s) {
    EXPECT_FALSE(s.process);
    EXPECT_FALSE(s.thread);
}
void EndsWithExitCode(Scene& s, os::Dword code, bool byItself) {
    ASSERT_EQ(os::WaitForSingleObject(s.process.get(), kChildBound), os::kWaitObject0);
    EXPECT_EQ(s.a.ExitCodeOf(s.process.get()), code);
    EXPECT_EQ(os::WaitForSingleObject(s.thread.get(), kChildBound), os::kWaitObject0) << "its thread has ended too";
    EXPECT_EQ(s.a.EndedByItself(s.info.processId), byItself);
}
void StillRuns(Scene& s) { EXPECT_EQ(os::WaitForSingleObject(s.process.get(), 0), os::kWaitTimeout); }
void ModulePathInFull(Scene& s) {
    const os::String path = s.a.OwnModulePath();
    EXPECT_EQ(os::String(s.buffer.data(), path.size()), path);
    EXPECT_EQ(s.buffer[path.size()], 0);
}
// Cut to the buffer's 5 places: Windows puts the NUL into the last of them.
void ModulePathCutWithNul(Scene& s) {
    EXPECT_EQ(os::String(s.buffer.data(), 4), s.a.OwnModulePath().substr(0, 4));
    EXPECT_EQ(s.buffer[4], 0);
    EXPECT_EQ(s.buffer[5], kUntouched) << "nothing past the buffer's size";
}
void ModulePathCutWithoutNul(Scene& s) {
    EXPECT_EQ(os::String(s.buffer.data(), 5), s.a.OwnModulePath().substr(0, 5));
    EXPECT_EQ(s.buffer[5], kUntouched) << "nothing past the buffer's size";
}
void CurrentFolderInFull(Scene& s) {
    const os::String folder = s.a.Folder();
    EXPECT_EQ(os::String(s.buffer.data(), folder.size()), folder);
    EXPECT_EQ(s.buffer[folder.size()], 0);
}
void BufferUntouched(Scene& s) {
    EXPECT_TRUE(std::all_of(s.buffer.begin(), s.buffer.end(), [](os::Char c) { return c == kUntouched; }));
}
void SignalledAndStaysSo(Scene& s) {
    EXPECT_EQ(os::WaitForSingleObject(s.event, 0), os::kWaitObject0);
    EXPECT_EQ(os::WaitForSingleObject(s.event, 0), os::kWaitObject0) << "a manual-reset event stays set";
}
void LetsOneWaitThrough(Scene& s) {
    EXPECT_EQ(os::WaitForSingleObject(s.event, 0), os::kWaitObject0);
    EXPECT_EQ(os::WaitForSingleObject(s.event, 0), os::kWaitTimeout) << "the wait took an auto-reset event's signal";
}

// Calls.
Outcome WaitOnChild(Scene& s, os::Dword ms) {
    const os::Dword result = os::WaitForSingleObject(s.process.get(), ms);
    return Outcome{result, os::GetLastError()};
}
Outcome Terminate(Scene& s) {
    const os::Bool ok = os::TerminateProcess(s.process.get(), 1);
    return Outcome{ok, os::GetLastError()};
}
Outcome ModuleName(Scene& s, os::Dword size) {
    const os::Dword length = os::GetModuleFileNameW(nullptr, s.buffer.data(), size);
    return Outcome{length, os::GetLastError()};
}
Outcome CurrentFolder(Scene& s, os::Dword size) {
    const os::Dword length = os::GetCurrentDirectoryW(size, s.buffer.data());
    return Outcome{length, os::GetLastError()};
}
Outcome MakeEvent(Scene& s, os::Bool manualReset, os::Bool initiallySet) {
    s.ownedEvent.reset(os::CreateEventW(manualReset, initiallySet));
    s.event = s.ownedEvent.get();
    return Outcome{s.event != nullptr, os::GetLastError()};
}
Outcome SetTheEvent(Scene& s) {
    const os::Bool ok = os::SetEvent(s.event);
    return Outcome{ok, os::GetLastError()};
}
void ClosedEvent(Scene& s) {
    s.event = os::CreateEventW(os::kTrue, os::kFalse);
    ASSERT_NE(s.event, nullptr);
    ASSERT_TRUE(os::CloseHandle(s.event));
}
Outcome TryLockOnOtherThread(Scene& s) {
    os::Bool got = os::kFalse;
    s.a.OnOtherThread([&] {
        got = os::TryAcquireSRWLockExclusive(&s.lock);
        if (got) os::ReleaseSRWLockExclusive(&s.lock);
    });
    return Returns(got);
}

const Row kRows[] = {
    // CreateProcessW as the service host and the updater start the main application.
    {.name = "StartsWithTheLineAndFolderGiven",
     .arrange = ProgramThatRuns,
     .call = [](Scene& s) { return s.Start(); },
     .windows = Returns(1),
     .effect = ChildRunsWithTheGivenLineAndFolder},
    {.name = "BareDriveFolderIsThatDrivesCurrentFolder",
     .arrange = [](Scene& s) {
         ProgramThatRuns(s);
         CallerInTheRowsFolder(s);
         s.folder = s.a.Folder().substr(0, 2);
     },
     .call = [](Scene& s) { return s.Start(); },
     .windows = Returns(1),
     .effect = ChildRunsInTheCallersFolder},
    {.name = "DriveRootFolderIsTheRoot",
     .arrange = [](Scene& s) {
         ProgramThatRuns(s);
         CallerInTheRowsFolder(s);
         s.folder = s.a.Folder().substr(0, 3);
     },
     .call = [](Scene& s) { return s.Start(); },
     .windows = Returns(1),
     .effect = ChildRunsAtTheDrivesRoot},
    {.name = "MissingProgramFailsWith2",
     .arrange = [](Scene& s) {
         s.commandLine = s.a.MissingProgram(false);
         s.folder = s.a.Folder();
     },
     .call = [](Scene& s) { return s.Start(); },
     .windows = Fails(0, os::kErrorFileNotFound),
     .effect = NothingStarted},
    {.name = "ProgramInAMissingFolderFailsWith3",
     .arrange = [](Scene& s) {
         s.commandLine = s.a.MissingProgram(true);
         s.folder = s.a.Folder();
     },
     .call = [](Scene& s) { return s.Start(); },
     .windows = Fails(0, os::kErrorPathNotFound),
     .effect = NothingStarted,
     .wine = {.differs = true,
              .underWine = Fails(0, os::kErrorFileNotFound),
              .windowsReference = "Not documented for CreateProcessW, whose page lists no errors; 3 is what Windows' "
                                  "file calls give for a path through a missing folder (System Error Codes: "
                                  "ERROR_PATH_NOT_FOUND \"The system cannot find the path specified.\"). Wine gives 2"}},

    // Waiting for the child, ending it, and its exit code.
    {.name = "WaitOnARunningChildTimesOut",
     .arrange = StartedProgramThatRuns,
     .call = [](Scene& s) { return WaitOnChild(s, 200); },
     .windows = Returns(os::kWaitTimeout),
     .effect = StillRuns},
    {.name = "WaitSeesTheChildEndWithItsOwnExitCode",
     .arrange = StartedProgramThatExitsWith7,
     .call = [](Scene& s) { return WaitOnChild(s, kChildBound); },
     .windows = Returns(os::kWaitObject0),
     .effect = [](Scene& s) { EndsWithExitCode(s, 7, true); }},
    {.name = "WaitOnAClosedHandleFailsWith6",
     .arrange = ClosedEvent,
     .call = [](Scene& s) { return Outcome{os::WaitForSingleObject(s.event, 0), os::GetLastError()}; },
     .windows = Fails(os::kWaitFailed, os::kErrorInvalidHandle)},
    {.name = "TerminateEndsARunningChildWithTheCodeGiven",
     .arrange = StartedProgramThatRuns,
     .call = Terminate,
     .windows = Returns(1),
     .effect = [](Scene& s) { EndsWithExitCode(s, 1, false); }},
    {.name = "TerminateOnAnEndedChildFailsWith5",
     .arrange = StartedProgramThatHasEnded,
     .call = Terminate,
     .windows = Fails(0, os::kErrorAccessDenied),
     .effect = [](Scene& s) { EXPECT_EQ(s.a.ExitCodeOf(s.process.get()), 0u) << "its own exit code stays"; },
     .wine = {.differs = true,
              .underWine = Returns(1),
              .windowsReference = "TerminateProcess (learn.microsoft.com, processthreadsapi.h), Remarks: \"After a "
                                  "process has terminated, call to TerminateProcess with open handles to the process "
                                  "fails with ERROR_ACCESS_DENIED (5) error code.\" Wine succeeds"}},
    {.name = "ClosingTheChildsHandlesLeavesItRunning",
     .arrange = StartedProgramThatRuns,
     .call = [](Scene& s) {
         // Closing the thread handle alone: the process handle is kept to end the child.
         const os::Bool ok = os::CloseHandle(s.thread.release());
         return Outcome{ok, os::GetLastError()};
     },
     .windows = Returns(1),
     .effect = StillRuns},
    {.name = "CloseHandleOnAClosedHandleFailsWith6",
     .arrange = ClosedEvent,
     .call = [](Scene& s) { return Outcome{os::CloseHandle(s.event), os::GetLastError()}; },
     .windows = Fails(0, os::kErrorInvalidHandle)},

    // The calling process's own module path and current folder.
    {.name = "ModulePathFits",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) {
         Outcome o = ModuleName(s, 510);
         o.result = o.result == static_cast<long long>(s.a.OwnModulePath().size());  // 1: the path's length
         return o;
     },
     .windows = Returns(1),
     .effect = ModulePathInFull},
    {.name = "ModulePathCutToTheBufferWith122",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return ModuleName(s, 5); },
     .windows = Fails(5, os::kErrorInsufficientBuffer),
     .effect = ModulePathCutWithNul,
     .wine = {.differs = true,
              .underWine = Fails(5, os::kErrorInsufficientBuffer),
              .windowsReference = "GetModuleFileNameW (learn.microsoft.com, libloaderapi.h): \"If the length of the path "
                                  "equals or exceeds the value specified by nSize, the function succeeds and the string "
                                  "is truncated to nSize characters (including the terminating null character).\" Wine "
                                  "leaves the last place without a NUL"},
     .effectUnderWine = ModulePathCutWithoutNul},
    {.name = "CurrentFolderFits",
     .arrange = CallerInTheRowsFolder,
     .call = [](Scene& s) {
         Outcome o = CurrentFolder(s, 510);
         o.result = o.result == static_cast<long long>(s.a.Folder().size());  // 1: the folder's length
         return o;
     },
     .windows = Returns(1),
     .effect = CurrentFolderInFull},
    {.name = "CurrentFolderTooLongGivesTheSizeNeeded",
     .arrange = CallerInTheRowsFolder,
     .call = [](Scene& s) {
         Outcome o = CurrentFolder(s, 5);
         o.result = o.result == static_cast<long long>(s.a.Folder().size() + 1);  // 1: the size with its NUL
         return o;
     },
     .windows = Returns(1),
     .effect = BufferUntouched},

    // Sleep, unnamed events (one thread of the service host waits for another), slim locks.
    {.name = "SleepLetsTheTimePass",
     .arrange = [](Scene& s) { s.before = s.a.NowMs(); },
     .call = [](Scene&) {
         os::Sleep(100);
         return Returns(0);
     },
     .windows = Returns(0),
     // The real clock ticks in steps of up to 16 ms; a sleep may end up to one step early.
     .effect = [](Scene& s) { EXPECT_GE(s.a.NowMs() - s.before, 84u); }},
    {.name = "NewManualEventIsNotSet",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return MakeEvent(s, os::kTrue, os::kFalse); },
     .windows = Returns(1),
     .effect = [](Scene& s) { EXPECT_EQ(os::WaitForSingleObject(s.event, 0), os::kWaitTimeout); }},
    {.name = "EventCreatedSetIsSet",
     .arrange = [](Scene&) {},
     .call = [](Scene& s) { return MakeEvent(s, os::kTrue, os::kTrue); },
     .windows = Returns(1),
     .effect = SignalledAndStaysSo},
    {.name = "SetManualEventStaysSet",
     .arrange = [](Scene& s) { ASSERT_TRUE(MakeEvent(s, os::kTrue, os::kFalse).result); },
     .call = SetTheEvent,
     .windows = Returns(1),
     .effect = SignalledAndStaysSo},
    {.name = "SetAutoResetEventLetsOneWaitThrough",
     .arrange = [](Scene& s) { ASSERT_TRUE(MakeEvent(s, os::kFalse, os::kFalse).result); },
     .call = SetTheEvent,
     .windows = Returns(1),
     .effect = LetsOneWaitThrough},
    {.name = "SetEventOnAClosedHandleFailsWith6",
     .arrange = ClosedEvent,
     .call = SetTheEvent,
     .windows = Fails(0, os::kErrorInvalidHandle)},
    {.name = "FreeLockIsTaken",
     .arrange = [](Scene&) {},
     .call = TryLockOnOtherThread,
     .windows = Returns(1)},
    {.name = "LockHeldByAnotherThreadIsNotTaken",
     .arrange = [](Scene& s) { os::AcquireSRWLockExclusive(&s.lock); },
     .call = TryLockOnOtherThread,
     .windows = Returns(0),
     .effect = [](Scene& s) {
         os::ReleaseSRWLockExclusive(&s.lock);
         EXPECT_EQ(TryLockOnOtherThread(s).result, 1) << "released, it can be taken";
     }},
};

class ContractProcesses : public ::testing::TestWithParam<Row> {};

TEST_P(ContractProcesses, Call) { RunSceneRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, ContractProcesses, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
