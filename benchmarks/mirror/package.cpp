#include "package.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/owned_handle.h"

namespace bench {
namespace {

// Fixed, so every run copies the very same tree.
constexpr std::uint64_t kLayoutSeed = 0x7A1D'2026'0001ull;
constexpr DWORD kFanOut[] = {6, 5, 4};  // sub-folders per folder, level by level: 156 in all
constexpr DWORD kSmallFiles = 3000;
constexpr DWORD kSmallMin = 1024;
constexpr DWORD kSmallMax = 64 * 1024;
constexpr DWORD kLargeMiB[] = {16, 24, 32, 40};
constexpr DWORD kChunk = 1024 * 1024;

const wchar_t* const kWords[] = {L"bin",    L"data",  L"lib",    L"res",      L"plugins",
                                 L"locale", L"help",  L"assets", L"scripts",  L"config"};
const wchar_t* const kExtensions[] = {L".dll", L".dat", L".png", L".txt", L".xml", L".bin"};

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E37'79B9'7F4A'7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBull;
        return z ^ (z >> 31);
    }
    DWORD Below(DWORD bound) { return static_cast<DWORD>(Next() % bound); }

private:
    std::uint64_t state_;
};

struct PlannedFile {
    std::wstring path;
    ULONGLONG size;
};

std::wstring Numbered(const wchar_t* word, DWORD index) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%ls_%02lu", word, static_cast<unsigned long>(index));
    return text;
}

// Folders relative to the root, parents before children; "" is the root itself.
std::vector<std::wstring> PlanFolders(Random& layout) {
    std::vector<std::wstring> folders{L""};
    std::vector<std::wstring> level{L""};
    for (const DWORD fanOut : kFanOut) {
        std::vector<std::wstring> next;
        for (const std::wstring& parent : level)
            for (DWORD i = 0; i < fanOut; ++i)
                next.push_back(parent + Numbered(kWords[layout.Below(std::size(kWords))], i) + L"\\");
        folders.insert(folders.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return folders;
}

std::vector<PlannedFile> PlanFiles(const std::vector<std::wstring>& folders, Random& layout, Random& sizes) {
    std::vector<PlannedFile> files;
    for (DWORD i = 0; i < kSmallFiles; ++i) {
        wchar_t name[64];
        std::swprintf(name, 64, L"f%04lu_%ls%ls", static_cast<unsigned long>(i),
                      kWords[layout.Below(std::size(kWords))], kExtensions[layout.Below(std::size(kExtensions))]);
        const std::wstring& folder = folders[layout.Below(static_cast<DWORD>(folders.size()))];
        files.push_back({folder + name, kSmallMin + sizes.Below(kSmallMax - kSmallMin + 1)});
    }
    for (DWORD i = 0; i < std::size(kLargeMiB); ++i) {
        const std::wstring& folder = folders[layout.Below(static_cast<DWORD>(folders.size()))];
        const ULONGLONG size = ULONGLONG{kLargeMiB[i]} * kChunk - ULONGLONG{sizes.Below(1024)} * 1024;
        files.push_back({folder + Numbered(L"pack", i) + L".pak", size});
    }
    return files;
}

bool WriteFileOf(const std::wstring& path, ULONGLONG size, Random& content, std::vector<std::uint64_t>& buffer) {
    const common::OwnedFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        std::fwprintf(stderr, L"mirror_bench: cannot create %ls (%lu)\n", path.c_str(), ::GetLastError());
        return false;
    }
    for (ULONGLONG left = size; left > 0;) {
        const DWORD part = static_cast<DWORD>(std::min<ULONGLONG>(left, kChunk));
        for (size_t i = 0; i < (part + 7) / 8; ++i) buffer[i] = content.Next();
        DWORD written = 0;
        if (!::WriteFile(file.get(), buffer.data(), part, &written, nullptr) || written != part) {
            std::fwprintf(stderr, L"mirror_bench: cannot write %ls (%lu)\n", path.c_str(), ::GetLastError());
            return false;
        }
        left -= part;
    }
    return true;
}

}  // namespace

bool WritePackage(const std::wstring& root, unsigned variant, PackageSummary* summary) {
    Random layout(kLayoutSeed);
    Random sizes(kLayoutSeed ^ (std::uint64_t{variant} << 32));
    Random content(~kLayoutSeed ^ variant);
    const std::vector<std::wstring> folders = PlanFolders(layout);
    const std::vector<PlannedFile> files = PlanFiles(folders, layout, sizes);

    const std::wstring prefix = root + L"\\";
    *summary = {};
    for (const std::wstring& folder : folders) {
        const std::wstring path = prefix + folder;
        if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            std::fwprintf(stderr, L"mirror_bench: cannot create %ls (%lu)\n", path.c_str(), ::GetLastError());
            return false;
        }
    }
    summary->folders = static_cast<DWORD>(folders.size() - 1);

    std::vector<std::uint64_t> buffer(kChunk / 8);
    for (const PlannedFile& file : files) {
        if (!WriteFileOf(prefix + file.path, file.size, content, buffer)) return false;
        ++summary->files;
        summary->bytes += file.size;
    }
    return true;
}

}  // namespace bench
