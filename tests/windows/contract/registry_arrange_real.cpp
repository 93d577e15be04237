// The registry rows' arrangements in the real registry, below a scratch key of HKLM's
// 64-bit view that is deleted again afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/registry.h"
#include "tests/contract/registry_arrange.h"

namespace contract {
namespace {

std::wstring Wide(const os::String& text) { return std::wstring(text.begin(), text.end()); }

std::wstring Full(const os::String& path) {
    const std::wstring root = Wide(kRegistryScratch);
    return path.empty() ? root : root + L"\\" + Wide(path);
}

class RealRegistryArrange final : public RegistryArrange {
public:
    RealRegistryArrange() {
        e2e::DeleteHklmTree(Full(u""));
        EXPECT_EQ(e2e::CreateHklmKey(Full(u"")), 0);
    }
    ~RealRegistryArrange() override { EXPECT_EQ(e2e::DeleteHklmTree(Full(u"")), 0); }

    void CreateKey(const os::String& path) override { EXPECT_EQ(e2e::CreateHklmKey(Full(path)), 0); }

    void SetValue(const os::String& path, const os::String& name, os::Dword type,
                  const std::vector<std::uint8_t>& data) override {
        // Wine stores a text's NUL when one follows it in memory: make sure none does.
        std::vector<std::uint8_t> guarded = data;
        guarded.insert(guarded.end(), {'X', 0, 'X', 0});
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Full(path).c_str(), 0, nullptr, 0,
                                    KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(::RegSetValueExW(key, Wide(name).c_str(), 0, type, guarded.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }

    bool KeyExists(const os::String& path) const override { return e2e::HklmKeyExists(Full(path)); }

    std::optional<StoredValue> Value(const os::String& path, const os::String& name) const override {
        const auto value = e2e::ReadHklmValue(Full(path), Wide(name));
        if (!value) return std::nullopt;
        return StoredValue{value->type, value->data};
    }
};

}  // namespace

std::unique_ptr<RegistryArrange> MakeRegistryArrange() { return std::make_unique<RealRegistryArrange>(); }

}  // namespace contract
