// Named kernel objects: mailslots, events and file mappings, found by name. An
// object created on behalf of a simulated process goes when that process exits.
//
// Test-only, no Windows counterpart: the on... hooks, through which a test's
// script plays the process that reads the object (there is no reader thread).
// They run under the world's lock, after the call has taken effect; they read
// and change the world directly (an os:: call from one would deadlock).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/os_types.h"

namespace sim {

struct Process;

struct Mailslot {
    std::vector<std::vector<std::uint8_t>> messages;  // one entry per WriteFile
    os::Dword maxMessage = 0;                         // its creator's limit in bytes; 0: any size
    bool denyOpen = false;                            // CreateFileW fails with 5
    bool failWrite = false;                           // WriteFile fails with 5
    std::weak_ptr<Process> owner;
    std::function<void()> onWrite;  // after each message has been added
};

struct NamedEvent {
    bool signalled = false;
    bool manualReset = false;
    int setCount = 0;
    bool denyOpen = false;  // OpenEventW fails with 5
    std::weak_ptr<Process> owner;
    std::function<void()> onSet;  // after each successful SetEvent
};

struct Mapping {
    std::vector<std::uint8_t> bytes;
    bool denyOpen = false;  // OpenFileMappingW fails with 5
    bool failView = false;  // MapViewOfFile fails with 5
    int viewsMapped = 0;
    std::weak_ptr<Process> owner;
    std::function<void()> onUnmap;  // after each view of it has been unmapped
    std::uint32_t FirstWord() const;
};

// What each call on these objects was given, in order.
struct NamedObjectCall {
    enum class Op { CreateFile, WriteFile, OpenEvent, SetEvent, OpenFileMapping, MapView, UnmapView };
    Op op;
    os::String name;
    os::Dword access = 0;
    os::Dword shareMode = 0;
    os::Dword disposition = 0;
    os::Dword flags = 0;
    os::Bool inherit = 0;
    os::Dword offsetHigh = 0, offsetLow = 0;
    std::size_t bytes = 0;
    bool succeeded = false;
};

class NamedObjects {
public:
    std::shared_ptr<Mailslot> AddMailslot(const os::String& name);
    std::shared_ptr<NamedEvent> AddEvent(const os::String& name, bool manualReset = false);
    std::shared_ptr<Mapping> AddMapping(const os::String& name, std::size_t size = 16, std::uint32_t firstWord = 1);
    // Objects whose owner is that process; called when it exits.
    void RemoveOwnedBy(const Process* owner);

    std::shared_ptr<Mailslot> FindMailslot(const os::String& name) const;
    std::shared_ptr<NamedEvent> FindEvent(const os::String& name) const;
    std::shared_ptr<Mapping> FindMapping(const os::String& name) const;

    const std::vector<NamedObjectCall>& Calls() const { return calls_; }
    std::size_t OpenViews() const { return views_.size(); }
    std::size_t ObjectCount() const { return mailslots_.size() + events_.size() + mappings_.size(); }

    // Used by the os:: functions.
    void Record(NamedObjectCall call) { calls_.push_back(std::move(call)); }
    struct View {
        std::shared_ptr<Mapping> mapping;
    };
    std::map<const void*, View> views_;

private:
    std::map<os::String, std::shared_ptr<Mailslot>> mailslots_;
    std::map<os::String, std::shared_ptr<NamedEvent>> events_;
    std::map<os::String, std::shared_ptr<Mapping>> mappings_;
    std::vector<NamedObjectCall> calls_;
};

}  // namespace sim
