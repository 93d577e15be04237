// File system: searching a folder, creating folders, copying, probing and changing
// attributes of files, the full form of a path, deleting a file or a stream of it, and
// flushing a file.
#include <cwchar>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

static_assert(sizeof(FindData::fileName) == sizeof(WIN32_FIND_DATAW::cFileName));

void Convert(const WIN32_FIND_DATAW& from, FindData* to) {
    to->fileAttributes = from.dwFileAttributes;
    std::wmemcpy(win32::W(to->fileName), from.cFileName, kMaxPath);
    to->fileName[kMaxPath - 1] = 0;
}

}  // namespace

Handle FindFirstFileW(const Char* pattern, FindData* data) {
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW(win32::W(pattern), &found);
    if (find != INVALID_HANDLE_VALUE && data) Convert(found, data);
    return find;
}

Bool FindNextFileW(Handle find, FindData* data) {
    WIN32_FIND_DATAW found{};
    const BOOL ok = ::FindNextFileW(find, &found);
    if (ok && data) Convert(found, data);
    return ok;
}

Bool FindClose(Handle find) { return ::FindClose(find); }

Bool CreateDirectoryW(const Char* path) { return ::CreateDirectoryW(win32::W(path), nullptr); }

Bool CopyFileW(const Char* existingFile, const Char* newFile, Bool failIfExists) {
    return ::CopyFileW(win32::W(existingFile), win32::W(newFile), failIfExists);
}

Dword GetFileAttributesW(const Char* path) { return ::GetFileAttributesW(win32::W(path)); }

Bool SetFileAttributesW(const Char* path, Dword attributes) { return ::SetFileAttributesW(win32::W(path), attributes); }

Dword GetFullPathNameW(const Char* fileName, Dword bufferLength, Char* buffer, Char** filePart) {
    wchar_t* part = nullptr;
    const DWORD length = ::GetFullPathNameW(win32::W(fileName), bufferLength, win32::W(buffer), &part);
    if (filePart) *filePart = win32::FromW(part);
    return length;
}

Bool DeleteFileW(const Char* fileName) { return ::DeleteFileW(win32::W(fileName)); }

// The update log's lines go to disk one by one.
Bool FlushFileBuffers(Handle file) { return ::FlushFileBuffers(file); }

}  // namespace os
