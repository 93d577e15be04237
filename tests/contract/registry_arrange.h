// What a registry row arranges before its call and reads back after it: keys and
// values below one scratch key of HKLM's 64-bit view, set up by the world's own means
// (the simulation's set-up, or the real registry calls), never through the seam.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/os_types.h"

namespace contract {

// The scratch key below HKLM; the rows' calls name keys below it.
inline constexpr const os::Char* kRegistryScratch = u"SOFTWARE\\TarnVoskContract";

struct StoredValue {
    os::Dword type = 0;
    std::vector<std::uint8_t> data;
};

class RegistryArrange {
public:
    virtual ~RegistryArrange() = default;
    // Paths are below the scratch key ("" is the scratch key itself, which exists).
    virtual void CreateKey(const os::String& path) = 0;
    // Stores exactly these bytes; nothing after them in memory is a NUL.
    virtual void SetValue(const os::String& path, const os::String& name, os::Dword type,
                          const std::vector<std::uint8_t>& data) = 0;
    virtual bool KeyExists(const os::String& path) const = 0;
    virtual std::optional<StoredValue> Value(const os::String& path, const os::String& name) const = 0;
};

// An empty scratch key in this build's world, removed again with the arranger.
std::unique_ptr<RegistryArrange> MakeRegistryArrange();

}  // namespace contract
