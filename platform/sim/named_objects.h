// Named kernel objects: mailslots, events, file mappings and mutexes, found by name. An
// object created on behalf of a simulated process goes when that process exits; a
// mutex goes with its last handle, and its owner's end leaves it abandoned. Mutexes
// have an owner and a DACL, which every open is checked against (access_check.h), and
// may live in a private namespace.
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
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/access_check.h"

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

// A named mutex, owned by at most one thread at a time. It lives while a handle to it is
// open: one of the program's, or one another simulated process keeps (AddMutex).
struct NamedMutex {
    enum class Holder { Nobody, ThisProgram, OtherProcess };
    Holder holder = Holder::Nobody;
    std::thread::id ownerThread;            // ThisProgram: the thread that owns it
    const Process* ownerProcess = nullptr;  // OtherProcess: the process that owns it
    unsigned recursion = 0;                 // waits satisfied for its owner, less releases
    // Its owner ended without releasing it: the next wait that gets it says so.
    bool abandoned = false;
    // Its owner and DACL, from its creator's descriptor or token.
    ObjectSecurity security;
};

// A boundary descriptor: a name, the SIDs and the integrity label (S-1-16-x, as its
// level) a namespace's creator must hold. Two are the same boundary when all match.
struct BoundaryDescriptor {
    os::String name;
    std::vector<os::String> sids;
    std::optional<os::Dword> integrityLabel;
    bool operator==(const BoundaryDescriptor&) const = default;
};

// A private namespace. "After the namespace handle is closed, subsequent calls to
// OpenPrivateNamespace fail, but all operations on objects in the namespace succeed"
// (CreatePrivateNamespaceW, Remarks): once its creator's handle has gone (closed, or
// with the creating process) it is found no more, and a namespace made later of the
// same name and boundary is a new one, with none of its objects.
struct PrivateNamespace {
    os::String prefix;
    BoundaryDescriptor boundary;
    ObjectSecurity security;
    unsigned id = 0;  // where its objects' names live: "\\Namespace<id>\\name"
    bool findable = true;
    const Process* creator = nullptr;  // another process (test set-up); null: the program
};

// A handle to a namespace, and whether it is its creator's.
struct NamespaceHandle {
    std::shared_ptr<PrivateNamespace> space;
    bool creator = false;
};

// What each call on these objects was given, in order.
struct NamedObjectCall {
    enum class Op {
        CreateFile, WriteFile, OpenEvent, SetEvent, OpenFileMapping, MapView, UnmapView, CreateMutex, OpenMutex,
        CreatePrivateNamespace, OpenPrivateNamespace
    };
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
    // Test-only set-up: a mutex that another simulated process made and keeps a handle
    // to until it exits, owned by it when owned is set; with the owner and DACL given,
    // or those the holder's token gives what it makes. name may be one of
    // NameInNamespace.
    std::shared_ptr<NamedMutex> AddMutex(const os::String& name, const std::shared_ptr<Process>& holder,
                                         bool owned = true, std::optional<ObjectSecurity> security = {});
    // Test-only set-up: a private namespace that another process created and keeps open
    // until it exits; security from SDDL text.
    std::shared_ptr<PrivateNamespace> AddPrivateNamespace(const os::String& prefix, const BoundaryDescriptor& boundary,
                                                          const os::String& sddl,
                                                          const std::shared_ptr<Process>& creator);
    // Where an object of that name in the namespace is kept.
    static os::String NameInNamespace(const PrivateNamespace& space, const os::String& name);
    // Objects whose owner is that process; called when it exits.
    void RemoveOwnedBy(const Process* owner);
    // Mutexes owned by that process, or by the program itself (null), left abandoned:
    // what the system does when their owner ends.
    void AbandonMutexesOf(const Process* owner);

    std::shared_ptr<Mailslot> FindMailslot(const os::String& name) const;
    std::shared_ptr<NamedEvent> FindEvent(const os::String& name) const;
    std::shared_ptr<Mapping> FindMapping(const os::String& name) const;
    std::shared_ptr<NamedMutex> FindMutex(const os::String& name) const;  // null once no handle is open
    // Used by CreateMutexW for a name not yet taken.
    void AddMutexEntry(const os::String& name, const std::shared_ptr<NamedMutex>& mutex) { mutexes_[name] = mutex; }
    // The namespaces that can still be found; the one of that prefix and boundary, if any.
    std::vector<std::shared_ptr<PrivateNamespace>> Namespaces() const;
    std::shared_ptr<PrivateNamespace> FindNamespace(const os::String& prefix, const BoundaryDescriptor& boundary) const;
    // Used by the os:: functions: a namespace made, the program's handles to namespaces
    // (their prefixes name objects in them), and the access each mutex handle holds.
    std::shared_ptr<PrivateNamespace> NewNamespace(const os::String& prefix, const BoundaryDescriptor& boundary,
                                                   ObjectSecurity security, const Process* creator);
    std::vector<std::pair<const void*, std::shared_ptr<NamespaceHandle>>> programNamespaces;
    std::map<const void*, os::Dword> mutexAccess;
    // Where the program's name for an object leads: the name itself, or for
    // "prefix\\name" the namespace of that prefix the program has open (the last one
    // opened); nullopt for a prefix it has none of (no such folder of names).
    std::optional<os::String> KeyOf(const os::String& name) const;
    // The program has ended: the namespaces it created are found no more.
    void ProgramEnded();

    const std::vector<NamedObjectCall>& Calls() const { return calls_; }
    std::size_t OpenViews() const { return views_.size(); }
    std::size_t ObjectCount() const;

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
    std::map<os::String, std::weak_ptr<NamedMutex>> mutexes_;  // held by handles, not by the name
    std::vector<std::shared_ptr<PrivateNamespace>> namespaces_;
    unsigned nextNamespace_ = 1;
    std::vector<NamedObjectCall> calls_;
};

}  // namespace sim
