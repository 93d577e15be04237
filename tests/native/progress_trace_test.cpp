// The two registry values of the progress trace, one self-contained write each.
#include "service/progress_trace.h"

#include <gtest/gtest.h>

#include "service_fixture.h"

namespace {

using Op = sim::RegistryCall::Op;

TEST_F(ServiceTest, EachTraceOpensWritesAndClosesTheProductKeyInThe64BitView) {
    EXPECT_TRUE(service::TraceProgress(110));
    EXPECT_TRUE(service::TracePath(u"C:\\A"));

    const auto& calls = world().registry.Calls();
    ASSERT_EQ(calls.size(), 6u);
    for (std::size_t i = 0; i < calls.size(); i += 3) {
        EXPECT_EQ(calls[i].op, Op::Create);
        EXPECT_EQ(calls[i].path, ids::kProductKey);
        EXPECT_EQ(calls[i].access, 0x02000100u);
        EXPECT_EQ(calls[i + 1].op, Op::Set);
        EXPECT_EQ(calls[i + 2].op, Op::Close);
    }
    EXPECT_EQ(calls[1].valueName, kProgress);
    EXPECT_EQ(calls[1].type, os::kRegDword);
    EXPECT_EQ(calls[1].data, (std::vector<std::uint8_t>{110, 0, 0, 0}));
    EXPECT_EQ(calls[4].valueName, kPath);
    EXPECT_EQ(calls[4].type, os::kRegSz);
    EXPECT_EQ(calls[4].data, sim::Bytes(u"C:\\A")) << "2 x length bytes, no NUL";
    EXPECT_EQ(world().registry.Value(ids::kProductKey, kProgress)->AsDword(), 110u);
}

TEST_F(ServiceTest, EmptyPathIsAStringValueOfZeroBytes) {
    EXPECT_TRUE(service::TracePath(u""));
    const auto value = world().registry.Value(ids::kProductKey, kPath);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, os::kRegSz);
    EXPECT_TRUE(value->data.empty());
}

TEST_F(ServiceTest, TraceWritesNothingWhenTheKeyCannotBeOpened) {
    world().registry.DenyAccess(ids::kProductKey);
    EXPECT_FALSE(service::TraceProgress(0));
    EXPECT_FALSE(service::TracePath(u"C:\\A"));
    const auto& calls = world().registry.Calls();
    ASSERT_EQ(calls.size(), 2u) << "one attempt to open the key per trace";
    for (const auto& call : calls) EXPECT_EQ(call.op, Op::Create);
    EXPECT_FALSE(world().registry.KeyExists(ids::kProductKey));
}

}  // namespace
