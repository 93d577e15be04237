// What a row of the named-objects table needs arranged: the other end of each object
// (the mailslot's reader, the event's and the mapping's creator), as the main
// application holds them. The simulated binding adds them to sim::World; the real
// one creates them in the test process with the real calls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/os_types.h"

namespace contract {

using Bytes = std::vector<std::uint8_t>;

class NamedObjectArranger {
public:
    virtual ~NamedObjectArranger() = default;

    // Each gives 0 or the error that kept the object from being made. maxMessage 0:
    // messages of any size. refused: a security descriptor that lets nobody open it
    // as the close request does, as an object made by another user can have.
    virtual os::Dword CreateMailslot(const os::String& name, os::Dword maxMessage, bool refused) = 0;
    virtual os::Dword CreateEvent(const os::String& name, bool manualReset, bool refused) = 0;
    // size bytes: the word firstWord, then the pattern 0xAB.
    virtual os::Dword CreateMapping(const os::String& name, os::Dword size, std::uint32_t firstWord, bool refused) = 0;

    // A mutex made by another process, which owns it (when owned) and keeps it until
    // EndMutexHolder ends that process without releasing it. refused: made by this
    // process with a descriptor that grants nobody anything, nobody owning it.
    virtual os::Dword HoldMutexElsewhere(const os::String& name, bool owned) = 0;
    virtual os::Dword CreateRefusingMutex(const os::String& name) = 0;
    // A mutex made by this process with the descriptor of the SDDL text, nobody owning it.
    virtual os::Dword CreateMutexWithDescriptor(const os::String& name, const os::String& sddl) = 0;
    // Ends the other process as a task manager would; 0 once it has gone.
    virtual os::Dword EndMutexHolder() = 0;

    // What the reader finds in the mailslot, one entry per message, in order.
    virtual std::vector<Bytes> Messages() = 0;
    // Whether the event is set, as its creator sees it (taking an auto-reset signal).
    virtual bool EventSet() = 0;
    // The mapping's first count bytes as its creator sees them.
    virtual Bytes MappingBytes(std::size_t count) = 0;
};

// Defined by each binding.
std::unique_ptr<NamedObjectArranger> MakeNamedObjectArranger();

}  // namespace contract
