// The tokens table's arrangements in the simulated Windows: a fresh world per row, the
// caller an elevated administrator, signed in to its session, that administrator's shell
// on the desktop.
#include "platform/sim/world.h"
#include "tests/contract/tokens_arrange.h"

namespace contract {
namespace {

const os::String kFolder = u"C:\\Contract\\tokens";

class SimTokenArranger : public TokenArranger {
public:
    SimTokenArranger() {
        sim::World& w = sim::Reset();
        w.files.AddFolder(kFolder);
        w.processes.callerToken = std::make_shared<sim::Token>(sim::Token::ElevatedAdministrator());
        w.sessions.list = {{0, nullptr}, {1, std::make_shared<sim::Token>(sim::Token::FilteredAdministrator())}};
        auto shell = w.processes.AddRunning(u"C:\\Windows\\explorer.exe", sim::Token::FilteredAdministrator());
        w.desktop.shellProcessId = shell->processId;
        w.desktop.shellThreadId = shell->processId + 1;
    }

    os::Dword RunningProcessOfTheUser() override {
        auto lock = sim::Lock();
        return sim::world()
            .processes.AddRunning(u"C:\\Windows\\notepad.exe", sim::Token::FilteredAdministrator())
            ->processId;
    }
    os::Dword NoSuchProcessId() const override { return 0x7FFFFFF0; }

    os::String Folder() const override { return kFolder; }
    os::String PlaceProgram() override { return u"\"" + kFolder + u"\\program.exe\""; }
    bool AwaitRunning(os::Dword processId) override {
        auto lock = sim::Lock();
        return sim::world().processes.FindRunning(processId) != nullptr;
    }
    std::optional<os::String> CommandLineOf(os::Dword processId) override {
        auto lock = sim::Lock();
        auto process = sim::world().processes.FindRunning(processId);
        if (!process) return std::nullopt;
        return process->commandLine;
    }
    std::optional<os::String> WorkingFolderOf(os::Dword processId) override {
        auto lock = sim::Lock();
        auto process = sim::world().processes.FindRunning(processId);
        return process ? process->workingFolder : std::nullopt;
    }
};

}  // namespace

std::unique_ptr<TokenArranger> MakeTokenArranger() { return std::make_unique<SimTokenArranger>(); }

}  // namespace contract
