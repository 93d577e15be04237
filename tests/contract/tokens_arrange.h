// What a row of the tokens table needs arranged. Both sides are an elevated
// administrator's program on a desktop with a shell: the rig runs every program as one
// administrator, and the simulated binding sets sim::World up so. The real binding
// places the stand-in main application in a scratch folder.
#pragma once

#include <memory>
#include <optional>

#include "platform/os_types.h"

namespace contract {

class TokenArranger {
public:
    virtual ~TokenArranger() = default;

    // A process of the caller's own user that runs until the row ends: its id.
    virtual os::Dword RunningProcessOfTheUser() = 0;
    // An id that no running process has.
    virtual os::Dword NoSuchProcessId() const = 0;

    // An existing folder of the row's own, and a program in it: its quoted path.
    virtual os::String Folder() const = 0;
    virtual os::String PlaceProgram() = 0;
    // What a started child saw, once it runs.
    virtual bool AwaitRunning(os::Dword processId) = 0;
    virtual std::optional<os::String> CommandLineOf(os::Dword processId) = 0;
    virtual std::optional<os::String> WorkingFolderOf(os::Dword processId) = 0;
};

// Defined by each binding.
std::unique_ptr<TokenArranger> MakeTokenArranger();

}  // namespace contract
