// A program's version resource as Windows' own version API (version.dll) reads it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct VersionInfo {
    VS_FIXEDFILEINFO fixed{};
    // (language, code page) pairs of \VarFileInfo\Translation, in their order.
    std::vector<std::pair<WORD, WORD>> translations;
};

// The fixed part and the translations; nothing (and `error` set) when the
// program has no version resource or the API refuses it.
std::optional<VersionInfo> ReadVersionInfo(const std::wstring& path, DWORD& error);

// One value of the string table "\StringFileInfo\<table>\<name>" (table as
// "040904B0"); nothing when the table or the value is missing.
std::optional<std::wstring> ReadVersionString(const std::wstring& path, const std::wstring& table,
                                              const std::wstring& name);

}  // namespace e2e
