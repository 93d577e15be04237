// Every handle the simulation hands out, so a test can see what the code left open.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

enum class Kind { Key, Mailslot, Event, Mapping, Process, Thread, Find, ScManager, Service, File, Token, Mutex, LocalMemory, Boundary, Namespace };

const char* KindName(Kind kind);

class HandleTable {
public:
    // Returns a fresh handle value, never 0 and never -1.
    void* Add(Kind kind, std::shared_ptr<void> object);

    // The object behind handle if it is open and of the given kind, else null.
    template <typename T>
    std::shared_ptr<T> Get(const void* handle, Kind kind) const {
        auto it = entries_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == entries_.end() || it->second.kind != kind) return nullptr;
        return std::static_pointer_cast<T>(it->second.object);
    }
    bool IsOpen(const void* handle) const;
    Kind KindOf(const void* handle) const;

    // False when handle was not open (or is of one of the excluded kinds).
    bool Close(const void* handle);

    std::size_t OpenCount() const { return entries_.size(); }
    std::size_t OpenCount(Kind kind) const;
    std::vector<std::string> Describe() const;  // one line per open handle, for failure messages
    void Reset();

private:
    struct Entry {
        Kind kind;
        std::shared_ptr<void> object;
    };
    std::map<std::uintptr_t, Entry> entries_;
    std::uintptr_t next_ = 0x1000;
};

}  // namespace sim
