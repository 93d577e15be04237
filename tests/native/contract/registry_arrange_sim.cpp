// The registry rows' arrangements in the simulated registry.
#include <gtest/gtest.h>

#include "platform/sim/world.h"
#include "tests/contract/registry_arrange.h"

namespace contract {
namespace {

os::String Full(const os::String& path) {
    return path.empty() ? os::String(kRegistryScratch) : os::String(kRegistryScratch) + u"\\" + path;
}

class SimRegistryArrange final : public RegistryArrange {
public:
    SimRegistryArrange() {
        sim::Reset();
        sim::world().registry.CreateKey(kRegistryScratch);
    }
    ~SimRegistryArrange() override {
        EXPECT_EQ(sim::world().handles.OpenCount(), 0u) << "keys left open";
    }
    void CreateKey(const os::String& path) override { sim::world().registry.CreateKey(Full(path)); }
    void SetValue(const os::String& path, const os::String& name, os::Dword type,
                  const std::vector<std::uint8_t>& data) override {
        sim::world().registry.SetValue(Full(path), name, type, data);
    }
    bool KeyExists(const os::String& path) const override { return sim::world().registry.KeyExists(Full(path)); }
    std::optional<StoredValue> Value(const os::String& path, const os::String& name) const override {
        const auto value = sim::world().registry.Value(Full(path), name);
        if (!value) return std::nullopt;
        return StoredValue{value->type, value->data};
    }
};

}  // namespace

std::unique_ptr<RegistryArrange> MakeRegistryArrange() { return std::make_unique<SimRegistryArrange>(); }

}  // namespace contract
