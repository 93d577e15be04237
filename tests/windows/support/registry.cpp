#include "support/registry.h"

#include <utility>

namespace e2e {
namespace {

class OwnedKey {
public:
    OwnedKey() = default;
    OwnedKey(const OwnedKey&) = delete;
    OwnedKey& operator=(const OwnedKey&) = delete;
    ~OwnedKey() {
        if (key_) ::RegCloseKey(key_);
    }
    HKEY* put() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

LONG Open(const std::wstring& key, REGSAM access, OwnedKey& opened) {
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, access | KEY_WOW64_64KEY, opened.put());
}

LONG Create(const std::wstring& key, OwnedKey& opened) {
    return ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                             nullptr, opened.put(), nullptr);
}

LONG Set(const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD size) {
    OwnedKey opened;
    if (LONG error = Create(key, opened)) return error;
    return ::RegSetValueExW(opened.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

}  // namespace

std::optional<RegistryValue> ReadHklmValue(const std::wstring& key, const std::wstring& name) {
    OwnedKey opened;
    if (Open(key, KEY_QUERY_VALUE, opened) != ERROR_SUCCESS) return std::nullopt;
    RegistryValue value;
    DWORD size = 0;
    if (::RegQueryValueExW(opened.get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(size);
    if (::RegQueryValueExW(opened.get(), name.c_str(), nullptr, &value.type, value.data.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(size);
    return value;
}

std::optional<DWORD> ReadHklmDword(const std::wstring& key, const std::wstring& name) {
    auto value = ReadHklmValue(key, name);
    if (!value || value->type != REG_DWORD || value->data.size() != sizeof(DWORD)) return std::nullopt;
    DWORD number = 0;
    for (std::size_t i = 0; i < sizeof number; ++i) number |= DWORD{value->data[i]} << (8 * i);
    return number;
}

std::optional<std::wstring> ReadHklmString(const std::wstring& key, const std::wstring& name) {
    auto value = ReadHklmValue(key, name);
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
    std::wstring text;
    for (std::size_t i = 0; i + 1 < value->data.size(); i += 2) {
        const wchar_t c = static_cast<wchar_t>(value->data[i] | (value->data[i + 1] << 8));
        if (!c) break;
        text += c;
    }
    return text;
}

bool HklmKeyExists(const std::wstring& key) {
    OwnedKey opened;
    return Open(key, KEY_READ, opened) == ERROR_SUCCESS;
}

LONG WriteHklmDword(const std::wstring& key, const std::wstring& name, DWORD value) {
    return Set(key, name, REG_DWORD, &value, sizeof value);
}

LONG WriteHklmString(const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    return Set(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LONG CreateHklmKey(const std::wstring& key) {
    OwnedKey opened;
    return Create(key, opened);
}

LONG DeleteHklmValue(const std::wstring& key, const std::wstring& name) {
    OwnedKey opened;
    if (LONG error = Open(key, KEY_SET_VALUE, opened)) return error;
    return ::RegDeleteValueW(opened.get(), name.c_str());
}

LONG DeleteHklmTree(const std::wstring& key) {
    const auto slash = key.find_last_of(L'\\');
    OwnedKey parent;
    LONG error = slash == std::wstring::npos
                     ? ERROR_SUCCESS
                     : Open(key.substr(0, slash), KEY_ALL_ACCESS, parent);
    if (error == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (error) return error;
    const std::wstring leaf = slash == std::wstring::npos ? key : key.substr(slash + 1);
    error = ::RegDeleteTreeW(slash == std::wstring::npos ? HKEY_LOCAL_MACHINE : parent.get(), leaf.c_str());
    if (error == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (error) return error;
    // RegDeleteTreeW empties the key; the key itself goes with RegDeleteKeyExW.
    error = ::RegDeleteKeyExW(slash == std::wstring::npos ? HKEY_LOCAL_MACHINE : parent.get(), leaf.c_str(),
                              KEY_WOW64_64KEY, 0);
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

}  // namespace e2e
