#include "release/resource_list.h"

#include <bcrypt.h>

#include <cstdio>

#include "common/text.h"

namespace e2e {
namespace {

std::wstring IdText(LPCWSTR id) {
    if (IS_INTRESOURCE(id)) return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(id));
    return id;
}

std::string Sha256Hex(const void* data, DWORD size) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return "";
    BCRYPT_HASH_HANDLE hash = nullptr;
    UCHAR digest[32] = {};
    bool ok = BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    ok = ok && BCRYPT_SUCCESS(::BCryptHashData(hash, static_cast<PUCHAR>(const_cast<void*>(data)), size, 0));
    ok = ok && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash) ::BCryptDestroyHash(hash);
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok) return "";
    std::string hex;
    char byte[3];
    for (UCHAR b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        hex += byte;
    }
    return hex;
}

struct Walk {
    std::vector<ResourceEntry> entries;
    DWORD error = 0;
};

BOOL CALLBACK OnLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR context) {
    auto& walk = *reinterpret_cast<Walk*>(context);
    HRSRC found = ::FindResourceExW(module, type, name, language);
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) {
        walk.error = ::GetLastError() ? ::GetLastError() : ERROR_RESOURCE_DATA_NOT_FOUND;
        return FALSE;
    }
    const DWORD size = ::SizeofResource(module, found);
    walk.entries.push_back({IdText(type), IdText(name), language, size, Sha256Hex(bytes, size)});
    return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR context) {
    return ::EnumResourceLanguagesW(module, type, name, &OnLanguage, context);
}

BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR context) {
    return ::EnumResourceNamesW(module, type, &OnName, context);
}

}  // namespace

std::vector<ResourceEntry> ListResources(const std::wstring& path, DWORD& error) {
    error = 0;
    HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        error = ::GetLastError();
        return {};
    }
    Walk walk;
    if (!::EnumResourceTypesW(module, &OnType, reinterpret_cast<LONG_PTR>(&walk)) && walk.error == 0)
        walk.error = ::GetLastError();
    ::FreeLibrary(module);
    error = walk.error;
    return walk.entries;
}

std::string Describe(const ResourceEntry& entry) {
    char language[8];
    std::snprintf(language, sizeof language, "%04x", entry.language);
    return common::Narrow(entry.type) + " " + common::Narrow(entry.name) + " lang " + language + " " +
           std::to_string(entry.size) + " bytes sha256 " + entry.sha256;
}

}  // namespace e2e
