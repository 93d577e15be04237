// One simulated machine per test, checked at the end for handles left open.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/world.h"

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { sim::Reset(); }
    void TearDown() override {
        auto& w = sim::world();
        std::string open;
        for (const auto& line : w.handles.Describe()) open += "\n  " + line;
        EXPECT_EQ(w.handles.OpenCount(), 0u) << "handles left open:" << open;
        EXPECT_EQ(w.named.OpenViews(), 0u) << "views left mapped";
        EXPECT_TRUE(w.knownFolders.allocated.empty()) << "a known folder's path not freed with CoTaskMemFree";
    }
    sim::World& world() { return sim::world(); }
};
