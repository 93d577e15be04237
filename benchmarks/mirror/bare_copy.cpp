#include "bare_copy.h"

#include <cwchar>

#include "common/owned_handle.h"
#include "stopwatch.h"

namespace bench {
namespace {

using OwnedFind = common::Owned<HANDLE, &::FindClose>;

// Both paths are built in place in fixed buffers: appending a name and cutting it
// off again is all the string work a file costs.
constexpr size_t kPathChars = 32768;

struct Walk {
    wchar_t source[kPathChars];
    wchar_t dest[kPathChars];
    DWORD tried = 0;
    DWORD copied = 0;
};

bool Append(wchar_t* path, size_t length, const wchar_t* tail) {
    const size_t tailLength = std::wcslen(tail);
    if (length + tailLength + 1 > kPathChars) return false;
    std::wmemcpy(path + length, tail, tailLength + 1);
    return true;
}

void CopyFolder(Walk& walk, size_t sourceLength, size_t destLength) {
    if (!Append(walk.source, sourceLength, L"*.*")) return;
    WIN32_FIND_DATAW found{};
    OwnedFind find(::FindFirstFileW(walk.source, &found));
    if (!find) return;
    do {
        const wchar_t* name = found.cFileName;
        const size_t nameLength = std::wcslen(name);
        if (!Append(walk.source, sourceLength, name) || !Append(walk.dest, destLength, name)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
            ::CreateDirectoryW(walk.dest, nullptr);  // existing is fine
            walk.source[sourceLength + nameLength] = L'\\';
            walk.dest[destLength + nameLength] = L'\\';
            CopyFolder(walk, sourceLength + nameLength + 1, destLength + nameLength + 1);
            continue;
        }
        ++walk.tried;
        if (::CopyFileW(walk.source, walk.dest, FALSE)) ++walk.copied;
    } while (::FindNextFileW(find.get(), &found));
}

}  // namespace

CopyResult BareCopy(const wchar_t* dest) {
    static Walk walk;  // 128 KiB of paths: not on the stack
    walk = {};
    if (!Append(walk.dest, 0, dest) || !Append(walk.dest, std::wcslen(walk.dest), L"\\")) return {};

    const Stopwatch stopwatch;
    CopyFolder(walk, 0, std::wcslen(walk.dest));
    CopyResult result;
    result.seconds = stopwatch.Seconds();
    result.filesTried = walk.tried;
    result.filesCopied = walk.copied;
    result.ok = walk.tried == walk.copied;
    return result;
}

}  // namespace bench
