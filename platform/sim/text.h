// UTF-16 helpers for the simulation and its tests.
#pragma once

#include <string>
#include <vector>

#include "platform/os_types.h"

namespace sim {

// Case-insensitive (ASCII) ordering, as Windows compares registry and file names.
struct NoCaseLess {
    bool operator()(const os::String& a, const os::String& b) const;
};
bool EqualNoCase(const os::String& a, const os::String& b);
// The platform's upper-case table (file names, CompareStringOrdinal) for the letters
// of ASCII, Latin-1, Greek and Cyrillic; other characters are left as they are.
os::Char UpperCase(os::Char c);
os::String Lower(os::String text);

std::string Narrow(const os::String& text);  // for failure messages; non-ASCII becomes '?'
os::String Widen(const std::string& text);    // ASCII or UTF-8 to UTF-16

// A string's bytes as RegSetValueExW is usually given them: with the terminating NUL.
std::vector<std::uint8_t> BytesWithNul(const os::String& text);
std::vector<std::uint8_t> Bytes(const os::String& text);  // without the NUL

std::vector<os::String> SplitPath(const os::String& path);  // on backslashes, empty parts dropped

}  // namespace sim
