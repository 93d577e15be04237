// An update ended from outside at each point of the mirror (before a copy, half-way
// through it, after it), then run again from the same package: the second run brings
// every file of the package into the installation and restarts the main application.
#include <gtest/gtest.h>

#include "support/updater_resources.h"
#include "updater_invariants.h"

namespace {

using update_scenario::Scenario;
using When = sim::ProcessEndAtCopy::When;

const Scenario kInterruptedScenarios[] = {
    {.name = "desktop_installation_interactive", .largeFileBytes = 256 * 1024},
    {.name = "service_installation_unattended", .serviceRuns = true, .unattended = true, .largeFileBytes = 256 * 1024},
};

const char* Name(When when) {
    switch (when) {
        case When::Before: return "before";
        case When::Midway: return "half-way through";
        case When::After: return "after";
    }
    return "?";
}

class InterruptedUpdate : public ::testing::TestWithParam<Scenario> {
protected:
    void TearDown() override { sim::Reset(); }
};

TEST_P(InterruptedUpdate, IsRepairedByRunningItAgain) {
    const Scenario& scenario = GetParam();
    sim::World& w = sim::Reset();
    update_scenario::Arrange(w, scenario);
    ASSERT_EQ(update_scenario::RunUpdaterProcess(), 0);
    // Every CopyFileW of the update; one refused (a read-only file, cleared and tried again
    // at once) can only be ended before.
    std::vector<bool> copied;
    for (const auto& call : w.files.Calls())
        if (call.op == sim::FileCall::Op::CopyFile) copied.push_back(call.succeeded);
    ASSERT_GT(copied.size(), update_scenario::FilesToCopy(w).size());

    for (std::uint64_t copy = 1; copy <= copied.size(); ++copy) {
        for (const When when : {When::Before, When::Midway, When::After}) {
            if (when != When::Before && !copied[copy - 1]) continue;
            SCOPED_TRACE("ended " + std::string(Name(when)) + " copy " + std::to_string(copy));
            sim::Reset();
            update_scenario::Arrange(w, scenario);
            updater_invariants::Facts first{update_scenario::ReadDrive(w), scenario.unattended, true};
            w.files.endProcessAtCopy = sim::ProcessEndAtCopy{copy, when};
            ASSERT_EQ(update_scenario::RunUpdaterProcess(), std::nullopt) << "the process was to end there";
            std::vector<sim::FileCall> calls;
            for (const auto& call : w.files.Calls())
                if (call.op == sim::FileCall::Op::CopyFile) calls.push_back(call);
            if (when == When::Midway) first.copyStruck = calls.back().newPath;
            EXPECT_EQ(updater_invariants::Check(w, first), std::vector<std::string>{}) << "after the first run";
            if (when == When::Midway) {
                const auto& struck = calls.back();
                EXPECT_LT(w.files.Content(struck.newPath).value_or("").size(),
                          w.files.Content(update_scenario::kPackage + struck.path).value_or("").size())
                    << "the copy it was ended in is left truncated";
            }

            w.files.endProcessAtCopy.reset();
            const std::size_t dialogsBefore = w.desktop.dialogs.size();
            updater_invariants::Facts second{update_scenario::ReadDrive(w), scenario.unattended};
            second.exitCode = update_scenario::RunUpdaterProcess();
            EXPECT_EQ(second.exitCode, 0) << "updated";
            EXPECT_EQ(updater_invariants::Check(w, second), std::vector<std::string>{}) << "after the second run";
            for (const auto& [path, content] : update_scenario::FilesToCopy(w))
                EXPECT_TRUE(w.files.Content(path) == content) << sim::Narrow(path) << " not in place";
            ASSERT_EQ(w.desktop.dialogs.size(), dialogsBefore + 1);
            const auto statuses = w.desktop.Last()->TextsOf(support::kStatusControl);
            EXPECT_EQ(statuses.back(), u"Re-starting application...");
            EXPECT_EQ(w.desktop.Last()->outcome, sim::Dialog::Outcome::Ended);
            if (scenario.unattended)
                EXPECT_EQ(w.services.Find(u"TarnVosk")->startCount, 1);
            else
                EXPECT_EQ(w.processes.started.size(), 1u);
            if (HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, InterruptedUpdate, ::testing::ValuesIn(kInterruptedScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
