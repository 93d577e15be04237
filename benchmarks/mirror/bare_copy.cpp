#include "bare_copy.h"

#include <cwchar>

#include "common/owned_handle.h"
#include "stopwatch.h"

namespace bench {
namespace {

using common::OwnedFind;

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

// The calls straight, for the floor.
struct DirectCalls {
    HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* found) { return ::FindFirstFileW(pattern, found); }
    BOOL FindNext(HANDLE find, WIN32_FIND_DATAW* found) { return ::FindNextFileW(find, found); }
    void EndFind(OwnedFind& find) { find.reset(); }
    void CreateFolder(const wchar_t* path) { ::CreateDirectoryW(path, nullptr); }  // existing is fine
    BOOL Copy(const wchar_t* source, const wchar_t* dest, const WIN32_FIND_DATAW&) {
        return ::CopyFileW(source, dest, FALSE);
    }
};

// Everything but the copy.
struct WalkCalls : DirectCalls {
    BOOL Copy(const wchar_t*, const wchar_t*, const WIN32_FIND_DATAW&) { return TRUE; }
};

// The calls with a stopwatch each.
struct TimedCalls {
    CallProfile* profile;

    static void Add(CallTally& tally, const Stopwatch& stopwatch) {
        tally.seconds += stopwatch.Seconds();
        ++tally.calls;
    }
    HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* found) {
        const Stopwatch stopwatch;
        const HANDLE find = ::FindFirstFileW(pattern, found);
        Add(profile->search, stopwatch);
        return find;
    }
    BOOL FindNext(HANDLE find, WIN32_FIND_DATAW* found) {
        const Stopwatch stopwatch;
        const BOOL more = ::FindNextFileW(find, found);
        Add(profile->search, stopwatch);
        return more;
    }
    void EndFind(OwnedFind& find) {
        const Stopwatch stopwatch;
        find.reset();
        Add(profile->search, stopwatch);
    }
    void CreateFolder(const wchar_t* path) {
        const Stopwatch stopwatch;
        ::CreateDirectoryW(path, nullptr);
        Add(profile->createFolder, stopwatch);
    }
    BOOL Copy(const wchar_t* source, const wchar_t* dest, const WIN32_FIND_DATAW& found) {
        const bool large = found.nFileSizeHigh != 0 || found.nFileSizeLow >= 1024 * 1024;
        const Stopwatch stopwatch;
        const BOOL copied = ::CopyFileW(source, dest, FALSE);
        Add(large ? profile->copyLarge : profile->copySmall, stopwatch);
        return copied;
    }
};

template <typename Calls>
void CopyFolder(Walk& walk, Calls& calls, size_t sourceLength, size_t destLength) {
    if (!Append(walk.source, sourceLength, L"*.*")) return;
    WIN32_FIND_DATAW found{};
    OwnedFind find(calls.FindFirst(walk.source, &found));
    if (!find) return;
    do {
        const wchar_t* name = found.cFileName;
        const size_t nameLength = std::wcslen(name);
        if (!Append(walk.source, sourceLength, name) || !Append(walk.dest, destLength, name)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
            calls.CreateFolder(walk.dest);
            walk.source[sourceLength + nameLength] = L'\\';
            walk.dest[destLength + nameLength] = L'\\';
            CopyFolder(walk, calls, sourceLength + nameLength + 1, destLength + nameLength + 1);
            continue;
        }
        ++walk.tried;
        if (calls.Copy(walk.source, walk.dest, found)) ++walk.copied;
    } while (calls.FindNext(find.get(), &found));
    calls.EndFind(find);
}

template <typename Calls>
CopyResult CopyTree(const wchar_t* dest, Calls& calls) {
    static Walk walk;  // 128 KiB of paths: not on the stack
    walk = {};
    if (!Append(walk.dest, 0, dest) || !Append(walk.dest, std::wcslen(walk.dest), L"\\")) return {};

    const Stopwatch stopwatch;
    CopyFolder(walk, calls, 0, std::wcslen(walk.dest));
    CopyResult result;
    result.seconds = stopwatch.Seconds();
    result.filesTried = walk.tried;
    result.filesCopied = walk.copied;
    result.ok = walk.tried == walk.copied;
    return result;
}

}  // namespace

CopyResult BareCopy(const wchar_t* dest) {
    DirectCalls calls;
    return CopyTree(dest, calls);
}

CopyResult BareWalk(const wchar_t* dest) {
    WalkCalls calls;
    return CopyTree(dest, calls);
}

CopyResult ProfiledBareCopy(const wchar_t* dest, CallProfile* profile) {
    *profile = {};
    TimedCalls calls{profile};
    return CopyTree(dest, calls);
}

}  // namespace bench
