// HKLM values in the 64-bit registry view, read and written directly.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct RegistryValue {
    DWORD type = 0;
    std::vector<std::uint8_t> data;
};

std::optional<RegistryValue> ReadHklmValue(const std::wstring& key, const std::wstring& name);
std::optional<DWORD> ReadHklmDword(const std::wstring& key, const std::wstring& name);
// The text of a REG_SZ value up to its first NUL (or its end, if it stores none).
std::optional<std::wstring> ReadHklmString(const std::wstring& key, const std::wstring& name);
bool HklmKeyExists(const std::wstring& key);

// Each returns 0 or the registry's error; keys are created when missing.
LONG WriteHklmDword(const std::wstring& key, const std::wstring& name, DWORD value);
LONG WriteHklmString(const std::wstring& key, const std::wstring& name, const std::wstring& text);
LONG CreateHklmKey(const std::wstring& key);
LONG DeleteHklmValue(const std::wstring& key, const std::wstring& name);
// Deletes the key and everything below it; a missing key is no error.
LONG DeleteHklmTree(const std::wstring& key);

}  // namespace e2e
