// The processes table's arrangements in the simulated Windows: a fresh world per row,
// programs as scripted children, the caller's module and folder set on the world.
#include <thread>

#include "platform/sim/world.h"
#include "tests/contract/processes_arrange.h"

namespace contract {
namespace {

const os::String kFolder = u"C:\\Contract\\processes";

class SimProcessArranger : public ProcessArranger {
public:
    SimProcessArranger() {
        sim::World& w = sim::Reset();
        w.files.AddFolder(kFolder);
        w.processes.modulePath = kFolder + u"\\contract_processes_tests.exe";
        w.processes.currentDirectory = u"C:\\";
    }

    os::String Folder() const override { return kFolder; }

    os::String PlaceProgram(const ChildPlan& plan) override {
        auto lock = sim::Lock();
        sim::ChildScript script;
        if (plan.exitAfterMs) script.exitAfter = plan.exitAfterMs;
        script.exitCode = plan.exitCode;
        sim::world().processes.nextChild = script;
        return u"\"" + kFolder + u"\\program.exe\"";
    }

    // The simulated CreateProcessW runs no program from the disk: a missing one is a
    // launch that fails with the error Windows gives for it.
    os::String MissingProgram(bool folderMissing) override {
        auto lock = sim::Lock();
        sim::world().processes.launchError = folderMissing ? os::kErrorPathNotFound : os::kErrorFileNotFound;
        return u"\"" + kFolder + (folderMissing ? u"\\missing\\program.exe\"" : u"\\missing.exe\"");
    }

    bool AwaitRunning(os::Dword processId) override {
        auto lock = sim::Lock();
        auto process = Find(processId);
        return process && !process->exited;
    }
    std::optional<os::String> WorkingFolderOf(os::Dword processId) override {
        auto lock = sim::Lock();
        auto process = Find(processId);
        return process ? process->workingFolder : std::nullopt;
    }
    std::optional<os::String> CommandLineOf(os::Dword processId) override {
        auto lock = sim::Lock();
        auto process = Find(processId);
        if (!process) return std::nullopt;
        return process->commandLine;
    }
    bool EndedByItself(os::Dword processId) override {
        auto lock = sim::Lock();
        auto process = Find(processId);
        return process && process->exited && process->terminateCalls == 0;
    }
    std::optional<os::Dword> ExitCodeOf(os::Handle handle) override {
        auto lock = sim::Lock();
        auto process = sim::world().handles.Get<sim::Process>(handle, sim::Kind::Process);
        if (!process) return std::nullopt;
        return process->exitCode;
    }

    void SetCallerFolder(const os::String& folder) override {
        auto lock = sim::Lock();
        sim::world().processes.currentDirectory = folder;
    }
    os::String OwnModulePath() const override {
        auto lock = sim::Lock();
        return *sim::world().processes.modulePath;
    }
    std::uint64_t NowMs() const override {
        auto lock = sim::Lock();
        return sim::Now();
    }
    // Slim locks stand outside the simulated clock, so a plain thread will do.
    void OnOtherThread(const std::function<void()>& work) override { std::thread(work).join(); }

private:
    static std::shared_ptr<sim::Process> Find(os::Dword processId) {
        for (const auto& p : sim::world().processes.started)
            if (p->processId == processId) return p;
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<ProcessArranger> MakeProcessArranger() { return std::make_unique<SimProcessArranger>(); }

}  // namespace contract
