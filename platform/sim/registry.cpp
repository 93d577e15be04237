#include "platform/sim/registry.h"

#include <cstring>

#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {

os::String RegValue::AsString() const {
    os::String text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        os::Char c = static_cast<os::Char>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    return text;
}

std::optional<os::Dword> RegValue::AsDword() const {
    if (data.size() != 4) return std::nullopt;
    os::Dword v;
    std::memcpy(&v, data.data(), 4);
    return v;
}

Registry::Node* Registry::Walk(const os::String& path, bool create) const {
    // memcmp: one range check under ThreadSanitizer rather than one per character.
    if (lastNode_ && path.size() == lastPath_.size() &&
        std::memcmp(path.data(), lastPath_.data(), path.size() * sizeof(os::Char)) == 0)
        return lastNode_;
    Node* node = const_cast<Node*>(&root_);
    for (const auto& part : SplitPath(path)) {
        auto it = node->keys.find(part);
        if (it == node->keys.end()) {
            if (!create) return nullptr;
            it = node->keys.emplace(part, std::make_unique<Node>()).first;
        }
        node = it->second.get();
    }
    if (node != &root_) {  // the root moves with the registry; keys below it do not
        lastPath_ = path;
        lastNode_ = node;
    }
    return node;
}

Registry::Node* Registry::Find(const os::String& path) const { return Walk(path, false); }

Registry::Node* Registry::FindOrCreate(const os::String& path) { return Walk(path, true); }

bool Registry::Denied(const os::String& path) const {
    if (denied_.empty()) return false;
    const os::String lowered = Lower(path);
    for (const auto& d : denied_)
        if (lowered == d || (lowered.size() > d.size() && lowered.compare(0, d.size(), d) == 0 &&
                             lowered[d.size()] == u'\\'))
            return true;
    return false;
}

void Registry::CreateKey(const os::String& path) { FindOrCreate(path); }

void Registry::SetValue(const os::String& path, const os::String& name, os::Dword type,
                        std::vector<std::uint8_t> data) {
    FindOrCreate(path)->values[name] = RegValue{type, std::move(data)};
}

void Registry::SetString(const os::String& path, const os::String& name, const os::String& text) {
    SetValue(path, name, os::kRegSz, BytesWithNul(text));
}

void Registry::SetDword(const os::String& path, const os::String& name, os::Dword value) {
    std::vector<std::uint8_t> data(4);
    std::memcpy(data.data(), &value, 4);
    SetValue(path, name, os::kRegDword, std::move(data));
}

void Registry::DeleteKey(const os::String& path) {
    auto parts = SplitPath(path);
    if (parts.empty()) return;
    const os::String leaf = parts.back();
    parts.pop_back();
    os::String parent;
    for (const auto& p : parts) parent += (parent.empty() ? u"" : u"\\") + p;
    lastNode_ = nullptr;
    if (Node* node = Find(parent)) node->keys.erase(leaf);
}

bool Registry::KeyExists(const os::String& path) const { return Find(path) != nullptr; }

std::optional<RegValue> Registry::Value(const os::String& path, const os::String& name) const {
    const Node* node = Find(path);
    if (!node) return std::nullopt;
    auto it = node->values.find(name);
    if (it == node->values.end()) return std::nullopt;
    return it->second;
}

std::vector<os::Dword> Registry::DwordWrites(const os::String& name) const {
    std::vector<os::Dword> out;
    for (const auto& call : calls_) {
        if (call.op != RegistryCall::Op::Set || call.result != 0 || !EqualNoCase(call.valueName, name) ||
            call.data.size() != 4)
            continue;
        os::Dword v;
        std::memcpy(&v, call.data.data(), 4);
        out.push_back(v);
    }
    return out;
}

void Registry::Record(RegistryCall call) {
    ++callCount_;
    calls_.push_back(std::move(call));
}

void Registry::Reset() { *this = Registry{}; }

}  // namespace sim

namespace os {
namespace {

using sim::Registry;
using sim::RegistryCall;

Long OpenOrCreate(RegistryCall::Op op, Key root, const Char* subKey, Dword options, Dword access, Key* result) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    RegistryCall call{op, subKey ? String(subKey) : String(), access};
    const String& path = call.path;
    call.options = options;
    *result = nullptr;
    const auto kind = op == RegistryCall::Op::Create ? sim::Call::RegCreateKeyExW : sim::Call::RegOpenKeyExW;
    if (const auto error = w.faults.Next(kind)) {
        call.result = static_cast<Long>(*error);
    } else if (root != HKeyLocalMachine()) {
        call.result = static_cast<Long>(kErrorInvalidHandle);
    } else if (w.registry.Denied(path)) {
        call.result = static_cast<Long>(kErrorAccessDenied);
    } else if (op == RegistryCall::Op::Open && !w.registry.Find(path)) {
        call.result = static_cast<Long>(kErrorFileNotFound);
    } else {
        if (op == RegistryCall::Op::Create) w.registry.FindOrCreate(path);
        auto open = std::make_shared<Registry::OpenKey>(Registry::OpenKey{path, access});
        *result = static_cast<Key>(w.handles.Add(sim::Kind::Key, open));
        call.result = 0;
    }
    w.registry.Record(std::move(call));
    return w.registry.Calls().back().result;
}

bool CanWrite(Dword access) { return (access & (kMaximumAllowed | kKeySetValue)) != 0; }
bool CanRead(Dword access) { return (access & (kMaximumAllowed | kKeyQueryValue)) != 0; }

}  // namespace

Long RegCreateKeyExW(Key root, const Char* subKey, Dword options, Dword access, Key* result) {
    return OpenOrCreate(RegistryCall::Op::Create, root, subKey, options, access, result);
}

Long RegOpenKeyExW(Key root, const Char* subKey, Dword options, Dword access, Key* result) {
    return OpenOrCreate(RegistryCall::Op::Open, root, subKey, options, access, result);
}

Long RegQueryValueExW(Key key, const Char* valueName, Dword* type, void* data, Dword* size) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    RegistryCall call{RegistryCall::Op::Query};
    call.valueName = valueName ? String(valueName) : String();
    auto open = w.handles.Get<Registry::OpenKey>(key, sim::Kind::Key);
    auto finish = [&](Dword result) {
        call.result = static_cast<Long>(result);
        w.registry.Record(std::move(call));
        return static_cast<Long>(result);
    };
    if (open) call.path = open->path;
    if (const auto error = w.faults.Next(sim::Call::RegQueryValueExW)) return finish(*error);
    if (!open) return finish(kErrorInvalidHandle);
    if (!CanRead(open->access)) return finish(kErrorAccessDenied);
    const Registry::Node* node = w.registry.Find(open->path);
    if (!node) return finish(kErrorFileNotFound);  // deleted while open
    auto it = node->values.find(call.valueName);
    if (it == node->values.end()) return finish(kErrorFileNotFound);
    const sim::RegValue& value = it->second;
    if (type) *type = value.type;
    const Dword needed = static_cast<Dword>(value.data.size());
    if (!size) return finish(data ? kErrorInvalidParameter : kErrorSuccess);
    if (!data) {
        *size = needed;
        return finish(kErrorSuccess);
    }
    if (*size < needed) {
        // The buffer's contents are undefined after ERROR_MORE_DATA: make that visible.
        std::memset(data, 0xCD, *size);
        *size = needed;
        return finish(kErrorMoreData);
    }
    if (needed) std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return finish(kErrorSuccess);
}

Long RegSetValueExW(Key key, const Char* valueName, Dword type, const void* data, Dword size) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    RegistryCall call{RegistryCall::Op::Set};
    call.valueName = valueName ? String(valueName) : String();
    call.type = type;
    call.bytes = size;
    if (data && size) call.data.assign(static_cast<const Byte*>(data), static_cast<const Byte*>(data) + size);
    auto open = w.handles.Get<Registry::OpenKey>(key, sim::Kind::Key);
    Dword result = kErrorSuccess;
    if (open) call.path = open->path;
    if (const auto error = w.faults.Next(sim::Call::RegSetValueExW)) {
        result = *error;
    } else if (!open) {
        result = kErrorInvalidHandle;
    } else {
        if (!CanWrite(open->access)) {
            result = kErrorAccessDenied;
        } else if (sim::Registry::Node* node = w.registry.Find(open->path)) {
            node->values[call.valueName] = sim::RegValue{type, call.data};
        } else {
            result = kErrorFileNotFound;
        }
    }
    call.result = static_cast<Long>(result);
    w.registry.Record(std::move(call));
    return static_cast<Long>(result);
}

Long RegCloseKey(Key key) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    RegistryCall call{RegistryCall::Op::Close};
    if (auto open = w.handles.Get<Registry::OpenKey>(key, sim::Kind::Key)) {
        call.path = open->path;
        w.handles.Close(key);
        call.result = 0;
    } else {
        call.result = static_cast<Long>(kErrorInvalidHandle);
    }
    w.registry.Record(std::move(call));
    return w.registry.Calls().back().result;
}

}  // namespace os
