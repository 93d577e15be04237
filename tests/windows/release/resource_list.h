// Every resource of a program, read through the loader's resource calls with
// the program mapped as an image resource (nothing of it runs).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace e2e {

struct ResourceEntry {
    std::wstring type;  // "#24" for a numbered type, else its name
    std::wstring name;  // "#1" for a numbered name, else the name
    WORD language = 0;
    std::size_t size = 0;
    std::string sha256;  // of its bytes, lower-case hex

    bool operator==(const ResourceEntry&) const = default;
};

// In the order the resource directory lists them; `error` is set when the
// program cannot be loaded or a resource cannot be read.
std::vector<ResourceEntry> ListResources(const std::wstring& path, DWORD& error);

// How a failed comparison prints an entry.
std::string Describe(const ResourceEntry& entry);

}  // namespace e2e
