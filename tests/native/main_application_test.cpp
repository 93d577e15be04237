// The main application's one description: its rules, and the simulated child
// that plays it, driven by the close-request sender both programs use.
#include <gtest/gtest.h>

#include "main_application/behaviour.h"
#include "platform/os.h"
#include "platform/unique_handle.h"
#include "shared/close_request.h"
#include "shared/identifiers.h"
#include "sim_fixture.h"
#include "support/sim_main_application.h"

namespace {

using main_app::Behaviour;
using main_app::ClosedBy;
using shared::CloseRequestResult;

struct RuleCase {
    const char* name;
    Behaviour behaviour;
    main_app::Seen seen;
    ClosedBy expected;
};
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

Behaviour With(void (*change)(Behaviour&)) {
    Behaviour b;
    change(b);
    return b;
}

class EndingRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(EndingRule, SaysWhatEndsIt) {
    EXPECT_EQ(main_app::WhatEndsIt(GetParam().behaviour, GetParam().seen), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndingRule,
    ::testing::Values(
        RuleCase{"nothing_seen", {}, {0, false, 100000}, ClosedBy::Nothing},
        RuleCase{"one_close_message", {}, {1, false, 0}, ClosedBy::Mailslot},
        RuleCase{"message_before_word", {}, {1, true, 0}, ClosedBy::Mailslot},
        RuleCase{"cleared_word", {}, {0, true, 0}, ClosedBy::Mapping},
        RuleCase{"second_message_awaited", With([](Behaviour& b) { b.closeAfter = 2; }), {1, false, 0}, ClosedBy::Nothing},
        RuleCase{"second_message", With([](Behaviour& b) { b.closeAfter = 2; }), {2, false, 0}, ClosedBy::Mailslot},
        RuleCase{"messages_never_close", With([](Behaviour& b) { b.closeAfter = 0; }), {5, false, 0}, ClosedBy::Nothing},
        RuleCase{"requests_ignored", With([](Behaviour& b) { b.ignoreClose = true; }), {3, true, 0}, ClosedBy::Nothing},
        RuleCase{"timer_not_yet", With([](Behaviour& b) { b.exitAfterMs = 500; }), {0, false, 499}, ClosedBy::Nothing},
        RuleCase{"timer", With([](Behaviour& b) { b.exitAfterMs = 500; }), {0, false, 500}, ClosedBy::Timer},
        RuleCase{"timer_while_ignoring",
                 With([](Behaviour& b) {
                     b.ignoreClose = true;
                     b.exitAfterMs = 500;
                 }),
                 {1, true, 600}, ClosedBy::Timer}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainApplicationRules, KnowTheCloseMessageAndTheInitialMapping) {
    EXPECT_TRUE(main_app::IsCloseMessage({0x63, 0, 0x6C, 0, 0x6F, 0, 0x73, 0, 0x65, 0, 0, 0}));
    EXPECT_FALSE(main_app::IsCloseMessage({0x63, 0, 0x6C, 0, 0x6F, 0, 0x73, 0, 0x65, 0}));  // without its NUL
    EXPECT_FALSE(main_app::IsCloseMessage({0x43, 0, 0x6C, 0, 0x6F, 0, 0x73, 0, 0x65, 0, 0, 0}));
    EXPECT_EQ(main_app::InitialMapping(6), (std::vector<std::uint8_t>{1, 0, 0, 0, 0xAB, 0xAB}));
    EXPECT_EQ(main_app::InitialMapping(2), (std::vector<std::uint8_t>{0xAB, 0xAB})) << "no room for the word";
}

// A child started in the simulated world, playing the main application.
class SimMainApp : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        app_.emplace();
    }
    void TearDown() override {
        process_.reset();
        thread_.reset();
        SimTest::TearDown();
    }

    Behaviour& Describe() { return app_->Behaviour(); }

    void Start() {
        os::String line = u"\"C:\\App\\TarnVosk.exe\"";
        os::StartupInfo si{};
        si.cb = sizeof si;
        os::ProcessInformation pi{};
        ASSERT_EQ(os::CreateProcessW(nullptr, line.data(), 0, 0, nullptr, u"C:\\App", &si, &pi), os::kTrue);
        process_.reset(pi.process);
        thread_.reset(pi.thread);
        child_ = world().processes.Last();
    }
    // Lets simulated time run until it has exited or `bound` has passed.
    bool ExitsWithin(os::Dword bound) { return os::WaitForSingleObject(process_.get(), bound) == os::kWaitObject0; }
    support::MainAppRun Run() const { return app_->RunOf(*child_); }

    std::optional<support::SimMainApplication> app_;
    os::UniqueProcess process_;
    os::UniqueThread thread_;
    std::shared_ptr<sim::Process> child_;
};

TEST_F(SimMainApp, CreatesItsChannelsWhichGoWithIt) {
    Describe().mappingSize = 8;
    Describe().exitAfterMs = 100;
    Start();
    auto& named = world().named;
    ASSERT_NE(named.FindMailslot(ids::kCloseMailslot), nullptr);
    ASSERT_NE(named.FindEvent(ids::kCloseEvent), nullptr);
    ASSERT_NE(named.FindMapping(ids::kKeepRunningMap), nullptr);
    EXPECT_EQ(named.FindMapping(ids::kKeepRunningMap)->bytes, main_app::InitialMapping(8));

    ASSERT_TRUE(ExitsWithin(1000));
    EXPECT_EQ(named.FindMailslot(ids::kCloseMailslot), nullptr);
    EXPECT_EQ(named.FindEvent(ids::kCloseEvent), nullptr);
    EXPECT_EQ(named.FindMapping(ids::kKeepRunningMap), nullptr);
}

struct RequestCase {
    const char* name;
    void (*describe)(Behaviour&);
    CloseRequestResult sent;
    ClosedBy closedBy;  // Nothing: still running 60 s later
};
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

class SimMainAppRequest : public SimMainApp, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(SimMainAppRequest, ClosesAsDescribed) {
    const RequestCase& c = GetParam();
    Describe().closeDelayMs = 1200;
    Describe().exitCode = 3;
    c.describe(Describe());
    Start();
    os::Sleep(500);

    EXPECT_EQ(shared::SendCloseRequest(), c.sent);

    if (c.closedBy == ClosedBy::Nothing) {
        EXPECT_FALSE(ExitsWithin(60000));
        EXPECT_EQ(Run().closedBy, ClosedBy::Nothing);
        return;
    }
    ASSERT_TRUE(ExitsWithin(60000));
    EXPECT_EQ(Run().closedBy, c.closedBy);
    EXPECT_EQ(child_->exitedAt, 500u + 1200u) << "the close delay after the request";
    EXPECT_EQ(child_->exitCode, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimMainAppRequest,
    ::testing::Values(
        RequestCase{"mailslot_and_event", [](Behaviour&) {}, CloseRequestResult::SentByMailslot, ClosedBy::Mailslot},
        RequestCase{"word_without_event", [](Behaviour& b) { b.event = false; }, CloseRequestResult::SentByFileMap,
                    ClosedBy::Mapping},
        RequestCase{"word_without_mailslot", [](Behaviour& b) { b.mailslot = false; },
                    CloseRequestResult::SentByFileMap, ClosedBy::Mapping},
        RequestCase{"ignored",
                    [](Behaviour& b) { b.ignoreClose = true; }, CloseRequestResult::SentByMailslot, ClosedBy::Nothing},
        RequestCase{"first_of_two_needed", [](Behaviour& b) { b.closeAfter = 2; }, CloseRequestResult::SentByMailslot,
                    ClosedBy::Nothing},
        RequestCase{"message_nobody_wakes_for",
                    [](Behaviour& b) {
                        b.event = false;
                        b.mapping = false;
                    },
                    CloseRequestResult::NotSent, ClosedBy::Nothing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimMainApp, SecondRequestClosesWhenTwoAreNeeded) {
    Describe().closeAfter = 2;
    Start();
    EXPECT_EQ(shared::SendCloseRequest(), CloseRequestResult::SentByMailslot);
    os::Sleep(1000);
    EXPECT_EQ(shared::SendCloseRequest(), CloseRequestResult::SentByMailslot);
    ASSERT_TRUE(ExitsWithin(1));
    EXPECT_EQ(child_->exitedAt, 1000u) << "at the second request";
    EXPECT_EQ(Run().closedBy, ClosedBy::Mailslot);
    EXPECT_EQ(Run().seen.closeMessages, 2u);
}

TEST_F(SimMainApp, EndsByItsTimerWithItsExitCode) {
    Describe().exitAfterMs = 4500;
    Describe().exitCode = 7;
    Describe().closeDelayMs = 9999;  // only a request waits for it
    Start();
    ASSERT_TRUE(ExitsWithin(60000));
    EXPECT_EQ(child_->exitedAt, 4500u);
    EXPECT_EQ(child_->exitCode, 7u);
    EXPECT_EQ(Run().closedBy, ClosedBy::Timer);
}

TEST_F(SimMainApp, HoldsItsFilesUntilItLetsGoOrExits) {
    auto& files = world().files;
    files.AddFile(u"C:\\App\\data.bin", "d");
    files.AddFile(u"C:\\Other\\log.txt", "l");
    Describe().holdFiles = {"data.bin", "C:\\Other\\log.txt", "missing.bin"};
    Describe().exitAfterMs = 3000;
    Start();

    auto copy = [](const os::Char* from) { return os::CopyFileW(from, u"C:\\copy", 0) ? 0u : os::GetLastError(); };
    EXPECT_EQ(copy(u"C:\\App\\data.bin"), 32u) << "relative to its own folder";
    EXPECT_EQ(copy(u"C:\\Other\\log.txt"), 32u);
    ASSERT_TRUE(ExitsWithin(60000));
    EXPECT_EQ(copy(u"C:\\App\\data.bin"), 0u) << "let go of at its exit";
    EXPECT_EQ(copy(u"C:\\Other\\log.txt"), 0u);
}

TEST_F(SimMainApp, LetsGoOfItsFilesAfterTheirTime) {
    world().files.AddFile(u"C:\\App\\data.bin", "d");
    Describe().holdFiles = {"data.bin"};
    Describe().holdFileMs = 2000;
    Start();
    auto copy = [] { return os::CopyFileW(u"C:\\App\\data.bin", u"C:\\copy", 0) ? 0u : os::GetLastError(); };
    os::Sleep(1999);
    EXPECT_EQ(copy(), 32u);
    os::Sleep(1);
    EXPECT_EQ(copy(), 0u);
    EXPECT_FALSE(ExitsWithin(0)) << "still running";
    ASSERT_TRUE(os::TerminateProcess(process_.get(), 9));
}

}  // namespace
