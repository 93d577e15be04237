#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "seam_test_names.h"
#include "support/registry.h"

namespace {

constexpr os::Dword kWriteAccess = os::kMaximumAllowed | os::kKeyWow64_64Key;
constexpr os::Dword kReadAccess = os::kKeyRead | os::kKeyWow64_64Key;

std::wstring Wide(const os::Char* text) { return reinterpret_cast<const wchar_t*>(text); }

class SeamRegistry : public ::testing::Test {
protected:
    void TearDown() override { e2e::DeleteHklmTree(Wide(seam_test::kScratchKey)); }
};

TEST_F(SeamRegistry, WritesThroughTheLocalMachineRootAsTheTraceDoes) {
    os::UniqueKey key;
    ASSERT_EQ(os::RegCreateKeyExW(os::HKeyLocalMachine(), seam_test::kScratchKey, 0, kWriteAccess, key.put()), 0);
    const os::Dword progress = 110;
    EXPECT_EQ(os::RegSetValueExW(key.get(), u"serviceProgress", os::kRegDword, &progress, sizeof progress), 0);
    // The byte count goes through unchanged. (Followed by a NUL, the registry
    // would count that in by itself, so the text here is followed by an 'X'.)
    const os::String buffer = u"\"C:\\Apps\\Cam\\TarnVosk.exe\"X";
    const os::String path = buffer.substr(0, buffer.size() - 1);
    EXPECT_EQ(os::RegSetValueExW(key.get(), u"servicePath", os::kRegSz, buffer.c_str(),
                                 static_cast<os::Dword>(2 * path.size())),
              0);
    key.reset();

    EXPECT_EQ(e2e::ReadHklmDword(Wide(seam_test::kScratchKey), L"serviceProgress"), 110u);
    auto stored = e2e::ReadHklmValue(Wide(seam_test::kScratchKey), L"servicePath");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored->data.size(), 2 * path.size());
    EXPECT_EQ(e2e::ReadHklmString(Wide(seam_test::kScratchKey), L"servicePath"),
              std::wstring(reinterpret_cast<const wchar_t*>(path.c_str())));
}

TEST_F(SeamRegistry, ReportsMissingKeysAndShortBuffersAsTheSimulationDoes) {
    os::UniqueKey key;
    EXPECT_EQ(os::RegOpenKeyExW(os::HKeyLocalMachine(), seam_test::kScratchKey, 0, kReadAccess, key.put()),
              static_cast<os::Long>(os::kErrorFileNotFound));
    EXPECT_FALSE(key);

    ASSERT_EQ(e2e::WriteHklmString(Wide(seam_test::kScratchKey), L"AppPath4", L"C:\\Apps\\Cam"), 0);
    ASSERT_EQ(os::RegOpenKeyExW(os::HKeyLocalMachine(), seam_test::kScratchKey, 0, kReadAccess, key.put()), 0);
    os::Char small[4] = {};
    os::Dword size = sizeof small;
    EXPECT_EQ(os::RegQueryValueExW(key.get(), u"AppPath4", nullptr, small, &size),
              static_cast<os::Long>(os::kErrorMoreData));
    EXPECT_EQ(size, 2u * 12) << "the size needed, NUL included, comes back";

    os::Char buffer[260] = {};
    size = sizeof buffer;
    os::Dword type = 0;
    ASSERT_EQ(os::RegQueryValueExW(key.get(), u"AppPath4", &type, buffer, &size), 0);
    EXPECT_EQ(type, os::kRegSz);
    EXPECT_EQ(os::String(buffer), u"C:\\Apps\\Cam");
}

}  // namespace
