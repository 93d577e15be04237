// The world of the service end-to-end tests: TarnVoskService.exe copied into a
// folder of its own, installed as the service "TarnVosk" by the test and removed
// afterwards, with what it leaves in the product key read back.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "support/names.h"
#include "support/standin.h"

namespace e2e {

// Stop to termination: 33 one-second time-outs, with room for a slow machine.
inline constexpr std::chrono::milliseconds kTerminationBound{90000};
inline constexpr std::chrono::milliseconds kDatabaseLockBound{60000};

class ServiceFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The service folder as the service host sees it: no trailing backslash.
    std::wstring Folder() const { return folder_.substr(0, folder_.size() - 1); }
    // What the service host starts: the stand-in beside it, quoted.
    std::wstring CommandLine() const { return Quoted(folder_ + kMainExecutable); }

    // Each stops the test (fatal failure) when the manager refuses.
    void Install();
    void Start();
    void InstallAndStart();

    // Stops the running service and checks that it went as it should: STOP_PENDING
    // at once, STOPPED with exit code 0, and `run` closed by the one close request.
    void StopAndExpectTheStandinClosedByRequest(const StandinRun& run);

    // The `index`-th run of the stand-in once it has created its channels.
    std::optional<StandinRun> ReadyRun(std::size_t index = 0) const;
    bool ProgressReaches(DWORD code) const;
    std::optional<DWORD> Progress() const;
    // The Win32 exit code the service reports now; ~0 when it cannot be queried.
    DWORD Win32ExitCode() const;

    std::wstring folder_;  // ends with a backslash
};

}  // namespace e2e
