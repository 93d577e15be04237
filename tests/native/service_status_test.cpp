// What one service run tells the service manager, writes as "servicePath" and launches.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "service/control_handler.h"
#include "service/supervisor.h"
#include "service_fixture.h"

namespace {

constexpr os::Dword kStopControl = os::kServiceControlStop;
constexpr os::Dword kInterrogate = os::kServiceControlInterrogate;

// "t=500 handler 30 2 0 0 0 2 0": time, reporting thread, then the seven fields in order (type in hex).
std::string Describe(const sim::StatusReport& r) {
    const auto& s = r.status;
    char text[160];
    std::snprintf(text, sizeof text, "t=%llu %s %x %u %u %u %u %u %u%s",
                  static_cast<unsigned long long>(r.at), r.fromServiceThread ? "service" : "handler",
                  s.serviceType, s.currentState, s.controlsAccepted, s.win32ExitCode, s.serviceSpecificExitCode,
                  s.checkPoint, s.waitHint, r.succeeded ? "" : " failed");
    return text;
}

TEST_F(ServiceTest, ReportsAllSevenFieldsWithCheckPointsAndControlsAccepted) {
    auto& d = world().dispatcher;
    d.ScheduleControl(500, kInterrogate);   // START_PENDING
    d.ScheduleControl(2500, kInterrogate);  // RUNNING
    d.ScheduleControl(3500, kStopControl);
    d.ScheduleControl(4500, kStopControl);         // again, while STOP_PENDING
    MainApp().closeDelayMs = 2200;
    RunHost();

    std::vector<std::string> reports;
    for (const auto& r : Reports()) reports.push_back(Describe(r));
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "t=0 service 30 2 0 0 0 1 0",
                           "t=500 handler 30 2 0 0 0 2 0",
                           "t=1000 service 30 4 5 0 0 0 0",
                           "t=2500 handler 30 4 5 0 0 0 0",
                           "t=3500 handler 30 3 5 0 0 3 0",
                           "t=4500 handler 30 3 5 0 0 4 0",
                           "t=5700 service 30 1 5 0 0 0 0",
                       }));
    EXPECT_EQ(d.registeredNames, std::vector<os::String>{u"TarnVosk"});
}

// The handler is in place before ServiceMain has stored the status handle or reported
// anything: a control then finds no state to re-report and must not use up a check point.
TEST_F(ServiceTest, ControlBeforeTheFirstReportSendsNothing) {
    auto& d = world().dispatcher;
    d.registrationReturnDelay = 1000;
    d.ScheduleControl(500, kInterrogate);
    MainApp().exitAfterMs = 2500;
    RunHost();

    ASSERT_EQ(d.deliveries.size(), 1u);
    EXPECT_TRUE(d.deliveries[0].delivered);
    std::vector<std::string> reports;
    for (const auto& r : Reports()) reports.push_back(Describe(r));
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "t=1000 service 30 2 0 0 0 1 0",
                           "t=2000 service 30 4 5 0 0 0 0",
                           "t=3500 service 30 1 5 0 0 0 0",
                       }));
}

TEST_F(ServiceTest, EveryControlOtherThanStopOrShutdownReReportsTheStateAndClosesNothing) {
    auto& d = world().dispatcher;
    const os::Dword others[] = {os::kServiceControlPause, os::kServiceControlContinue, kInterrogate,
                                6 /* parameter change */, 128 /* user-defined */};
    sim::Millis at = 2100;
    for (os::Dword control : others) d.ScheduleControl(at += 100, control);
    MainApp().exitAfterMs = 3500;
    RunHost();

    std::vector<std::string> reports;
    for (const auto& r : Reports()) reports.push_back(Describe(r));
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "t=0 service 30 2 0 0 0 1 0",
                           "t=1000 service 30 4 5 0 0 0 0",
                           "t=2200 handler 30 4 5 0 0 0 0",
                           "t=2300 handler 30 4 5 0 0 0 0",
                           "t=2400 handler 30 4 5 0 0 0 0",
                           "t=2500 handler 30 4 5 0 0 0 0",
                           "t=2600 handler 30 4 5 0 0 0 0",
                           "t=3500 service 30 1 5 0 0 0 0",
                       }));
    for (const auto& call : world().named.Calls())
        EXPECT_NE(call.op, sim::NamedObjectCall::Op::CreateFile) << "no close request";
    EXPECT_EQ(RunOf(*world().processes.Last()).closedBy, main_app::ClosedBy::Timer) << "it ended by itself";
}

TEST_F(ServiceTest, EachStopSendsACloseRequest) {
    world().dispatcher.ScheduleControl(3500, kStopControl);
    world().dispatcher.ScheduleControl(4500, kStopControl);
    MainApp().closeDelayMs = 2200;
    RunHost();

    int messages = 0, wakeUps = 0;
    for (const auto& call : world().named.Calls()) {
        if (call.op == sim::NamedObjectCall::Op::WriteFile && call.succeeded) ++messages;
        if (call.op == sim::NamedObjectCall::Op::OpenEvent && call.name == ids::kCloseEvent && call.succeeded)
            ++wakeUps;
    }
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(wakeUps, 2);
    EXPECT_EQ(world().processes.Last()->exitedAt, 3500u + 2200u) << "the first request closed it";
}

TEST_F(ServiceTest, ControlsAfterStoppedReportNothingAndCloseNothing) {
    MainApp().exitAfterMs = 1500;
    RunHost();
    ASSERT_EQ(LastStatus().currentState, os::kServiceStopped);
    const std::size_t reportsBefore = Reports().size();
    // A copy of the main application that is not the service's child.
    auto slot = world().named.AddMailslot(ids::kCloseMailslot);
    world().named.AddEvent(ids::kCloseEvent);
    world().named.AddMapping(ids::kKeepRunningMap);

    service::ServiceControlHandler(os::kServiceControlInterrogate);
    service::ServiceControlHandler(kStopControl);
    service::ServiceControlHandler(os::kServiceControlShutdown);

    EXPECT_EQ(Reports().size(), reportsBefore);
    EXPECT_TRUE(slot->messages.empty());
    EXPECT_EQ(world().named.FindMapping(ids::kKeepRunningMap)->FirstWord(), 1u);
}

TEST_F(ServiceTest, LaunchFailureReportsStoppedWithTheErrorAndCheckPointZero) {
    world().processes.launchError = os::kErrorAccessDenied;
    RunHost();

    std::vector<std::string> reports;
    for (const auto& r : Reports()) reports.push_back(Describe(r));
    EXPECT_EQ(reports, (std::vector<std::string>{"t=0 service 30 2 0 0 0 1 0", "t=0 service 30 1 5 5 0 0 0"}));
}

TEST_F(ServiceTest, HandsTheDispatcherOneServiceAndTheTerminator) {
    world().dispatcher.startedFromConsole = true;
    RunHost();

    const auto& table = world().dispatcher.table;
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].serviceName, os::String(u"TarnVosk"));
    EXPECT_EQ(table[0].serviceProc, &service::ServiceMain);
    EXPECT_EQ(table[1].serviceName, std::nullopt);
    EXPECT_EQ(table[1].serviceProc, nullptr);
}

struct PathCase {
    const char* name;
    bool modulePathFails;
    const char16_t* firstWrite;  // the module path, or the current folder standing in for it
    const char16_t* commandLine;
};

class ServicePathWrites : public ServiceTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ServicePathWrites, WritesServicePathTwiceWithoutItsTerminator) {
    const PathCase& c = GetParam();
    if (c.modulePathFails) world().processes.modulePath.reset();
    MainApp().exitAfterMs = 1500;
    RunHost();

    const auto writes = PathWrites();
    ASSERT_EQ(writes.size(), 2u);
    for (const auto& [write, text] : {std::pair{writes[0], os::String(c.firstWrite)},
                                      std::pair{writes[1], os::String(c.commandLine)}}) {
        EXPECT_EQ(write.type, os::kRegSz);
        EXPECT_EQ(write.data, sim::Bytes(text));
        EXPECT_EQ(write.bytes, 2 * text.size());
    }
    const auto stored = world().registry.Value(ids::kProductKey, kPath);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data, sim::Bytes(c.commandLine));
    ASSERT_EQ(world().processes.started.size(), 1u);
    EXPECT_EQ(world().processes.started[0]->commandLine, c.commandLine);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServicePathWrites,
    ::testing::Values(PathCase{"module_path", false, u"C:\\Program Files\\Tarn Vosk\\TarnVoskService.exe",
                               u"\"C:\\Program Files\\Tarn Vosk\\TarnVosk.exe\""},
                      PathCase{"current_folder", true, u"C:\\Package", u"\"C:\\Package\\TarnVosk.exe\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceTest, NeitherPathLeavesAnEmptyServicePathOfZeroBytes) {
    world().processes.modulePath.reset();
    world().processes.currentDirectory.reset();
    RunHost();

    const auto writes = PathWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].type, os::kRegSz);
    EXPECT_EQ(writes[0].bytes, 0u);
    EXPECT_EQ(world().processes.createCalls, 1) << "the launch is still attempted";
}

TEST_F(ServiceTest, LaunchesTheMainApplicationFromTheServiceFolderWithoutAWindow) {
    MainApp().exitAfterMs = 1500;
    RunHost();

    ASSERT_EQ(world().processes.started.size(), 1u);
    const sim::Process& child = *world().processes.started[0];
    EXPECT_EQ(child.applicationName, std::nullopt);
    EXPECT_EQ(child.commandLine, kCommandLine);
    EXPECT_EQ(child.inheritHandles, 0);
    EXPECT_EQ(child.creationFlags, 0x0C000020u);
    EXPECT_TRUE(child.environmentNull);
    EXPECT_EQ(child.currentDirectory, os::String(kServiceFolder));

    const os::StartupInfo& si = child.startupInfo;
    EXPECT_EQ(si.cb, 104u);
    EXPECT_EQ(si.reserved, nullptr);
    EXPECT_EQ(si.desktop, nullptr);
    EXPECT_EQ(si.title, nullptr);
    const os::Dword numbers[] = {si.x, si.y, si.xSize, si.ySize, si.xCountChars, si.yCountChars,
                                 si.fillAttribute, si.flags, si.showWindow, si.cbReserved2};
    for (os::Dword n : numbers) EXPECT_EQ(n, 0u);
    EXPECT_EQ(si.reserved2, nullptr);
    EXPECT_EQ(si.stdInput, nullptr);
    EXPECT_EQ(si.stdOutput, nullptr);
    EXPECT_EQ(si.stdError, nullptr);
}

TEST_F(ServiceTest, ModulePathWithoutABackslashIsTheFolderItself) {
    world().processes.modulePath = u"TarnVoskService.exe";
    MainApp().exitAfterMs = 1500;
    RunHost();

    ASSERT_EQ(world().processes.started.size(), 1u);
    EXPECT_EQ(world().processes.started[0]->commandLine, u"\"TarnVoskService.exe\\TarnVosk.exe\"");
    EXPECT_EQ(world().processes.started[0]->currentDirectory, os::String(u"TarnVoskService.exe"));
}

struct LaunchFolderCase {
    const char* name;
    const char16_t* modulePath;
    const char16_t* commandLine;
    const char16_t* workingFolder;  // as given to CreateProcessW
    const char16_t* runsIn;         // as Windows resolves it for the child
};

void PrintTo(const LaunchFolderCase& c, std::ostream* out) { *out << c.name; }

class LaunchFolders : public ServiceTest, public ::testing::WithParamInterface<LaunchFolderCase> {};

// A service runs with the system folder as its current folder, so a bare "C:" would put
// the main application there instead of at the root of C.
TEST_P(LaunchFolders, TheMainApplicationRunsInTheServiceFolder) {
    const LaunchFolderCase& c = GetParam();
    world().processes.modulePath = c.modulePath;
    world().processes.currentDirectory = u"C:\\Windows\\system32";
    world().processes.nextChild.exitAfter = 1500;
    RunHost();

    ASSERT_EQ(world().processes.started.size(), 1u);
    const sim::Process& child = *world().processes.started[0];
    EXPECT_EQ(child.commandLine, c.commandLine);
    EXPECT_EQ(child.currentDirectory, os::String(c.workingFolder));
    EXPECT_EQ(child.workingFolder, os::String(c.runsIn));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LaunchFolders,
    ::testing::Values(
        LaunchFolderCase{"drive_root", u"C:\\TarnVoskService.exe", u"\"C:\\TarnVosk.exe\"", u"C:\\", u"C:\\"},
        LaunchFolderCase{"root_of_another_drive_in_lower_case", u"d:\\TarnVoskService.exe", u"\"d:\\TarnVosk.exe\"",
                         u"d:\\", u"d:\\"},
        LaunchFolderCase{"folder_on_a_drive", u"C:\\Apps\\TarnVoskService.exe", u"\"C:\\Apps\\TarnVosk.exe\"",
                         u"C:\\Apps", u"C:\\Apps"},
        LaunchFolderCase{"share_root", u"\\\\server\\share\\TarnVoskService.exe",
                         u"\"\\\\server\\share\\TarnVosk.exe\"", u"\\\\server\\share", u"\\\\server\\share"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
