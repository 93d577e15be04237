// Cancel at each wait of the update between ticks: the dialog ends there, and nothing
// more is copied, started or deleted. (Cancel while "Stopping service..." and during the
// copy are in the sequence tests.)
#include "updater_fixture.h"

namespace {

using Timed = std::vector<std::pair<sim::Millis, os::String>>;

struct CancelCase {
    const char* name;
    bool service;      // the service runs, and stops 2.5 s after the stop control
    bool appInUse;     // the installation's TarnVosk.exe stays in use: the copy is partial
    sim::Millis cancelAt;
    Timed statuses;    // the whole status line, to the end
    std::vector<os::String> messages;
    std::size_t copyAttempts;
    std::string appContent;  // the installation's TarnVosk.exe afterwards
    int exitCode;            // 3 before the copy or the restart; 2 once a copy was incomplete
};
void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

const os::String kInUse = u"Update of C:\\Apps\\Cam\\TarnVosk.exe failed (32)--make sure it is not in use";

const CancelCase kCases[] = {
    {"copy_pending_after_a_close_request", false, false, 500, {{0, u"[3] Updating files..."}}, {}, 0, "old", 3},
    {"copy_pending_after_the_service_stopped", true, false, 3500,
     {{0, u"Stopping service..."}, {3000, u"[4] Updating files..."}}, {}, 0, "old", 3},
    {"restart_pending", false, false, 1500,
     {{0, u"[3] Updating files..."}, {1000, u"Re-starting application..."}}, {}, 1, "new", 3},
    {"restart_pending_after_the_service_stopped", true, false, 4500,
     {{0, u"Stopping service..."}, {3000, u"[4] Updating files..."}, {4000, u"Re-starting application..."}}, {}, 1,
     "new", 3},
    // 40 attempts from 1000, a pause after each: both messages at 41000, then the dialog waits.
    {"partial_copy_reported", false, true, 50000, {{0, u"[3] Updating files..."}},
     {kInUse, u"Updated 0 of 1 files."}, 40, "old", 2},
};

class CancelAt : public UpdaterTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelAt, EndsTheDialogWithNothingMoreDone) {
    const CancelCase& c = GetParam();
    std::shared_ptr<sim::Service> service;
    if (c.service) {
        service = AddService(os::kServiceRunning);
        service->stopsAfter = 2500;
    }
    world().files.AddFile(kAppFolder + u"keep.ini", "mine");
    if (c.appInUse) world().files.LockFile(kAppFolder + u"TarnVosk.exe");
    world().desktop.actions = {{c.cancelAt, sim::UserAction::PressCancel}};

    EXPECT_EQ(RunUpdater(), c.exitCode);

    EXPECT_EQ(Dialog().outcome, sim::Dialog::Outcome::Ended);
    EXPECT_EQ(Dialog().result, os::kIdCancel);
    EXPECT_EQ(Dialog().closedAt, c.cancelAt);
    EXPECT_EQ(TimedStatuses(), c.statuses);
    EXPECT_EQ(Messages(), c.messages);
    const auto copies = Copies();
    EXPECT_EQ(copies.size(), c.copyAttempts);
    for (const auto& copy : copies) EXPECT_LT(copy.at, c.cancelAt);
    EXPECT_EQ(world().files.Tree(kAppFolder),
              (std::vector<os::String>{u"keep.ini=mine", u"TarnVosk.exe=" + sim::Widen(c.appContent)}));
    EXPECT_TRUE(world().processes.started.empty()) << "no desktop restart";
    if (service) {
        EXPECT_EQ(service->startCount, 0);
        EXPECT_EQ(service->state, os::kServiceStopped) << "as the update left it";
    }
    EXPECT_EQ(g_hSCManager.get(), nullptr);
    EXPECT_EQ(g_hService.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, CancelAt, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
