// The simulated file system: drives, folders and files with the platform's
// enumeration order and copy errors. Test-only, no Windows counterpart: a file in
// use until a chosen time, searches refused or broken off, and folders whose
// writes are refused.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/clock.h"

namespace sim {

// NTFS orders a folder's entries by their upper-cased names.
struct UpperLess {
    bool operator()(const os::String& a, const os::String& b) const;
};

inline constexpr os::Dword kFileAttributeArchive = os::kFileAttributeArchive;

// Without the long-path opt-in in the program's manifest, a full path must leave
// room for its NUL in MAX_PATH: longer ones fail with ERROR_PATH_NOT_FOUND. A new folder
// must also leave room for an 8.3 name below it, else CreateDirectoryW fails with
// ERROR_FILENAME_EXCED_RANGE. Set-up and inspection know no such limit, as an installer
// using "\\?\" paths would not.
inline constexpr std::size_t kLongestPath = os::kMaxPath - 1;            // 259
inline constexpr std::size_t kLongestNewFolder = os::kMaxPath - 12 - 1;  // 247

struct FileNode : std::enable_shared_from_this<FileNode> {
    os::String name;  // as created: the case is kept, lookups ignore it
    bool directory = false;
    os::Dword attributes = kFileAttributeArchive;
    std::string content;
    Millis lockedUntil = 0;  // open by someone without sharing until then; kNever: for good
    os::Dword searchError = 0;  // folder: a search inside it fails at its start with this error
    // Folder: a search inside it hands out this many entries ("." and ".." included),
    // then FindNextFileW fails with searchBreakError, as a listing broken off does.
    std::size_t searchBreaksAfter = 0;
    os::Dword searchBreakError = 0;
    bool denyWrite = false;      // folder: nothing can be created inside it (5)
    bool denyChanges = false;  // nothing in it or below it can be created or changed (5)
    // Its security descriptor (owner and DACL) as SDDL text (file_security.h): what it was
    // made with, or what it inherited from its folder, or was given since. Empty for an
    // entry of the set-up whose descriptor is not modelled: it grants everyone everything
    // and passes nothing on to what is made in it.
    os::String securityDescriptor;
    // The names it has (hard links): each is an entry of some folder.
    os::Dword links = 1;
    // The handles open on it, each with the access it holds and the sharing it allows
    // (CreateFileW's share modes), for the sharing checks of later opens.
    struct Opened {
        os::Dword access;
        os::Dword share;
    };
    std::list<Opened> opened;
    // A mount point (junction): a folder entry that names another folder, which every
    // path through it reaches. Its own attributes say FILE_ATTRIBUTE_REPARSE_POINT.
    os::String junctionTarget;
    // File: its named data streams ("name:stream"), by name, with their bytes.
    std::map<os::String, std::string, UpperLess> streams;
    std::map<os::String, std::shared_ptr<FileNode>, UpperLess> children;
};

// What each file-system call was given and how it ended, in order.
struct FileCall {
    enum class Op {
        FindFirst,
        FindNext,
        CreateDirectory,
        CopyFile,
        GetAttributes,
        SetAttributes,
        CreateFile,
        DeleteFile,
        NtCreateFile,       // relative to a folder's handle: path is that folder's and the name
        SetSecurity,        // SetKernelObjectSecurity through a handle: path is its entry's
        DeleteByHandle,     // SetFileInformationByHandle(FileDispositionInfo)
    };
    Op op;
    os::String path;     // as passed (pattern, directory, source, file)
    os::String newPath;  // CopyFile destination
    os::Bool failIfExists = 0;
    os::Dword attributes = 0;   // SetAttributes: as passed; CreateFile: flags and attributes
    os::Dword disposition = 0;  // CreateFile, NtCreateFile
    bool succeeded = false;
    os::Dword error = 0;
    Millis at = 0;
};

// Test-only, no Windows counterpart: the simulated program's process is ended from
// outside at its copyNumber-th CopyFileW (1 for the first): before the call touches
// anything, half-way through the data (the destination then holds the first half of
// the source's bytes), or once the copy is complete.
struct ProcessEndAtCopy {
    enum class When { Before, Midway, After };
    std::uint64_t copyNumber;
    When when;
};

class FileSystem {
public:
    std::optional<ProcessEndAtCopy> endProcessAtCopy;  // test-only, see above
    // Test-only, no Windows counterpart: the simulated time a CopyFileW that copies takes
    // (the data is in place at its start; the call returns this much later).
    Millis copyTime = 0;

    FileSystem();

    // Set-up. Paths are absolute ("C:\\Apps\\Cam\\app.exe"); missing parents are created.
    void AddFolder(const os::String& path);
    void AddFile(const os::String& path, std::string content, os::Dword attributes = kFileAttributeArchive);
    void LockFile(const os::String& path, Millis until = kNever);
    void SetAttributes(const os::String& path, os::Dword attributes);
    void DenySearch(const os::String& folder, os::Dword error = os::kErrorAccessDenied);
    void BreakSearch(const os::String& folder, std::size_t afterEntries, os::Dword error);
    void DenyWrite(const os::String& folder);
    // What a standard user meets in Program Files: the file, or the folder and everything
    // below it, can be read, but nothing can be created, overwritten or changed there (5).
    void DenyChanges(const os::String& path);
    // A named data stream on a file, as a browser or an archive tool leaves
    // "Zone.Identifier" on what it downloads or unpacks.
    void AddStream(const os::String& file, const os::String& stream, std::string content);

    // Test-only set-up: a junction at path (made, with its missing parents) to the
    // folder target, as "mklink /J" makes one; target need not exist yet.
    void AddJunction(const os::String& path, const os::String& target);
    // Test-only set-up: the entry's security descriptor, as SDDL text (owner and DACL),
    // as its owner or an administrator would set it.
    void SetSecurity(const os::String& path, const os::String& sddl);
    // Test-only set-up: a second name for the file at existing (a hard link, as
    // "mklink /H" makes one): one file, two entries.
    void AddHardLink(const os::String& path, const os::String& existing);
    // Test-only, as a user who may do it would, at any moment: the folder at path
    // renamed away (to path + ".old"), which opens it for DELETE, and a junction to target
    // made in its place. ERROR_SHARING_VIOLATION, and nothing changed, while a handle is
    // open on it that does not share delete (CreateFileW: "If this flag is not specified,
    // but the file or device has been opened for delete access, the function fails").
    os::Dword SwapForJunction(const os::String& path, const os::String& target);
    // Test-only, no Windows counterpart: run after every recorded file-system call, under
    // the world's lock, so a test can play another party between two calls.
    std::function<void(FileSystem&, const FileCall&)> afterCall;

    // Inspection.
    // The entry's security descriptor as SDDL text (SID strings, rights in hex), the
    // same for the same owner and DACL however it was written; empty where not
    // modelled or there is no such entry. The last part is not followed.
    os::String SecurityDescriptorOf(const os::String& path) const;
    bool Exists(const os::String& path) const;
    bool IsFolder(const os::String& path) const;
    std::optional<std::string> Content(const os::String& path) const;
    // The file's named streams, "name=content", in the order NTFS keeps them.
    std::vector<os::String> Streams(const os::String& file) const;
    // Every entry below folder, relative to it, folders with a trailing backslash, in
    // enumeration order; files as "name=content".
    std::vector<os::String> Tree(const os::String& folder) const;
    const std::vector<FileCall>& Calls() const { return calls_; }
    // The CopyFileW calls whose destination is newPath, in order.
    std::vector<FileCall> CopiesTo(const os::String& newPath) const;

    // Used by the os:: functions. Relative paths are taken from currentDirectory.
    // The full path's parts, as the platform resolves it (see full_path.h).
    std::optional<std::vector<os::String>> Resolve(const os::String& path) const;
    // The entry parts names, through every junction on the way; the last part's own
    // entry when a junction there is not to be followed (GetFileAttributesW and
    // DeleteFileW see the link itself). Null past 63 junctions, as the platform stops there.
    FileNode* Find(const std::vector<os::String>& parts, bool followLast = true) const;
    FileNode* FindAbsolute(const os::String& path) const;
    // True when an entry on the way to parts (parts itself included) denies every change.
    bool InChangeDeniedTree(const std::vector<os::String>& parts) const;
    void Remove(const std::vector<os::String>& parts);
    // The entry parts names, not followed, when it is that node; else nothing is removed.
    void RemoveIfStill(const std::vector<os::String>& parts, const FileNode* node);
    void Record(FileCall call);
    std::uint64_t CopyCount() const;  // CopyFileW calls so far
    void MarkLastCallUnfinished() { calls_.back().succeeded = false; }

private:
    FileNode* Make(const os::String& path, bool directory);
    FileNode* Walk(const std::vector<os::String>& parts, bool followLast, int& junctions) const;
    FileNode root_;  // its children are the drives ("C:")
    std::vector<FileCall> calls_;
};

// CreateFileW for every name outside the mailslot namespace. Creating needs a
// folder that lets one in (its access list too, where modelled); FILE_FLAG_DELETE_ON_CLOSE
// removes the file when its handle is closed; a folder opens only with
// FILE_FLAG_BACKUP_SEMANTICS, and FILE_FLAG_OPEN_REPARSE_POINT opens a link itself.
// CREATE_NEW and OPEN_EXISTING are modelled; other dispositions fail with
// ERROR_INVALID_PARAMETER, so a new use shows up here first. The simulation's own
// handles are checked against each other's share modes (open_files.h).
os::Handle CreateDiskFile(const os::String& name, os::Dword access, os::Dword shareMode, os::Dword creationDisposition,
                          os::Dword flagsAndAttributes);

// WriteFile on a handle of CreateDiskFile: at the handle's file pointer, which moves
// on; a handle opened without GENERIC_WRITE is refused (5).
os::Bool WriteDiskFile(os::Handle file, const void* data, os::Dword size, os::Dword* written);

}  // namespace sim
