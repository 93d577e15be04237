#include "support/files.h"

#include <atomic>
#include <vector>

#include "common/owned_handle.h"

namespace e2e {
namespace {

std::wstring WithSlash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

bool IsDots(const wchar_t* name) { return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])); }

using common::OwnedFind;

}  // namespace

std::wstring BinFolder() {
    std::vector<wchar_t> path(32768);
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring folder(path.data(), n);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring MakeScratchFolder(const std::wstring& name) {
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring root = WithSlash(std::wstring(temp, n)) + L"tv-e2e\\";
    ::CreateDirectoryW(root.c_str(), nullptr);  // already there after the first call
    const std::wstring folder = root + name + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(counter++) + L"\\";
    RemoveFolder(folder);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

DWORD CopyFolder(const std::wstring& fromFolder, const std::wstring& toFolder) {
    const std::wstring from = WithSlash(fromFolder);
    const std::wstring to = WithSlash(toFolder);
    if (!::CreateDirectoryW(to.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return ::GetLastError();
    WIN32_FIND_DATAW found;
    OwnedFind find(::FindFirstFileW((from + L"*").c_str(), &found));
    if (!find) return ::GetLastError();
    DWORD firstError = 0;
    do {
        if (IsDots(found.cFileName)) continue;
        const DWORD error = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                                ? CopyFolder(from + found.cFileName, to + found.cFileName)
                                : CopyOneFile(from + found.cFileName, to + found.cFileName);
        if (error && !firstError) firstError = error;
    } while (::FindNextFileW(find.get(), &found));
    return firstError;
}

DWORD RemoveFolder(const std::wstring& folderPath) {
    const std::wstring folder = WithSlash(folderPath);
    WIN32_FIND_DATAW found;
    OwnedFind find(::FindFirstFileW((folder + L"*").c_str(), &found));
    if (!find) return ::GetLastError() == ERROR_PATH_NOT_FOUND ? 0 : ::GetLastError();
    DWORD firstError = 0;
    do {
        if (IsDots(found.cFileName)) continue;
        const std::wstring path = folder + found.cFileName;
        DWORD error = 0;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            error = RemoveFolder(path);
        } else {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // read-only copies too
            if (!::DeleteFileW(path.c_str())) error = ::GetLastError();
        }
        if (error && !firstError) firstError = error;
    } while (::FindNextFileW(find.get(), &found));
    find.reset();
    if (!::RemoveDirectoryW(folder.c_str()) && !firstError) firstError = ::GetLastError();
    return firstError;
}

DWORD CopyOneFile(const std::wstring& from, const std::wstring& to) {
    return ::CopyFileW(from.c_str(), to.c_str(), FALSE) ? 0 : ::GetLastError();
}

DWORD WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    common::OwnedFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return ::GetLastError();
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        return ::GetLastError();
    return written == bytes.size() ? 0 : ERROR_WRITE_FAULT;
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    common::OwnedFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, read);
    return bytes;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace e2e
