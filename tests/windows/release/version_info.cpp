#include "release/version_info.h"

#include <cstring>

namespace e2e {
namespace {

// The whole version resource, as GetFileVersionInfoW copies it out.
std::optional<std::vector<BYTE>> VersionBlock(const std::wstring& path, DWORD& error) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        error = ::GetLastError();
        return std::nullopt;
    }
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        error = ::GetLastError();
        return std::nullopt;
    }
    return block;
}

}  // namespace

std::optional<VersionInfo> ReadVersionInfo(const std::wstring& path, DWORD& error) {
    error = 0;
    auto block = VersionBlock(path, error);
    if (!block) return std::nullopt;

    VersionInfo info;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block->data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        error = ERROR_RESOURCE_DATA_NOT_FOUND;
        return std::nullopt;
    }
    std::memcpy(&info.fixed, value, sizeof(VS_FIXEDFILEINFO));
    if (::VerQueryValueW(block->data(), L"\\VarFileInfo\\Translation", &value, &length)) {
        const auto* words = static_cast<const WORD*>(value);
        for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) info.translations.emplace_back(words[i], words[i + 1]);
    }
    return info;
}

std::optional<std::wstring> ReadVersionString(const std::wstring& path, const std::wstring& table,
                                              const std::wstring& name) {
    DWORD error = 0;
    auto block = VersionBlock(path, error);
    if (!block) return std::nullopt;
    const std::wstring query = L"\\StringFileInfo\\" + table + L"\\" + name;
    void* value = nullptr;
    UINT length = 0;  // in characters, with the terminating NUL when the value has one
    if (!::VerQueryValueW(block->data(), query.c_str(), &value, &length)) return std::nullopt;
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

}  // namespace e2e
