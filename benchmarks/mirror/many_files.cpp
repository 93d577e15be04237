#include "many_files.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/owned_handle.h"

namespace bench {
namespace {

constexpr DWORD kFilesPerFolder = 100;
constexpr DWORD kFoldersPerTop = 10;
constexpr DWORD kMinBytes = 256;
constexpr DWORD kMaxBytes = 2048;

bool MakeFolder(const std::wstring& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return true;
    std::fwprintf(stderr, L"mirror_bench: cannot create %ls (%lu)\n", path.c_str(), ::GetLastError());
    return false;
}

std::wstring Name(const wchar_t* format, DWORD index) {
    wchar_t text[32];
    std::swprintf(text, 32, format, static_cast<unsigned long>(index));
    return text;
}

}  // namespace

bool WriteManyFilesPackage(const std::wstring& root, DWORD files, PackageSummary* summary) {
    *summary = {};
    if (!MakeFolder(root)) return false;
    std::vector<unsigned char> bytes(kMaxBytes);
    std::uint32_t state = 0x2026'1218u;
    std::wstring folder;
    for (DWORD i = 0; i < files; ++i) {
        if (i % kFilesPerFolder == 0) {
            const DWORD leaf = i / kFilesPerFolder;
            const std::wstring top = root + L"\\" + Name(L"top%03lu", leaf / kFoldersPerTop);
            if (leaf % kFoldersPerTop == 0) {
                if (!MakeFolder(top)) return false;
                ++summary->folders;
            }
            folder = top + L"\\" + Name(L"leaf%02lu", leaf % kFoldersPerTop);
            if (!MakeFolder(folder)) return false;
            ++summary->folders;
        }
        for (auto& b : bytes) b = static_cast<unsigned char>((state = state * 1664525u + 1013904223u) >> 24);
        const DWORD size = kMinBytes + state % (kMaxBytes - kMinBytes + 1);
        const std::wstring path = folder + L"\\" + Name(L"file%05lu.dat", i);
        const common::OwnedHandle file(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file || !::WriteFile(file.get(), bytes.data(), size, &written, nullptr) || written != size) {
            std::fwprintf(stderr, L"mirror_bench: cannot write %ls (%lu)\n", path.c_str(), ::GetLastError());
            return false;
        }
        ++summary->files;
        summary->bytes += size;
    }
    return true;
}

}  // namespace bench
