#include "platform/sim/named_objects.h"

#include <cstring>
#include <string>

#include "platform/os.h"
#include "platform/sim/security_descriptors.h"
#include "platform/sim/text.h"
#include "platform/sim/world.h"

namespace sim {

std::uint32_t Mapping::FirstWord() const {
    std::uint32_t v = 0;
    if (bytes.size() >= 4) std::memcpy(&v, bytes.data(), 4);
    return v;
}

std::shared_ptr<Mailslot> NamedObjects::AddMailslot(const os::String& name) {
    return mailslots_[Lower(name)] = std::make_shared<Mailslot>();
}

std::shared_ptr<NamedEvent> NamedObjects::AddEvent(const os::String& name, bool manualReset) {
    auto event = std::make_shared<NamedEvent>();
    event->manualReset = manualReset;
    return events_[name] = event;
}

std::shared_ptr<Mapping> NamedObjects::AddMapping(const os::String& name, std::size_t size, std::uint32_t firstWord) {
    auto mapping = std::make_shared<Mapping>();
    mapping->bytes.assign(size, 0xAB);  // bytes 4.. carry a pattern so a stray write shows
    if (size >= 4) std::memcpy(mapping->bytes.data(), &firstWord, 4);
    return mappings_[name] = mapping;
}

std::shared_ptr<NamedMutex> NamedObjects::AddMutex(const os::String& name, const std::shared_ptr<Process>& holder,
                                                   bool owned, std::optional<ObjectSecurity> security) {
    auto mutex = std::make_shared<NamedMutex>();
    if (owned) {
        mutex->holder = NamedMutex::Holder::OtherProcess;
        mutex->ownerProcess = holder.get();
        mutex->recursion = 1;
    }
    mutex->security = security ? *security : SecurityOfNewObject(nullptr, *holder->token);
    holder->handlesHeld.push_back(mutex);
    mutexes_[name] = mutex;
    return mutex;
}

std::shared_ptr<PrivateNamespace> NamedObjects::AddPrivateNamespace(const os::String& prefix,
                                                                    const BoundaryDescriptor& boundary,
                                                                    const os::String& sddl,
                                                                    const std::shared_ptr<Process>& creator) {
    ObjectSecurity security = ParseSddl(sddl).security;
    if (!security.owner) security.owner = creator->token->DefaultOwner();
    return NewNamespace(prefix, boundary, std::move(security), creator.get());
}

os::String NamedObjects::NameInNamespace(const PrivateNamespace& space, const os::String& name) {
    os::String key = u"\\Namespace";
    for (const char c : std::to_string(space.id)) key += static_cast<os::Char>(c);
    return key + u"\\" + name;
}

std::shared_ptr<PrivateNamespace> NamedObjects::NewNamespace(const os::String& prefix,
                                                             const BoundaryDescriptor& boundary,
                                                             ObjectSecurity security, const Process* creator) {
    auto space = std::make_shared<PrivateNamespace>();
    space->prefix = prefix;
    space->boundary = boundary;
    space->security = std::move(security);
    space->id = nextNamespace_++;
    space->creator = creator;
    namespaces_.push_back(space);
    return space;
}

std::vector<std::shared_ptr<PrivateNamespace>> NamedObjects::Namespaces() const {
    std::vector<std::shared_ptr<PrivateNamespace>> found;
    for (const auto& space : namespaces_)
        if (space->findable) found.push_back(space);
    return found;
}

std::shared_ptr<PrivateNamespace> NamedObjects::FindNamespace(const os::String& prefix,
                                                              const BoundaryDescriptor& boundary) const {
    for (const auto& space : namespaces_)
        if (space->findable && EqualNoCase(space->prefix, prefix) && space->boundary == boundary) return space;
    return nullptr;
}

std::optional<os::String> NamedObjects::KeyOf(const os::String& name) const {
    const auto slash = name.find(u'\\');
    if (slash == os::String::npos) return name;
    const os::String prefix = name.substr(0, slash);
    for (const os::Char* own : {u"Global", u"Local", u"Session"})
        if (EqualNoCase(prefix, own)) return name;
    for (auto it = programNamespaces.rbegin(); it != programNamespaces.rend(); ++it)
        if (EqualNoCase(it->second->space->prefix, prefix)) return NameInNamespace(*it->second->space, name.substr(slash + 1));
    return std::nullopt;
}

void NamedObjects::ProgramEnded() {
    for (const auto& [handle, opened] : programNamespaces)
        if (opened->creator) opened->space->findable = false;
    programNamespaces.clear();
}

void NamedObjects::AbandonMutexesOf(const Process* owner) {
    for (const auto& [name, weak] : mutexes_) {
        auto mutex = weak.lock();
        if (!mutex) continue;
        const bool owns = owner ? mutex->holder == NamedMutex::Holder::OtherProcess && mutex->ownerProcess == owner
                                : mutex->holder == NamedMutex::Holder::ThisProgram;
        if (!owns) continue;
        mutex->holder = NamedMutex::Holder::Nobody;
        mutex->ownerProcess = nullptr;
        mutex->recursion = 0;
        mutex->abandoned = true;
    }
}

std::shared_ptr<NamedMutex> NamedObjects::FindMutex(const os::String& name) const {
    auto it = mutexes_.find(name);
    return it == mutexes_.end() ? nullptr : it->second.lock();
}

std::size_t NamedObjects::ObjectCount() const {
    std::size_t mutexes = 0;
    for (const auto& [name, weak] : mutexes_)
        if (!weak.expired()) ++mutexes;
    return mailslots_.size() + events_.size() + mappings_.size() + mutexes;
}

void NamedObjects::RemoveOwnedBy(const Process* owner) {
    auto drop = [owner](auto& table) {
        for (auto it = table.begin(); it != table.end();)
            it = (it->second->owner.lock().get() == owner) ? table.erase(it) : std::next(it);
    };
    drop(mailslots_);
    drop(events_);
    drop(mappings_);
    for (const auto& space : namespaces_)
        if (space->creator == owner) space->findable = false;
}

std::shared_ptr<Mailslot> NamedObjects::FindMailslot(const os::String& name) const {
    auto it = mailslots_.find(Lower(name));
    return it == mailslots_.end() ? nullptr : it->second;
}

std::shared_ptr<NamedEvent> NamedObjects::FindEvent(const os::String& name) const {
    auto it = events_.find(name);
    return it == events_.end() ? nullptr : it->second;
}

std::shared_ptr<Mapping> NamedObjects::FindMapping(const os::String& name) const {
    auto it = mappings_.find(name);
    return it == mappings_.end() ? nullptr : it->second;
}

}  // namespace sim

namespace os {

using sim::NamedObjectCall;

Handle CreateFileW(const Char* name, Dword access, Dword shareMode, Dword creationDisposition,
                   Dword flagsAndAttributes) {
    static const String kMailslots = u"\\\\.\\mailslot\\";
    if (!name || !sim::EqualNoCase(String(name).substr(0, kMailslots.size()), kMailslots))
        return sim::CreateDiskFile(name ? String(name) : String(), access, shareMode, creationDisposition,
                                   flagsAndAttributes);
    auto lock = sim::Lock();
    auto& w = sim::world();
    NamedObjectCall call{NamedObjectCall::Op::CreateFile, name ? String(name) : String()};
    call.access = access;
    call.shareMode = shareMode;
    call.disposition = creationDisposition;
    call.flags = flagsAndAttributes;
    Handle result = InvalidHandle();
    auto slot = w.named.FindMailslot(call.name);
    if (const auto error = w.faults.Next(sim::Call::CreateFileWOnMailslot)) {
        sim::SetLastError(*error);
    } else if (!slot) {
        sim::SetLastError(kErrorFileNotFound);
    } else if (slot->denyOpen || creationDisposition != kOpenExisting) {
        sim::SetLastError(slot->denyOpen ? kErrorAccessDenied : kErrorInvalidParameter);
    } else {
        result = w.handles.Add(sim::Kind::Mailslot, slot);
        call.succeeded = true;
    }
    w.named.Record(std::move(call));
    return result;
}

Bool WriteFile(Handle file, const void* data, Dword size, Dword* written) {
    {
        auto lock = sim::Lock();
        if (sim::world().handles.IsOpen(file) && sim::world().handles.KindOf(file) == sim::Kind::File) {
            lock.unlock();
            return sim::WriteDiskFile(file, data, size, written);
        }
    }
    auto lock = sim::Lock();
    auto& w = sim::world();
    NamedObjectCall call{NamedObjectCall::Op::WriteFile};
    call.bytes = size;
    auto slot = w.handles.Get<sim::Mailslot>(file, sim::Kind::Mailslot);
    Bool ok = kFalse;
    if (written) *written = 0;
    if (const auto error = w.faults.Next(sim::Call::WriteFile)) {
        sim::SetLastError(*error);
    } else if (!slot) {
        sim::SetLastError(kErrorInvalidHandle);
    } else if (slot->failWrite) {
        sim::SetLastError(kErrorAccessDenied);
    } else if (slot->maxMessage != 0 && size > slot->maxMessage) {
        // Windows refuses a message past the limit; which error it gives is not documented.
        sim::SetLastError(kErrorInvalidParameter);
    } else {
        const Byte* bytes = static_cast<const Byte*>(data);
        slot->messages.emplace_back(bytes, bytes + size);
        if (written) *written = size;
        ok = kTrue;
        call.succeeded = true;
    }
    w.named.Record(std::move(call));
    if (ok && slot->onWrite) slot->onWrite();
    w.clock.Notify();
    return ok;
}

Handle OpenEventW(Dword access, Bool inheritHandle, const Char* name) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    NamedObjectCall call{NamedObjectCall::Op::OpenEvent, name ? String(name) : String()};
    call.access = access;
    call.inherit = inheritHandle;
    Handle result = nullptr;
    auto event = w.named.FindEvent(call.name);
    if (const auto error = w.faults.Next(sim::Call::OpenEventW)) {
        sim::SetLastError(*error);
    } else if (!event) {
        sim::SetLastError(kErrorFileNotFound);
    } else if (event->denyOpen) {
        sim::SetLastError(kErrorAccessDenied);
    } else {
        result = w.handles.Add(sim::Kind::Event, event);
        call.succeeded = true;
    }
    w.named.Record(std::move(call));
    return result;
}

Bool SetEvent(Handle handle) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    NamedObjectCall call{NamedObjectCall::Op::SetEvent};
    auto event = w.handles.Get<sim::NamedEvent>(handle, sim::Kind::Event);
    const auto injected = w.faults.Next(sim::Call::SetEvent);
    if (injected || !event) {
        sim::SetLastError(injected ? *injected : kErrorInvalidHandle);
        w.named.Record(std::move(call));
        return kFalse;
    }
    event->signalled = true;
    ++event->setCount;
    call.succeeded = true;
    w.named.Record(std::move(call));
    if (event->onSet) event->onSet();
    w.clock.Notify();
    return kTrue;
}

Handle OpenFileMappingW(Dword access, Bool inheritHandle, const Char* name) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    NamedObjectCall call{NamedObjectCall::Op::OpenFileMapping, name ? String(name) : String()};
    call.access = access;
    call.inherit = inheritHandle;
    Handle result = nullptr;
    auto mapping = w.named.FindMapping(call.name);
    if (const auto error = w.faults.Next(sim::Call::OpenFileMappingW)) {
        sim::SetLastError(*error);
    } else if (!mapping) {
        sim::SetLastError(kErrorFileNotFound);
    } else if (mapping->denyOpen) {
        sim::SetLastError(kErrorAccessDenied);
    } else {
        result = w.handles.Add(sim::Kind::Mapping, mapping);
        call.succeeded = true;
    }
    w.named.Record(std::move(call));
    return result;
}

void* MapViewOfFile(Handle handle, Dword access, Dword offsetHigh, Dword offsetLow, std::size_t bytes) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    NamedObjectCall call{NamedObjectCall::Op::MapView};
    call.access = access;
    call.offsetHigh = offsetHigh;
    call.offsetLow = offsetLow;
    call.bytes = bytes;
    void* view = nullptr;
    auto mapping = w.handles.Get<sim::Mapping>(handle, sim::Kind::Mapping);
    if (const auto error = w.faults.Next(sim::Call::MapViewOfFile)) {
        sim::SetLastError(*error);
    } else if (!mapping) {
        sim::SetLastError(kErrorInvalidHandle);
    } else if (mapping->failView || offsetHigh != 0 || offsetLow + bytes > mapping->bytes.size()) {
        sim::SetLastError(kErrorAccessDenied);
    } else {
        view = mapping->bytes.data() + offsetLow;
        w.named.views_[view] = sim::NamedObjects::View{mapping};
        ++mapping->viewsMapped;
        call.succeeded = true;
    }
    w.named.Record(std::move(call));
    return view;
}

Bool UnmapViewOfFile(const void* view) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    NamedObjectCall call{NamedObjectCall::Op::UnmapView};
    auto it = w.named.views_.find(view);
    if (it == w.named.views_.end()) {
        sim::SetLastError(kErrorInvalidAddress);
        w.named.Record(std::move(call));
        return kFalse;
    }
    auto mapping = it->second.mapping;
    w.named.views_.erase(it);
    call.succeeded = true;
    w.named.Record(std::move(call));
    if (mapping->onUnmap) mapping->onUnmap();
    w.clock.Notify();
    return kTrue;
}

Handle CreateMutexW(const SecurityAttributes* attributes, Bool initialOwner, const Char* name) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    NamedObjectCall call{NamedObjectCall::Op::CreateMutex, name ? String(name) : String()};
    call.inherit = initialOwner;
    call.access = attributes && attributes->securityDescriptor ? 1 : 0;
    Handle result = nullptr;
    const auto key = name ? w.named.KeyOf(call.name) : std::optional<String>(String());
    auto existing = name && key ? w.named.FindMutex(*key) : nullptr;
    const sim::Token& caller = *w.processes.callerToken;
    if (const auto error = w.faults.Next(sim::Call::CreateMutexW)) {
        sim::SetLastError(*error);
    } else if (!key) {
        sim::SetLastError(kErrorPathNotFound);
    } else if (existing &&
               !sim::AccessCheck(caller, existing->security, kMutexAllAccess, sim::kMutexMapping).allowed) {
        // "If lpName matches the name of an existing named mutex object, this function requests the
        // MUTEX_ALL_ACCESS access right" (CreateMutexW): refused by the one there.
        sim::SetLastError(kErrorAccessDenied);
    } else if (existing) {
        // The one there already; its owner stays as it is, whatever initialOwner says.
        result = w.handles.Add(sim::Kind::Mutex, existing);
        w.named.mutexAccess[result] = kMutexAllAccess;
        sim::SetLastError(kErrorAlreadyExists);
        call.succeeded = true;
    } else if (name && (w.named.FindEvent(*key) || w.named.FindMapping(*key))) {
        // Events, mappings and mutexes share one name space.
        sim::SetLastError(kErrorInvalidHandle);
    } else {
        auto mutex = std::make_shared<sim::NamedMutex>();
        if (initialOwner) {
            mutex->holder = sim::NamedMutex::Holder::ThisProgram;
            mutex->ownerThread = std::this_thread::get_id();
            mutex->recursion = 1;
        }
        mutex->security = sim::SecurityOfNewObject(attributes, caller);
        if (name) w.named.AddMutexEntry(*key, mutex);
        // "The handles returned by CreateEvent, CreateMutex, ... have full access to the new object"
        // (Synchronization Object Security and Access Rights).
        result = w.handles.Add(sim::Kind::Mutex, mutex);
        w.named.mutexAccess[result] = kMutexAllAccess;
        sim::SetLastError(kErrorSuccess);
        call.succeeded = true;
    }
    w.named.Record(std::move(call));
    return result;
}

Handle OpenMutexW(Dword desiredAccess, Bool inheritHandle, const Char* name) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    NamedObjectCall call{NamedObjectCall::Op::OpenMutex, name ? String(name) : String()};
    call.access = desiredAccess;
    call.inherit = inheritHandle;
    Handle result = nullptr;
    const auto key = name ? w.named.KeyOf(call.name) : std::nullopt;
    auto existing = key ? w.named.FindMutex(*key) : nullptr;
    const auto check = existing ? sim::AccessCheck(*w.processes.callerToken, existing->security, desiredAccess,
                                                   sim::kMutexMapping)
                                : sim::AccessResult{};
    if (const auto error = w.faults.Next(sim::Call::OpenMutexW)) {
        sim::SetLastError(*error);
    } else if (!key) {
        sim::SetLastError(kErrorPathNotFound);
    } else if (!existing) {
        sim::SetLastError(kErrorFileNotFound);
    } else if (!check.allowed) {
        // "When you call the OpenEvent, OpenMutex, ... functions, the system checks the requested access rights
        // against the object's security descriptor" (Synchronization Object Security and Access Rights).
        sim::SetLastError(kErrorAccessDenied);
    } else {
        result = w.handles.Add(sim::Kind::Mutex, existing);
        w.named.mutexAccess[result] = check.granted;
        sim::SetLastError(kErrorSuccess);
        call.succeeded = true;
    }
    w.named.Record(std::move(call));
    return result;
}

Bool ReleaseMutex(Handle handle) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto mutex = w.handles.Get<sim::NamedMutex>(handle, sim::Kind::Mutex);
    if (!mutex) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    if (mutex->holder != sim::NamedMutex::Holder::ThisProgram || mutex->ownerThread != std::this_thread::get_id()) {
        sim::SetLastError(kErrorNotOwner);
        return kFalse;
    }
    if (--mutex->recursion == 0) mutex->holder = sim::NamedMutex::Holder::Nobody;
    w.clock.Notify();
    return kTrue;
}

}  // namespace os
