// The processes table's arrangements on the real platform: a scratch folder per row,
// the stand-in main application as the program started, the test's own module and folder.
#include <windows.h>

#include <thread>

#include "common/text.h"
#include "support/files.h"
#include "support/names.h"
#include "support/standin.h"
#include "support/wait.h"
#include "tests/contract/processes_arrange.h"

namespace contract {
namespace {

os::String FromWide(const std::wstring& text) { return os::String(text.begin(), text.end()); }
std::wstring ToWide(const os::String& text) { return std::wstring(text.begin(), text.end()); }

class RealProcessArranger : public ProcessArranger {
public:
    RealProcessArranger() : scratch_(e2e::MakeScratchFolder(L"contract-processes")) {
        wchar_t folder[MAX_PATH + 1] = {};
        ::GetCurrentDirectoryW(MAX_PATH + 1, folder);
        callerFolder_ = folder;
    }
    ~RealProcessArranger() override {
        ::SetCurrentDirectoryW(callerFolder_.c_str());
        e2e::RemoveFolder(scratch_);
    }

    os::String Folder() const override { return FromWide(scratch_.substr(0, scratch_.size() - 1)); }

    os::String PlaceProgram(const ChildPlan& plan) override {
        standin::Config config;
        config.ignoreClose = true;
        config.exitAfterMs = plan.exitAfterMs;
        config.exitCode = plan.exitCode;
        if (e2e::PlaceStandin(scratch_) != 0 || e2e::WriteStandinConfig(scratch_, config) != 0) return {};
        return FromWide(e2e::Quoted(scratch_ + e2e::kMainExecutable));
    }
    os::String MissingProgram(bool folderMissing) override {
        return FromWide(e2e::Quoted(scratch_ + (folderMissing ? L"missing\\program.exe" : L"missing.exe")));
    }

    bool AwaitRunning(os::Dword processId) override {
        return e2e::AwaitReadyRun(scratch_, processId, e2e::kStartBound);
    }
    std::optional<os::String> WorkingFolderOf(os::Dword processId) override {
        auto run = e2e::FindRun(scratch_, processId);
        if (!run) return std::nullopt;
        return FromWide(common::Widen(run->cwd));
    }
    std::optional<os::String> CommandLineOf(os::Dword processId) override {
        auto run = e2e::FindRun(scratch_, processId);
        if (!run) return std::nullopt;
        return FromWide(common::Widen(run->commandLine));
    }
    // The stand-in logs its exit only when it ends by itself.
    bool EndedByItself(os::Dword processId) override {
        auto run = e2e::FindRun(scratch_, processId);
        return run && run->exitCode.has_value();
    }
    std::optional<os::Dword> ExitCodeOf(os::Handle process) override {
        DWORD code = 0;
        if (!::GetExitCodeProcess(process, &code)) return std::nullopt;
        return code;
    }

    void SetCallerFolder(const os::String& folder) override { ::SetCurrentDirectoryW(ToWide(folder).c_str()); }
    os::String OwnModulePath() const override { return FromWide(e2e::BinFolder() + L"contract_processes_e2e.exe"); }
    std::uint64_t NowMs() const override { return ::GetTickCount64(); }
    void OnOtherThread(const std::function<void()>& work) override { std::thread(work).join(); }

private:
    std::wstring scratch_;  // ends with a backslash
    std::wstring callerFolder_;
};

}  // namespace

std::unique_ptr<ProcessArranger> MakeProcessArranger() { return std::make_unique<RealProcessArranger>(); }

}  // namespace contract
