#include "shared/close_request.h"

#include <gtest/gtest.h>

#include "shared/identifiers.h"
#include "sim_fixture.h"

namespace {

using shared::CloseRequestResult;
using sim::NamedObjectCall;

const std::vector<std::uint8_t> kClose = {0x63, 0x00, 0x6C, 0x00, 0x6F, 0x00, 0x73, 0x00, 0x65, 0x00, 0x00, 0x00};

struct ChannelCase {
    const char* name;
    bool mailslot, event, mapping;
    bool viewFails;
    CloseRequestResult expected;
    bool messageWritten, wordCleared;
};

class CloseRequestChannels : public SimTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(CloseRequestChannels, TriesMailslotThenKeepRunningWord) {
    const ChannelCase& c = GetParam();
    auto& named = world().named;
    auto slot = c.mailslot ? named.AddMailslot(ids::kCloseMailslot) : nullptr;
    auto event = c.event ? named.AddEvent(ids::kCloseEvent) : nullptr;
    auto mapping = c.mapping ? named.AddMapping(ids::kKeepRunningMap, 16, 0x01020304) : nullptr;
    if (mapping) mapping->failView = c.viewFails;
    const std::vector<std::uint8_t> before = mapping ? mapping->bytes : std::vector<std::uint8_t>{};

    EXPECT_EQ(shared::SendCloseRequest(), c.expected);

    using Messages = std::vector<std::vector<std::uint8_t>>;
    if (slot) {
        EXPECT_EQ(slot->messages, c.messageWritten ? Messages{kClose} : Messages{});
    }
    if (event) {
        EXPECT_EQ(event->setCount, c.expected == CloseRequestResult::SentByMailslot ? 1 : 0);
    }
    if (mapping) {
        std::vector<std::uint8_t> after = before;
        if (c.wordCleared) std::fill(after.begin(), after.begin() + 4, 0);
        EXPECT_EQ(mapping->bytes, after) << "only the first word may change, and only when cleared";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloseRequestChannels,
    ::testing::Values(
        ChannelCase{"nothing_running", false, false, false, false, CloseRequestResult::NotSent, false, false},
        ChannelCase{"mailslot_and_event", true, true, true, false, CloseRequestResult::SentByMailslot, true, false},
        ChannelCase{"mailslot_without_event_with_mapping", true, false, true, false, CloseRequestResult::SentByFileMap, true, true},
        ChannelCase{"mailslot_without_event_or_mapping", true, false, false, false, CloseRequestResult::NotSent, true, false},
        ChannelCase{"event_without_mailslot_with_mapping", false, true, true, false, CloseRequestResult::SentByFileMap, false, true},
        ChannelCase{"mapping_only", false, false, true, false, CloseRequestResult::SentByFileMap, false, true},
        ChannelCase{"mapping_that_cannot_be_viewed", false, false, true, true, CloseRequestResult::NotSent, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, CloseRequestOpensEachObjectAsTheMainApplicationExpects) {
    world().named.AddMailslot(ids::kCloseMailslot);
    world().named.AddMapping(ids::kKeepRunningMap);  // event missing: the mapping is used too
    ASSERT_EQ(shared::SendCloseRequest(), CloseRequestResult::SentByFileMap);

    const auto& calls = world().named.Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].op, NamedObjectCall::Op::CreateFile);
    EXPECT_EQ(calls[0].name, u"\\\\.\\mailslot\\qmtask");
    EXPECT_EQ(calls[0].access, 0x40000000u);
    EXPECT_EQ(calls[0].shareMode, 1u);
    EXPECT_EQ(calls[0].disposition, 3u);
    EXPECT_EQ(calls[0].flags, 0x80u);
    EXPECT_EQ(calls[1].op, NamedObjectCall::Op::WriteFile);
    EXPECT_EQ(calls[1].bytes, 12u);
    EXPECT_EQ(calls[2].op, NamedObjectCall::Op::OpenEvent);
    EXPECT_EQ(calls[2].name, u"Global\\tarnmail_event");
    EXPECT_EQ(calls[2].access, 0x1F0003u);
    EXPECT_EQ(calls[2].inherit, 1);
    EXPECT_EQ(calls[3].op, NamedObjectCall::Op::OpenFileMapping);
    EXPECT_EQ(calls[3].name, u"Global\\TarnVoskFileMap");
    EXPECT_EQ(calls[3].access, 6u);
    EXPECT_EQ(calls[3].inherit, 0);
    EXPECT_EQ(calls[4].op, NamedObjectCall::Op::MapView);
    EXPECT_EQ(calls[4].access, 2u);
    EXPECT_EQ(calls[4].offsetHigh, 0u);
    EXPECT_EQ(calls[4].offsetLow, 0u);
    EXPECT_EQ(calls[4].bytes, 16u);
    EXPECT_EQ(calls[5].op, NamedObjectCall::Op::UnmapView);
}

TEST_F(SimTest, TwoCallsWriteTwoMessagesAndSetTheEventTwice) {
    auto slot = world().named.AddMailslot(ids::kCloseMailslot);
    auto event = world().named.AddEvent(ids::kCloseEvent);
    EXPECT_EQ(shared::SendCloseRequest(), CloseRequestResult::SentByMailslot);
    EXPECT_EQ(shared::SendCloseRequest(), CloseRequestResult::SentByMailslot);
    EXPECT_EQ(slot->messages, (std::vector{kClose, kClose}));
    EXPECT_EQ(event->setCount, 2);
}

TEST_F(SimTest, RefusedObjectsCountAsMissing) {
    auto slot = world().named.AddMailslot(ids::kCloseMailslot);
    slot->denyOpen = true;
    auto mapping = world().named.AddMapping(ids::kKeepRunningMap);
    mapping->denyOpen = true;
    EXPECT_EQ(shared::SendCloseRequest(), CloseRequestResult::NotSent);
    EXPECT_TRUE(slot->messages.empty());
    EXPECT_EQ(mapping->FirstWord(), 1u);
}

TEST_F(SimTest, FailedMailslotWriteFallsBackToTheKeepRunningWord) {
    world().named.AddMailslot(ids::kCloseMailslot)->failWrite = true;
    auto event = world().named.AddEvent(ids::kCloseEvent);
    auto mapping = world().named.AddMapping(ids::kKeepRunningMap);
    EXPECT_EQ(shared::SendCloseRequest(), CloseRequestResult::SentByFileMap);
    EXPECT_EQ(event->setCount, 0) << "no wake-up without a message";
    EXPECT_EQ(mapping->FirstWord(), 0u);
}

}  // namespace
