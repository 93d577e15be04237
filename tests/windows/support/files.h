// Folders and files for end-to-end tests: scratch folders, copies, whole-file reads.
// Folder paths end with a backslash.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace e2e {

// The folder of the running test program (build/windows/bin), where every
// program of the build lies.
std::wstring BinFolder();

// A new, empty folder under the temporary folder, unique to this call.
std::wstring MakeScratchFolder(const std::wstring& name);

// Copies every file and folder below `from` into `to`, creating `to`; 0 or the first error.
DWORD CopyFolder(const std::wstring& from, const std::wstring& to);
// Deletes the folder and everything below it; 0 or the first error.
DWORD RemoveFolder(const std::wstring& folder);

DWORD CopyOneFile(const std::wstring& from, const std::wstring& to);
DWORD WriteWholeFile(const std::wstring& path, const std::string& bytes);
std::optional<std::string> ReadWholeFile(const std::wstring& path);
bool Exists(const std::wstring& path);

}  // namespace e2e
