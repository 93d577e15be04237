// Stopping the running application: through the service when it runs and accepts
// the stop, otherwise the close request, each way with its status text.
#include "updater_fixture.h"

namespace {

using Op = sim::ScCall::Op;

const os::String kControlKey = u"SYSTEM\\CurrentControlSet\\Control";

enum class Channels { None, Mailslot, FileMap };

struct StopCase {
    const char* name;
    std::optional<os::Dword> serviceState;  // nullopt: no such service
    bool denyManager = false;
    os::Dword deniedRights = 0;
    std::optional<os::Dword> stopError;
    bool queryFails = false;
    Channels channels = Channels::None;
    std::vector<os::String> statuses;
    bool timeoutWritten = false;
    std::vector<Op> scOps;  // until the copy starts
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const std::vector<os::String> kStoppedService = {u"Stopping service...", u"[4] Updating files...",
                                                 u"Re-starting application..."};
const std::vector<os::String> kClosedByMailslot = {u"[1] Updating files...", u"Re-starting application..."};
const std::vector<os::String> kClosedByFileMap = {u"[2] Updating files...", u"Re-starting application..."};
const std::vector<os::String> kNoChannel = {u"[3] Updating files...", u"Re-starting application..."};

const std::vector<Op> kStopAccepted = {Op::OpenManager, Op::OpenService, Op::Query, Op::Control,
                                       Op::Query,       Op::Close,       Op::Close};
const std::vector<Op> kNotRunning = {Op::OpenManager, Op::OpenService, Op::Query, Op::Close, Op::Close};

const StopCase kStopCases[] = {
    {"running_and_accepting", os::kServiceRunning, false, 0, std::nullopt, false, Channels::Mailslot, kStoppedService,
     true, kStopAccepted},
    {"running_but_refusing", os::kServiceRunning, false, 0, os::kErrorAccessDenied, false, Channels::Mailslot,
     kClosedByMailslot, true, {Op::OpenManager, Op::OpenService, Op::Query, Op::Control, Op::Close, Op::Close}},
    {"running_but_cannot_accept", os::kServiceRunning, false, 0, os::kErrorServiceCannotAcceptCtrl, false,
     Channels::FileMap, kClosedByFileMap, true,
     {Op::OpenManager, Op::OpenService, Op::Query, Op::Control, Op::Close, Op::Close}},
    {"stopped", os::kServiceStopped, false, 0, std::nullopt, false, Channels::Mailslot, kClosedByMailslot, false,
     kNotRunning},
    {"start_pending", os::kServiceStartPending, false, 0, std::nullopt, false, Channels::None, kNoChannel, false,
     kNotRunning},
    {"stop_pending", os::kServiceStopPending, false, 0, std::nullopt, false, Channels::FileMap, kClosedByFileMap, false,
     kNotRunning},
    {"paused", os::kServicePaused, false, 0, std::nullopt, false, Channels::None, kNoChannel, false, kNotRunning},
    {"query_fails", os::kServiceRunning, false, 0, std::nullopt, true, Channels::None, kNoChannel, false, kNotRunning},
    {"not_installed", std::nullopt, false, 0, std::nullopt, false, Channels::Mailslot, kClosedByMailslot, false,
     {Op::OpenManager, Op::OpenService, Op::Close}},
    {"no_rights_to_the_manager", os::kServiceRunning, true, 0, std::nullopt, false, Channels::None, kNoChannel, false,
     {Op::OpenManager}},
    {"no_rights_to_stop", os::kServiceRunning, false, os::kServiceStop, std::nullopt, false, Channels::FileMap,
     kClosedByFileMap, false, {Op::OpenManager, Op::OpenService, Op::Close}},
};

class StopWays : public UpdaterTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopWays, ShowWhichWayWasTaken) {
    const StopCase& c = GetParam();
    auto& w = world();
    w.services.denyManager = c.denyManager;
    if (c.serviceState) {
        auto service = AddService(*c.serviceState);
        service->deniedRights = c.deniedRights;
        service->stopError = c.stopError;
        service->stopsAfter = 500;
        if (c.queryFails) service->queryFailsFrom = 0;
    }
    w.registry.SetString(kControlKey, u"WaitToKillServiceTimeout", u"20000");
    std::shared_ptr<sim::Mailslot> slot;
    std::shared_ptr<sim::Mapping> mapping;
    if (c.channels == Channels::Mailslot) {
        slot = w.named.AddMailslot(ids::kCloseMailslot);
        w.named.AddEvent(ids::kCloseEvent);
    }
    if (c.channels == Channels::FileMap) mapping = w.named.AddMapping(ids::kKeepRunningMap);

    EXPECT_EQ(RunUpdater(), 0) << "every way ends in a complete update";

    EXPECT_EQ(Statuses(), c.statuses);
    EXPECT_EQ(Messages(), std::vector<os::String>{}) << "no way of stopping is reported in a box";
    std::vector<Op> ops = ScOps();
    if (ops.size() > c.scOps.size()) ops.resize(c.scOps.size());
    EXPECT_EQ(ops, c.scOps);
    const auto timeout = w.registry.Value(kControlKey, u"WaitToKillServiceTimeout");
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->type, c.timeoutWritten ? os::kRegDword : os::kRegSz);
    // The close request goes out only when the service was not stopped.
    const bool closeRequested = c.statuses.front() != u"Stopping service...";
    if (slot) {
        EXPECT_EQ(slot->messages.size(), closeRequested ? 1u : 0u);
    }
    if (mapping) {
        EXPECT_EQ(mapping->FirstWord(), closeRequested ? 0u : 1u);
    }
    EXPECT_EQ(Copies().size(), 1u) << "the copy follows either way";
    EXPECT_EQ(g_hSCManager.get(), nullptr);
    EXPECT_EQ(g_hService.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, StopWays, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterTest, StopAsksTheManagerAndTheServiceForTheRightAccess) {
    AddService(os::kServiceRunning);
    RunUpdater();
    const auto& calls = world().services.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].op, Op::OpenManager);
    EXPECT_TRUE(calls[0].machineNull);
    EXPECT_TRUE(calls[0].databaseNull);
    EXPECT_EQ(calls[0].access, 0xF003Fu);
    EXPECT_EQ(calls[1].op, Op::OpenService);
    EXPECT_EQ(calls[1].name, u"TarnVosk");
    EXPECT_EQ(calls[1].access, 0xF0024u);
    EXPECT_EQ(calls[3].op, Op::Control);
    EXPECT_EQ(calls[3].control, 1u);
}

// The timeout is written as a number of 4 bytes, whatever was there, before the stop
// control is sent, and also when that control is refused.
class WaitToKillServiceTimeout : public UpdaterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaitToKillServiceTimeout, IsSetTo36000AsADword) {
    const bool refused = GetParam();
    auto service = AddService(os::kServiceRunning);
    if (refused) service->stopError = os::kErrorAccessDenied;
    world().registry.SetValue(kControlKey, u"WaitToKillServiceTimeout", os::kRegSz, sim::BytesWithNul(u"5000"));
    std::optional<sim::RegValue> seenByTheStop;
    service->onControl = [&] { seenByTheStop = world().registry.Value(kControlKey, u"WaitToKillServiceTimeout"); };

    RunUpdater();

    ASSERT_TRUE(seenByTheStop) << "no stop control was sent";
    EXPECT_EQ(seenByTheStop->type, os::kRegDword) << "the new timeout is in place before the stop control";

    const auto value = world().registry.Value(kControlKey, u"WaitToKillServiceTimeout");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, os::kRegDword);
    EXPECT_EQ(value->data, (std::vector<std::uint8_t>{0xA0, 0x8C, 0x00, 0x00}));
    std::vector<sim::RegistryCall> writes;
    for (const auto& call : world().registry.Calls())
        if (call.op == sim::RegistryCall::Op::Create || call.op == sim::RegistryCall::Op::Set) writes.push_back(call);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].op, sim::RegistryCall::Op::Create);
    EXPECT_EQ(writes[0].path, kControlKey);
    EXPECT_EQ(writes[0].access, 0x02000100u);
    EXPECT_EQ(writes[0].options, 0u);
    EXPECT_EQ(writes[1].valueName, u"WaitToKillServiceTimeout");
    EXPECT_EQ(writes[1].type, os::kRegDword);
    EXPECT_EQ(writes[1].bytes, 4u);
    EXPECT_EQ(Statuses().front(), refused ? u"[3] Updating files..." : u"Stopping service...");
}

INSTANTIATE_TEST_SUITE_P(StopAcceptedOrRefused, WaitToKillServiceTimeout, ::testing::Bool());

TEST_F(UpdaterTest, RefusedTimeoutKeyDoesNotStopTheUpdate) {
    AddService(os::kServiceRunning);
    world().registry.DenyAccess(kControlKey);
    RunUpdater();
    EXPECT_EQ(Statuses(), kStoppedService);
    EXPECT_FALSE(world().registry.Value(kControlKey, u"WaitToKillServiceTimeout"));
}

}  // namespace
