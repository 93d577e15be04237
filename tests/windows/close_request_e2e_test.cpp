// shared::SendCloseRequest against the stand-in main application: the real
// mailslot, event and mapping, created by another process with its own
// security descriptor, as the simulation assumes them to behave.
#include <gtest/gtest.h>

#include <vector>

#include "common/precise_clock.h"
#include "shared/close_request.h"
#include "support/files.h"
#include "support/standin.h"
#include "support/wait.h"

namespace {

using shared::CloseRequestResult;

constexpr unsigned kOwnExitCode = 7;  // tells "exited by itself" from a termination

struct ChannelCase {
    const char* name;
    bool running;  // a stand-in is started at all
    standin::Config config;
    int calls;
    std::vector<CloseRequestResult> results;  // one per call
    std::vector<std::string> messages;        // what the stand-in read, in order
    const char* closedBy;
    const char* mappingBytes;  // its first 16 bytes at the end; "" without a mapping
};

standin::Config Channels(bool mailslot, bool event, bool mapping) {
    standin::Config config;
    config.mailslot = mailslot;
    config.event = event;
    config.mapping = mapping;
    config.exitCode = kOwnExitCode;
    return config;
}

standin::Config ClosingOnSecondMessage() {
    standin::Config config = Channels(true, true, true);
    config.closeAfter = 2;
    return config;
}

standin::Config EndingByItself(standin::Config config) {
    config.exitAfterMs = 3000;
    return config;
}

const std::string kClose = standin::kCloseMessageHex;
constexpr const char* kWordKept = "01 00 00 00 AB AB AB AB AB AB AB AB AB AB AB AB";
constexpr const char* kWordCleared = "00 00 00 00 AB AB AB AB AB AB AB AB AB AB AB AB";

class CloseRequestAgainstStandin : public ::testing::TestWithParam<ChannelCase> {
protected:
    void SetUp() override {
        folder_ = e2e::MakeScratchFolder(L"close-request");
        ASSERT_EQ(e2e::PlaceStandin(folder_), 0u);
    }
    void TearDown() override { e2e::RemoveFolder(folder_); }

    std::wstring folder_;
};

TEST_P(CloseRequestAgainstStandin, ReachesItThroughTheExpectedChannel) {
    const ChannelCase& c = GetParam();
    e2e::StartResult standin;
    if (c.running) {
        ASSERT_EQ(e2e::WriteStandinConfig(folder_, c.config), 0u);
        standin = e2e::StartStandin(folder_);
        ASSERT_TRUE(standin.process) << "the stand-in did not get ready, error " << standin.error;
    }

    const std::uint64_t sentAt = common::PreciseNow();
    std::vector<CloseRequestResult> results;
    for (int i = 0; i < c.calls; ++i) results.push_back(shared::SendCloseRequest());
    EXPECT_EQ(results, c.results);
    if (!c.running) return;

    EXPECT_EQ(standin.process.WaitForExit(e2e::kExitBound), kOwnExitCode) << "it should have exited by itself";
    const std::uint64_t exitSeenAt = common::PreciseNow();
    auto run = e2e::FindRun(folder_, standin.process.id());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->messages, c.messages);
    EXPECT_EQ(run->closedBy.value_or("(none)"), c.closedBy);
    EXPECT_EQ(run->mappingBytes.value_or(""), c.mappingBytes);
    EXPECT_EQ(run->exitCode, kOwnExitCode);

    // Its clock lines, on the clock read here too: every wake-up and read after the
    // send, before its exit, and its exit before this process saw it gone.
    EXPECT_EQ(run->readClocks.size(), run->messages.size());
    EXPECT_EQ(run->wokenClocks.empty(), !c.config.event || c.messages.empty());
    ASSERT_TRUE(run->leavingClock);
    std::vector<std::uint64_t> stamps = run->wokenClocks;
    stamps.insert(stamps.end(), run->readClocks.begin(), run->readClocks.end());
    for (const std::uint64_t at : stamps) {
        EXPECT_GE(at, sentAt);
        EXPECT_LE(at, *run->leavingClock);
    }
    EXPECT_LE(*run->leavingClock, exitSeenAt);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, CloseRequestAgainstStandin,
    ::testing::Values(
        ChannelCase{"all_channels", true, Channels(true, true, true), 1, {CloseRequestResult::SentByMailslot},
                    {kClose}, "mailslot", kWordKept},
        ChannelCase{"mailslot_without_event_with_mapping", true, Channels(true, false, true), 1,
                    {CloseRequestResult::SentByFileMap}, {kClose}, "mapping", kWordCleared},
        ChannelCase{"mailslot_without_event_or_mapping", true, EndingByItself(Channels(true, false, false)), 1,
                    {CloseRequestResult::NotSent}, {kClose}, "timer", ""},
        ChannelCase{"mapping_only", true, Channels(false, false, true), 1, {CloseRequestResult::SentByFileMap}, {},
                    "mapping", kWordCleared},
        ChannelCase{"nothing_running", false, {}, 1, {CloseRequestResult::NotSent}, {}, "", ""},
        ChannelCase{"two_calls_in_a_row", true, ClosingOnSecondMessage(), 2,
                    {CloseRequestResult::SentByMailslot, CloseRequestResult::SentByMailslot}, {kClose, kClose},
                    "mailslot", kWordKept}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
