// Files and folders open by handle: what each handle names (its entry's node, which it
// keeps even once the entry is gone, as the platform keeps an open file), the access it
// holds, and the sharing it allows the opens after it.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "platform/sim/files.h"

namespace sim {

struct OpenDiskFile {
    std::vector<os::String> parts;  // the entry it was opened by, when it was opened
    std::shared_ptr<FileNode> node;
    std::list<FileNode::Opened>::iterator opened;  // its place in node->opened
    bool deleteOnClose = false;  // FILE_FLAG_DELETE_ON_CLOSE, or marked by FileDispositionInfo
    os::Dword access = 0;        // generic rights mapped
    std::size_t position = 0;    // the file pointer, from the start

    OpenDiskFile(std::vector<os::String> parts, std::shared_ptr<FileNode> node, os::Dword access, os::Dword share);
    OpenDiskFile(const OpenDiskFile&) = delete;
    OpenDiskFile& operator=(const OpenDiskFile&) = delete;
    // Under the world's lock, as the handle table drops it.
    ~OpenDiskFile();
};

// Whether an open asking access with share may be added to those already open on node
// (CreateFileW's sharing rules: each side's read, write and delete access against the
// other's share mode). access: generic rights mapped.
bool SharingAllows(const FileNode& node, os::Dword access, os::Dword share);

// The handle-table entry for an open of node; the caller has checked access and sharing.
os::Handle AddOpenFile(std::vector<os::String> parts, std::shared_ptr<FileNode> node, os::Dword access,
                       os::Dword share, bool deleteOnClose = false);

// Whether a test holds the file in use without sharing (FileSystem::LockFile).
bool Locked(const FileNode& node);

// Records a call that returns a Bool, ending with `error` (0 when it succeeded),
// and reports that error as the platform does.
os::Bool Finished(FileSystem& files, FileCall& call, os::Dword error);

}  // namespace sim
