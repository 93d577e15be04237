// The test programs' handle owners keep the programs' own empty-value rules: an
// owner is empty exactly when it holds its call's failure value, and any other
// value, INVALID_HANDLE_VALUE for a null-empty owner included, is held and closed
// as given, never turned into another.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/owned_handle.h"
#include "support/files.h"
// Both worlds' names together: the service fixture's and the update scene's.
#include "support/service_fixture.h"
#include "updater/update_scene.h"

namespace {

TEST(OwnedHandles, FileOwnerIsEmptyOnlyWhenTheCallFailed) {
    common::OwnedFile missing(::CreateFileW(L"C:\\no such folder\\x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.get(), INVALID_HANDLE_VALUE) << "the failure value is kept, not turned into null";
    EXPECT_EQ(common::OwnedFile().get(), INVALID_HANDLE_VALUE);

    const std::wstring folder = e2e::MakeScratchFolder(L"owned-handles");
    ASSERT_EQ(e2e::WriteWholeFile(folder + L"f.txt", "x"), 0u);
    {
        common::OwnedFile file(::CreateFileW((folder + L"f.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        // Held without sharing until the owner goes.
        EXPECT_EQ(::CreateFileW((folder + L"f.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    common::OwnedFile again(::CreateFileW((folder + L"f.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(again) << "closed when its owner went";
    again.reset();
    e2e::RemoveFolder(folder);
}

TEST(OwnedHandles, NullOwnerHoldsWhatItIsGiven) {
    // The current process's pseudo handle is INVALID_HANDLE_VALUE's bits, and valid.
    common::OwnedHandle self(::GetCurrentProcess());
    EXPECT_TRUE(self);
    EXPECT_EQ(self.get(), ::GetCurrentProcess());
    EXPECT_EQ(::GetProcessId(self.get()), ::GetCurrentProcessId());
    common::OwnedHandle none(::OpenProcess(SYNCHRONIZE, FALSE, 0));
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), nullptr);
}

}  // namespace
