// The tokens table's arrangements on the real platform: the rig's one administrator, a
// scratch folder per row, the stand-in main application as the program started and as
// the user's running process.
#include <windows.h>

#include <vector>

#include "common/text.h"
#include "support/files.h"
#include "support/names.h"
#include "support/standin.h"
#include "support/wait.h"
#include "tests/contract/tokens_arrange.h"

namespace contract {
namespace {

os::String FromWide(const std::wstring& text) { return os::String(text.begin(), text.end()); }

class RealTokenArranger : public TokenArranger {
public:
    RealTokenArranger() : scratch_(e2e::MakeScratchFolder(L"contract-tokens")) {}
    ~RealTokenArranger() override {
        for (HANDLE process : running_) {
            ::TerminateProcess(process, 99);
            ::WaitForSingleObject(process, 30000);
            ::CloseHandle(process);
        }
        e2e::RemoveFolder(scratch_);
    }

    os::Dword RunningProcessOfTheUser() override {
        const os::String line = PlaceProgram();
        std::wstring command(line.begin(), line.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                              scratch_.c_str(), &startup, &info))
            return 0;
        ::CloseHandle(info.hThread);
        running_.push_back(info.hProcess);
        return info.dwProcessId;
    }
    os::Dword NoSuchProcessId() const override { return 0x7FFFFFF0; }

    os::String Folder() const override { return FromWide(scratch_.substr(0, scratch_.size() - 1)); }
    // Placed once: the user's running process may be this very program.
    os::String PlaceProgram() override {
        if (!placed_.empty()) return placed_;
        standin::Config config;
        config.ignoreClose = true;
        if (e2e::PlaceStandin(scratch_) != 0 || e2e::WriteStandinConfig(scratch_, config) != 0) return {};
        placed_ = FromWide(e2e::Quoted(scratch_ + e2e::kMainExecutable));
        return placed_;
    }
    bool AwaitRunning(os::Dword processId) override {
        return e2e::AwaitReadyRun(scratch_, processId, e2e::kStartBound);
    }
    std::optional<os::String> CommandLineOf(os::Dword processId) override {
        auto run = e2e::FindRun(scratch_, processId);
        if (!run) return std::nullopt;
        return FromWide(common::Widen(run->commandLine));
    }
    std::optional<os::String> WorkingFolderOf(os::Dword processId) override {
        auto run = e2e::FindRun(scratch_, processId);
        if (!run) return std::nullopt;
        return FromWide(common::Widen(run->cwd));
    }

private:
    std::wstring scratch_;  // ends with a backslash
    std::vector<HANDLE> running_;
    os::String placed_;
};

}  // namespace

std::unique_ptr<TokenArranger> MakeTokenArranger() { return std::make_unique<RealTokenArranger>(); }

}  // namespace contract
