// What a file-system row arranges before its call and reads back after it: folders
// and files below one scratch folder, which is also the current folder, set up by the
// world's own means (the simulation's set-up, or the real calls with "\\?\" paths),
// so that set-up knows no path limit, as an installer would not.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/os_types.h"

namespace contract {

class FilesArrange {
public:
    virtual ~FilesArrange() = default;
    // The scratch folder: a full path on drive C: ending with a backslash. The current
    // folder is the same folder without the backslash.
    virtual const os::String& Root() const = 0;

    // Paths below Root; missing folders on the way are made.
    virtual void AddFolder(const os::String& path) = 0;
    virtual void AddFile(const os::String& path, const std::string& content,
                         os::Dword attributes = os::kFileAttributeArchive) = 0;
    // Opened without sharing (by this process) until the arranger goes.
    virtual void HoldOpen(const os::String& path) = 0;
    // A program running from folder + "TarnVosk.exe" until the arranger goes: its image is in use.
    virtual void RunProgram(const os::String& folder) = 0;
    // Nothing can be created directly in this folder, as a folder whose access
    // control list refuses new entries to the caller.
    virtual void DenyCreate(const os::String& folder) = 0;

    // A named data stream on the file at path, made as Windows makes one: through
    // CreateFileW of "path:stream".
    virtual void AddStream(const os::String& path, const os::String& stream, const std::string& content) = 0;

    // A mount point (junction) at path, a new folder entry, to the existing folder target.
    virtual void AddJunction(const os::String& path, const os::String& target) = 0;

    virtual std::optional<std::string> Content(const os::String& path) const = 0;
    // What "path:stream" reads, or nothing when it cannot be opened.
    virtual std::optional<std::string> StreamContent(const os::String& path, const os::String& stream) const = 0;
    virtual std::optional<os::Dword> Attributes(const os::String& path) const = 0;
};

// An empty scratch folder in this build's world, made the current folder; removed
// again, and the current folder given back, with the arranger.
std::unique_ptr<FilesArrange> MakeFilesArrange();

}  // namespace contract
