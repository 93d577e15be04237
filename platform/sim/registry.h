// The simulated registry: HKLM only, in the 64-bit view, with every call recorded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/text.h"

namespace sim {

struct RegValue {
    os::Dword type = 0;
    std::vector<std::uint8_t> data;  // exactly the bytes the writer passed
    os::String AsString() const;     // UTF-16 up to the first NUL or the end of the data
    std::optional<os::Dword> AsDword() const;
};

struct RegistryCall {
    enum class Op { Create, Open, Query, Set, Close };
    Op op;
    os::String path;       // key path below HKLM ("" for Close)
    os::Dword access = 0;  // as passed to Create/Open
    os::Dword options = 0;  // as passed to Create/Open
    os::String valueName;  // Query/Set
    os::Dword type = 0;    // Set
    os::Dword bytes = 0;   // Set: the byte count passed
    std::vector<std::uint8_t> data;  // Set: the bytes passed
    os::Long result = 0;
};

class Registry {
public:
    // Test set-up. Paths are below HKLM, e.g. u"SOFTWARE\\Maker\\Product".
    void CreateKey(const os::String& path);
    void SetValue(const os::String& path, const os::String& name, os::Dword type, std::vector<std::uint8_t> data);
    void SetString(const os::String& path, const os::String& name, const os::String& text);  // REG_SZ with NUL
    void SetDword(const os::String& path, const os::String& name, os::Dword value);
    void DeleteKey(const os::String& path);
    // Opening or creating this key (or one below it) fails with ERROR_ACCESS_DENIED.
    void DenyAccess(const os::String& path) { denied_.insert(Lower(path)); }

    // Inspection.
    bool KeyExists(const os::String& path) const;
    std::optional<RegValue> Value(const os::String& path, const os::String& name) const;
    const std::vector<RegistryCall>& Calls() const { return calls_; }
    // The values one name was set to, in order, as DWORDs (ignores other and failed writes).
    std::vector<os::Dword> DwordWrites(const os::String& name) const;
    // Calls made so far, forgotten ones included.
    std::size_t CallCount() const { return callCount_; }
    // Empties the call log, keeping its counts: a run of simulated weeks reads it a day at a time.
    void ForgetCalls() { calls_.clear(); }

    void Reset();

    // Used by the os:: functions.
    struct Node {
        std::map<os::String, RegValue, NoCaseLess> values;
        std::map<os::String, std::unique_ptr<Node>, NoCaseLess> keys;
    };
    struct OpenKey {
        os::String path;
        os::Dword access;
    };
    Node* Find(const os::String& path) const;
    Node* FindOrCreate(const os::String& path);
    bool Denied(const os::String& path) const;
    void Record(RegistryCall call);

private:
    Node* Walk(const os::String& path, bool create) const;

    Node root_;
    // The last path looked up and its node: the same key is opened again and again.
    // Nodes never move; a deletion forgets it.
    mutable os::String lastPath_;
    mutable Node* lastNode_ = nullptr;
    std::set<os::String> denied_;
    std::vector<RegistryCall> calls_;
    std::size_t callCount_ = 0;
};

}  // namespace sim
