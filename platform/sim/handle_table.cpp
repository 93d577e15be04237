#include "platform/sim/handle_table.h"

namespace sim {

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Key: return "registry key";
        case Kind::Mailslot: return "mailslot";
        case Kind::Event: return "event";
        case Kind::Mapping: return "file mapping";
        case Kind::Process: return "process";
        case Kind::Thread: return "thread";
        case Kind::Find: return "find";
        case Kind::ScManager: return "service manager";
        case Kind::Service: return "service";
        case Kind::File: return "file";
        case Kind::Token: return "access token";
        case Kind::Mutex: return "mutex";
        case Kind::LocalMemory: return "local memory";
        case Kind::Boundary: return "boundary descriptor";
        case Kind::Namespace: return "private namespace";
    }
    return "?";
}

void* HandleTable::Add(Kind kind, std::shared_ptr<void> object) {
    std::uintptr_t value = next_;
    next_ += 4;
    entries_.emplace(value, Entry{kind, std::move(object)});
    return reinterpret_cast<void*>(value);
}

bool HandleTable::IsOpen(const void* handle) const {
    return entries_.count(reinterpret_cast<std::uintptr_t>(handle)) != 0;
}

Kind HandleTable::KindOf(const void* handle) const {
    return entries_.at(reinterpret_cast<std::uintptr_t>(handle)).kind;
}

bool HandleTable::Close(const void* handle) {
    return entries_.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
}

std::size_t HandleTable::OpenCount(Kind kind) const {
    std::size_t n = 0;
    for (const auto& [value, entry] : entries_)
        if (entry.kind == kind) ++n;
    return n;
}

std::vector<std::string> HandleTable::Describe() const {
    std::vector<std::string> lines;
    for (const auto& [value, entry] : entries_)
        lines.push_back(std::string(KindName(entry.kind)) + " handle " + std::to_string(value));
    return lines;
}

void HandleTable::Reset() {
    entries_.clear();
    next_ = 0x1000;
}

}  // namespace sim
