// A stop that comes before the main application has created its channels: the close
// request reaches nobody, so the supervisor asks again at each time-out until one is heard.
#include <gtest/gtest.h>

#include <optional>

#include "service_fixture.h"

namespace {

constexpr os::Dword kStop = os::kServiceControlStop;
constexpr sim::Millis kStopAt = 3500;  // RUNNING at 1000; time-outs at 4000, 5000, ...

// Every close request opens the mailslot first, whatever it finds.
int CloseRequests() {
    int requests = 0;
    for (const auto& call : sim::world().named.Calls())
        if (call.op == sim::NamedObjectCall::Op::CreateFile && call.name == ids::kCloseMailslot) ++requests;
    return requests;
}

struct ResendCase {
    const char* name;
    void (*arrange)(main_app::Behaviour&);
    int closeRequests;  // the handler's one and the supervisor's repeats
    const char* progress;
    os::Dword childExitCode;
    sim::Millis childGoneAt;
};

void PrintTo(const ResendCase& c, std::ostream* out) { *out << c.name; }

class CloseResend : public ServiceTest, public ::testing::WithParamInterface<ResendCase> {};

TEST_P(CloseResend, AsksAgainEachSecondUntilOneRequestIsHeard) {
    const ResendCase& c = GetParam();
    world().dispatcher.ScheduleControl(kStopAt, kStop);
    c.arrange(MainApp());

    EXPECT_EQ(RunHost(), 0);

    EXPECT_EQ(ProgressText(), c.progress) << "a repeat leaves no trace code of its own";
    EXPECT_EQ(CloseRequests(), c.closeRequests);
    const auto child = world().processes.Last();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->exitCode, c.childExitCode);
    EXPECT_EQ(child->exitedAt, c.childGoneAt);
    EXPECT_EQ(LastStatus().currentState, os::kServiceStopped);
    EXPECT_EQ(LastStatus().win32ExitCode, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloseResend,
    ::testing::Values(
        // Nobody at 3500, 4000 and 5000; the channels at 5500; heard at 6000, gone 1.2 s later.
        ResendCase{"channels_created_after_the_stop_get_the_repeat",
                   [](main_app::Behaviour& b) {
                       b.channelsAfterMs = 5500;
                       b.closeDelayMs = 1200;
                   },
                   4, "0 100 101 102 103 104 106 107 108 109 110x3 111x4 112 113 114 117 118 1", 0, 7200},
        ResendCase{"keep_running_word_created_late_gets_the_repeat",
                   [](main_app::Behaviour& b) {
                       b.mailslot = b.event = false;
                       b.channelsAfterMs = 5500;
                       b.closeDelayMs = 1200;
                   },
                   4, "0 100 101 102 103 104 106 107 108 109 110x3 111x4 112 113 114 117 118 1", 0, 7200},
        // Heard by the handler's request: a child slow to close is not asked again.
        ResendCase{"heard_at_once_is_never_repeated",
                   [](main_app::Behaviour& b) { b.closeDelayMs = 20500; },
                   1, "0 100 101 102 103 104 106 107 108 109 110x3 111x20 112 113 114 117 118 1", 0, 24000},
        ResendCase{"heard_but_ignored_is_never_repeated",
                   [](main_app::Behaviour& b) { b.ignoreClose = true; },
                   1, "0 100 101 102 103 104 106 107 108 109 110x3 111x33 112 113 114 117 118 1", 1, 36000},
        // A repeat at each of the 33 time-outs, the last just before the termination.
        ResendCase{"nobody_ever_is_asked_until_the_termination",
                   [](main_app::Behaviour& b) { b.mailslot = b.event = b.mapping = false; },
                   1 + 33, "0 100 101 102 103 104 106 107 108 109 110x3 111x33 112 113 114 117 118 1", 1, 36000}),
    [](const auto& info) { return std::string(info.param.name); });

// The handler's own requests go on as before while the supervisor repeats one that reached
// nobody; stops land at the very time-outs of the repeats, so both threads send at once.
TEST_F(ServiceTest, StopsMeetingTheRepeatsEachSendTheirOwnRequest) {
    auto& d = world().dispatcher;
    d.ScheduleControl(kStopAt, kStop);
    for (const sim::Millis at : {4000, 5000})
        for (int i = 0; i < 5; ++i) d.ScheduleControl(at, kStop);
    MainApp().channelsAfterMs = 5500;
    MainApp().closeDelayMs = 1200;
    RunHost();

    // 1 + 5 + 5 from the handler, and the repeats at 4000, 5000 and 6000 (the one heard).
    EXPECT_EQ(CloseRequests(), 1 + 5 + 5 + 3);
    EXPECT_EQ(ProgressText(), "0 100 101 102 103 104 106 107 108 109 110x3 111x4 112 113 114 117 118 1");
    EXPECT_EQ(world().processes.Last()->exitedAt, 7200u);
    EXPECT_EQ(LastStatus().currentState, os::kServiceStopped);
}

}  // namespace
