// The file-system calls the programs make, as Windows answers them: the updater's
// copies over every kind of destination, its folders, its searches and their order,
// its attribute probes and clearing, the write probe's scratch file, full paths and
// the comparison of names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/unique_handle.h"
#include "tests/contract/files_arrange.h"
#include "tests/contract/row_check.h"

namespace contract {
namespace {

using Arrange = FilesArrange;

// A Bool or a handle's presence; the last error counts only when the call failed,
// since a success leaves it as it was.
Outcome Answer(bool ok) { return {ok ? 1 : 0, ok ? 0 : os::GetLastError(), !ok}; }
Outcome Fails(os::Dword error) { return {0, error, true}; }
constexpr Outcome kSucceeds{1, 0, false};
// GetFileAttributesW: the attributes, or INVALID_FILE_ATTRIBUTES and the error.
Outcome Attributes(os::Dword attributes) { return {attributes, 0, false}; }
Outcome AttributesOf(const os::String& path) {
    const os::Dword attributes = os::GetFileAttributesW(path.c_str());
    if (attributes != os::kInvalidFileAttributes) return Attributes(attributes);
    return {attributes, os::GetLastError(), true};
}
Outcome NoAttributes(os::Dword error) { return {os::kInvalidFileAttributes, error, true}; }

const os::Dword kReadOnly = os::kFileAttributeReadonly | os::kFileAttributeArchive;  // 0x21
const os::Dword kHidden = os::kFileAttributeHidden | os::kFileAttributeArchive;      // 0x22

std::string Narrow(const os::String& text) {
    std::string out;
    for (const os::Char c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}
std::string Hex(os::Dword value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// root + folder + as many 'n' as make a full path of `length` characters.
os::String OfLength(const os::String& root, const os::String& folder, std::size_t length) {
    const std::size_t used = root.size() + folder.size();
    return root + folder + os::String(length > used ? length - used : 1, u'n');
}

// "content (attributes)" of what is at path, or "missing".
std::string Seen(const Arrange& r, const os::String& path) {
    const auto content = r.Content(path);
    const auto attributes = r.Attributes(path);
    if (!attributes) return "missing";
    if (*attributes & os::kFileAttributeDirectory) return "folder (" + Hex(*attributes) + ")";
    return (content ? *content : std::string("?")) + " (" + Hex(*attributes) + ")";
}

// The updater's copy: fail-if-exists FALSE.
Outcome Copy(const os::String& from, const os::String& to) {
    return Answer(os::CopyFileW(from.c_str(), to.c_str(), os::kFalse) != 0);
}

// Every entry a search hands out, folders marked with a slash, then the error that
// ended it: "., .., a/, b; 18". Sorted by code unit when `sorted`.
Outcome List(const os::String& pattern, std::string& returned, bool sorted = false) {
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW(pattern.c_str(), &data));
    if (!find) return Answer(false);
    std::vector<std::string> names;
    do {
        names.push_back(Narrow(data.fileName) + ((data.fileAttributes & os::kFileAttributeDirectory) ? "/" : ""));
    } while (os::FindNextFileW(find.get(), &data));
    const os::Dword ended = os::GetLastError();
    if (sorted) std::sort(names.begin(), names.end());
    for (const auto& name : names) returned += (returned.empty() ? "" : ", ") + name;
    returned += "; " + std::to_string(ended);
    return kSucceeds;
}

// The updater's write probe, kept open while `whileOpen` looks at what it made.
Outcome Probe(const os::String& path, std::string& returned) {
    os::UniqueFile probe(os::CreateFileW(path.c_str(), os::kGenericWrite | os::kDelete, 0, os::kCreateNew,
                                         os::kFileAttributeTemporary | os::kFileFlagDeleteOnClose));
    const Outcome outcome = Answer(static_cast<bool>(probe));
    if (probe) {
        const os::Dword attributes = os::GetFileAttributesW(path.c_str());
        returned = attributes == os::kInvalidFileAttributes ? "not there while open" : "there while open";
    }
    return outcome;
}

// Package, installation and a file held open, as most copy rows start.
void Scene(Arrange& r) {
    r.AddFile(u"Pkg\\a.txt", "a");
    r.AddFile(u"Pkg\\ro.dll", "ro source", kReadOnly);
    r.AddFolder(u"Pkg\\sub");
    r.AddFile(u"Dest\\old.dll", "old build");
    r.AddFile(u"Dest\\ro.txt", "ro", kReadOnly);
    r.AddFile(u"Dest\\hidden.txt", "hidden", kHidden);
    r.AddFile(u"Dest\\busy.txt", "busy");
    r.HoldOpen(u"Dest\\busy.txt");
    r.AddFolder(u"Dest\\folder");
}

struct Row {
    const char* name;
    void (*arrange)(Arrange&) = Scene;
    Outcome (*call)(const os::String& root, std::string& returned);
    Outcome windows;
    const char* returned = "";  // what the call handed back besides its result
    std::string (*effect)(const Arrange&) = nullptr;  // read back by the world's own means
    const char* effectOnWindows = "";
    WineDiffers wine{};
    const char* returnedUnderWine = nullptr;  // null: as on Windows
    const char* effectUnderWine = nullptr;
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

constexpr const char* kCopyRefused =
    "CopyFileW: \"If the destination file already exists and has the FILE_ATTRIBUTE_HIDDEN or "
    "FILE_ATTRIBUTE_READONLY attribute set, this function fails with ERROR_ACCESS_DENIED.\"";
constexpr const char* kPathLimit =
    "Maximum Path Length Limitation: \"the maximum length for a path is MAX_PATH, which is defined as 260 "
    "characters\", the NUL included, unless the program opts in to long paths (the error, 3, is not named there)";
constexpr const char* kFolderLimit =
    "CreateDirectoryW: \"there is a default string size limit for paths of 248 characters (MAX_PATH - enough "
    "room for a 8.3 filename)\"; the error, 206, is not named there";
constexpr const char* kAclRefuses =
    "Access Control Lists: a denying entry for the caller refuses the access (5, ERROR_ACCESS_DENIED); Wine "
    "stores the list but checks no access";

std::string NewTxt(const Arrange& r) { return Seen(r, u"Dest\\new.txt"); }

// Named streams, as a download leaves its mark ("Zone.Identifier") on a file.
constexpr const char* kStreams =
    "NTFS Streams ([MS-FSCC] 5.1, linked from File Streams): \"The full name of a stream is of the form below. "
    "<filename>:<stream name>:<stream type>\"; a named stream belongs to its file: it is no entry of the folder "
    "and goes with the file. Wine keeps no streams and takes \"name:stream\" for a file name of its own";
constexpr const char* kCopyTakesStreams =
    "CopyFile2: COPY_FILE_SKIP_ALTERNATE_STREAMS leaves out the alternate data streams that a copy otherwise "
    "takes with it (CopyFileW has no such flag)";
const os::String kMark = u"Zone.Identifier";

Outcome Delete(const os::String& path) { return Answer(os::DeleteFileW(path.c_str()) != 0); }

// A file carrying the download mark and one other stream.
void MarkedScene(Arrange& r) {
    Scene(r);
    r.AddStream(u"Dest\\old.dll", kMark, "[ZoneTransfer]");
    r.AddStream(u"Dest\\old.dll", u"Summary", "kept");
}

// "content (attributes); Zone.Identifier: ..., Summary: ..." of the file at path.
std::string WithStreams(const Arrange& r, const os::String& path) {
    auto stream = [&](const os::String& name) {
        const auto content = r.StreamContent(path, name);
        return content ? *content : std::string("missing");
    };
    return Seen(r, path) + "; Zone.Identifier: " + stream(kMark) + ", Summary: " + stream(u"Summary");
}

constexpr const char* kSddlAccount =
    "ConvertStringSecurityDescriptorToSecurityDescriptorW: ERROR_NONE_MAPPED when \"a security identifier (SID) in "
    "the input security descriptor string could not be found in an account lookup operation\"; Wine gives 1336";
constexpr const char* kJunctions =
    "GetFileAttributesW: \"If the path points to a symbolic link, the function returns attributes for the symbolic "
    "link\"; a mount point shows FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY (Reparse Points). Wine 8 "
    "refuses FSCTL_SET_REPARSE_POINT with 50, so its rows see the plain folder the junction was to be";

// The log folder's access list, and a folder made with the descriptor built from SDDL
// text; an empty path makes only the descriptor. The descriptor is freed either way.
constexpr const os::Char* kGuarded = u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
Outcome CreateGuarded(const os::String& path, const os::Char* sddl) {
    os::UniqueLocalMemory descriptor;
    if (!os::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, os::kSddlRevision1, descriptor.put(), nullptr))
        return Answer(false);
    if (path.empty()) return kSucceeds;
    const os::SecurityAttributes attributes{sizeof(os::SecurityAttributes), descriptor.get(), os::kFalse};
    return Answer(os::CreateDirectoryW(path.c_str(), &attributes) != 0);
}

// The update log's folder held open: a folder opened by handle (backup semantics, as a
// folder's handle needs), and what is opened or made relative to it with NtCreateFile.
os::UniqueFile HoldFolder(const os::String& path, os::Dword share = os::kFileShareRead | os::kFileShareWrite) {
    return os::UniqueFile(os::CreateFileW(path.c_str(), os::kFileListDirectory | os::kFileTraverse | os::kSynchronize,
                                          share, os::kOpenExisting, os::kFileFlagBackupSemantics));
}
os::NtStatus OpenIn(os::Handle folder, const os::String& name, os::Dword access, os::Dword disposition,
                    os::Dword options, os::UniqueFile& opened, std::string* what = nullptr) {
    const os::UnicodeString text{static_cast<os::Word>(name.size() * 2), static_cast<os::Word>(name.size() * 2),
                                 name.c_str()};
    os::ObjectAttributes attributes{sizeof attributes, folder, &text, os::kObjCaseInsensitive, nullptr, nullptr};
    os::IoStatusBlock io{};
    os::Handle handle = os::InvalidHandle();
    const os::NtStatus status =
        os::NtCreateFile(&handle, access | os::kSynchronize, &attributes, &io, nullptr, os::kFileAttributeNormal,
                         os::kFileShareRead | os::kFileShareWrite, disposition, options | os::kFileSynchronousIoNonalert,
                         nullptr, 0);
    if (os::NtSuccess(status)) opened.reset(handle);
    if (what) *what = !os::NtSuccess(status) ? "" : io.information == os::kFileCreated ? "created" : "opened";
    return status;
}
Outcome Status(os::NtStatus status) { return {status, 0, false}; }
// Dest, held, and name opened in it: the status, and the opened file's attributes and links.
Outcome InDest(const os::String& root, const os::String& name, os::Dword access, os::Dword disposition,
               os::Dword options, std::string& returned) {
    const os::UniqueFile dest = HoldFolder(root + u"Dest");
    if (!dest) return Answer(false);
    os::UniqueFile opened;
    const os::NtStatus status = OpenIn(dest.get(), name, access, disposition, options, opened, &returned);
    os::ByHandleFileInformation info{};
    if (opened && os::GetFileInformationByHandle(opened.get(), &info))
        returned += ", " + Hex(info.fileAttributes) + ", links " + std::to_string(info.numberOfLinks);
    return Status(status);
}
constexpr os::Dword kFolder = os::kFileDirectoryFile | os::kFileOpenReparsePoint;
constexpr os::Dword kFile = os::kFileNonDirectoryFile | os::kFileOpenReparsePoint;
constexpr const char* kSharing =
    "CreateFileW, FILE_SHARE_DELETE: \"If this flag is not specified, but the file or device has been opened for "
    "delete access, the function fails\"; the other way round the same (Creating and Opening Files)";
constexpr const char* kOwnerSet =
    "SetKernelObjectSecurity with OWNER_SECURITY_INFORMATION sets the owner; SetSecurityInfo: the owner SID \"must be "
    "one that can be assigned as the owner\", as the Administrators group of an elevated administrator is (Owner of "
    "a New Object). Wine takes the call but keeps its own user (S-1-5-21-0-0-0-1000) as every file's owner";
const os::Char* const kLogFolderSddl = u"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// A SID in memory as its string form: revision, the authority (six bytes, big-endian),
// then each sub-authority (four bytes, little-endian).
std::string SidText(const void* sid) {
    const auto* b = static_cast<const os::Byte*>(sid);
    unsigned long long authority = 0;
    for (int i = 2; i < 8; ++i) authority = authority << 8 | b[i];
    std::string out = "S-" + std::to_string(b[0]) + "-" + std::to_string(authority);
    for (int i = 0; i < b[1]; ++i) {
        const os::Byte* part = b + 8 + 4 * i;
        out += "-" + std::to_string(part[0] | part[1] << 8 | part[2] << 16 | static_cast<unsigned long>(part[3]) << 24);
    }
    return out;
}

const Row kRows[] = {
    // The update log's folder held open: NtCreateFile relative to a held folder's handle.
    {.name = "make_a_folder_relative_to_a_held_folder",
     .call = [](const os::String& root, std::string& returned) {
         return InDest(root, u"made", os::kFileListDirectory, os::kFileOpenIf, kFolder, returned);
     },
     .windows = Status(os::kStatusSuccess), .returned = "created, 0x10, links 1",
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\made"); }, .effectOnWindows = "folder (0x10)"},
    {.name = "open_a_folder_relative_to_a_held_folder",
     .call = [](const os::String& root, std::string& returned) {
         return InDest(root, u"FOLDER", os::kFileListDirectory, os::kFileOpenIf, kFolder, returned);
     },
     .windows = Status(os::kStatusSuccess), .returned = "opened, 0x10, links 1"},
    {.name = "make_a_file_whose_name_is_taken_relative_to_a_held_folder",
     .call = [](const os::String& root, std::string& returned) {
         return InDest(root, u"old.dll", os::kGenericWrite, os::kFileCreate, os::kFileNonDirectoryFile, returned);
     },
     .windows = Status(os::kStatusObjectNameCollision),
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\old.dll"); }, .effectOnWindows = "old build (0x20)"},
    {.name = "open_a_file_as_a_folder_relative_to_a_held_folder",
     .call = [](const os::String& root, std::string& returned) {
         return InDest(root, u"old.dll", os::kFileListDirectory, os::kFileOpenIf, kFolder, returned);
     },
     .windows = Status(os::kStatusNotADirectory)},
    {.name = "open_a_junction_itself_relative_to_a_held_folder",
     .arrange = [](Arrange& r) {
         Scene(r);
         r.AddJunction(u"Dest\\link", u"Pkg\\sub");
     },
     .call = [](const os::String& root, std::string& returned) {
         return InDest(root, u"link", os::kFileReadAttributes, os::kFileOpen, kFolder, returned);
     },
     .windows = Status(os::kStatusSuccess), .returned = "opened, 0x410, links 1",
     .wine = {.differs = true, .underWine = Status(os::kStatusSuccess), .windowsReference = kJunctions},
     .returnedUnderWine = "opened, 0x10, links 1"},
    {.name = "a_file_opened_relative_to_a_held_folder_has_one_link",
     .call = [](const os::String& root, std::string& returned) {
         return InDest(root, u"old.dll", os::kFileReadAttributes, os::kFileOpen, kFile, returned);
     },
     .windows = Status(os::kStatusSuccess), .returned = "opened, 0x20, links 1"},
    {.name = "delete_a_file_through_its_handle",
     .call = [](const os::String& root, std::string&) {
         const os::UniqueFile dest = HoldFolder(root + u"Dest");
         os::UniqueFile file;
         if (!os::NtSuccess(OpenIn(dest.get(), u"old.dll", os::kDelete, os::kFileOpen, kFile, file)))
             return Answer(false);
         os::FileDispositionInfo remove{1};
         return Answer(os::SetFileInformationByHandle(file.get(), os::kFileDispositionInfo, &remove, sizeof remove) != 0);
     },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\old.dll"); }, .effectOnWindows = "missing"},
    // A folder held without FILE_SHARE_DELETE cannot be opened for delete, which renaming
    // or deleting it needs.
    {.name = "open_for_delete_a_folder_held_without_sharing_delete",
     .call = [](const os::String& root, std::string&) {
         const os::UniqueFile held = HoldFolder(root + u"Dest\\folder");
         if (!held) return Answer(false);
         os::UniqueFile again(os::CreateFileW((root + u"Dest\\folder").c_str(), os::kDelete,
                                              os::kFileShareRead | os::kFileShareWrite | os::kFileShareDelete,
                                              os::kOpenExisting, os::kFileFlagBackupSemantics));
         return Answer(static_cast<bool>(again));
     },
     .windows = Fails(os::kErrorSharingViolation),
     .wine = {.differs = false, .windowsReference = kSharing}},
    // The owner and access list set through a folder's handle, and its owner read back.
    {.name = "set_a_folders_owner_and_list_through_its_handle",
     .call = [](const os::String& root, std::string& returned) {
         const os::UniqueFile dest = HoldFolder(root + u"Dest");
         os::UniqueFile folder;
         if (!os::NtSuccess(OpenIn(dest.get(), u"folder", os::kReadControl | os::kWriteDac | os::kWriteOwner,
                                   os::kFileOpen, kFolder, folder)))
             return Answer(false);
         os::UniqueLocalMemory wanted;
         if (!os::ConvertStringSecurityDescriptorToSecurityDescriptorW(kLogFolderSddl, os::kSddlRevision1, wanted.put(),
                                                                       nullptr))
             return Answer(false);
         if (!os::SetKernelObjectSecurity(folder.get(),
                                          os::kOwnerSecurityInformation | os::kDaclSecurityInformation |
                                              os::kProtectedDaclSecurityInformation,
                                          wanted.get()))
             return Answer(false);
         void* owner = nullptr;
         os::UniqueLocalMemory read;
         const os::Dword error = os::GetSecurityInfo(folder.get(), os::kSeFileObject, os::kOwnerSecurityInformation,
                                                     &owner, nullptr, nullptr, nullptr, read.put());
         returned = error ? "GetSecurityInfo " + std::to_string(error) : owner ? "owner " + SidText(owner) : "no owner";
         return kSucceeds;
     },
     .windows = kSucceeds, .returned = "owner S-1-5-32-544",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kOwnerSet},
     .returnedUnderWine = "owner S-1-5-21-0-0-0-1000"},
    // CopyFileW, as the mirror copies a package file over the installation.
    {.name = "copy_to_a_new_file",
     .call = [](const os::String& root, std::string&) { return Copy(root + u"Pkg\\a.txt", root + u"Dest\\new.txt"); },
     .windows = kSucceeds, .effect = NewTxt, .effectOnWindows = "a (0x20)"},
    {.name = "copy_from_a_relative_path",
     .call = [](const os::String& root, std::string&) { return Copy(u"Pkg\\a.txt", root + u"Dest\\new.txt"); },
     .windows = kSucceeds, .effect = NewTxt, .effectOnWindows = "a (0x20)"},
    {.name = "copy_names_ignore_case",
     .call = [](const os::String&, std::string&) { return Copy(u"PKG\\A.TXT", u"DEST\\FOLDER\\x"); },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\folder\\x"); }, .effectOnWindows = "a (0x20)"},
    {.name = "copy_over_a_file",
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\a.txt", u"Dest\\old.dll"); },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\old.dll"); }, .effectOnWindows = "a (0x20)"},
    {.name = "copy_takes_the_sources_attributes",
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\ro.dll", u"Dest\\new.txt"); },
     .windows = kSucceeds, .effect = NewTxt, .effectOnWindows = "ro source (0x21)"},
    {.name = "copy_from_a_missing_file",
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\b.txt", u"Dest\\new.txt"); },
     .windows = Fails(os::kErrorFileNotFound), .effect = NewTxt, .effectOnWindows = "missing"},
    {.name = "copy_from_a_missing_folder",
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\nope\\a.txt", u"Dest\\new.txt"); },
     .windows = Fails(os::kErrorPathNotFound)},
    {.name = "copy_into_a_missing_folder",
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\a.txt", u"Dest\\nope\\new.txt"); },
     .windows = Fails(os::kErrorPathNotFound)},
    {.name = "copy_over_a_read_only_file",
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\a.txt", u"Dest\\ro.txt"); },
     .windows = Fails(os::kErrorAccessDenied),
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\ro.txt"); }, .effectOnWindows = "ro (0x21)",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kCopyRefused},
     .effectUnderWine = "a (0x21)"},
    {.name = "copy_over_a_hidden_file",
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\a.txt", u"Dest\\hidden.txt"); },
     .windows = Fails(os::kErrorAccessDenied),
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\hidden.txt"); }, .effectOnWindows = "hidden (0x22)",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kCopyRefused},
     .effectUnderWine = "a (0x22)"},
    {.name = "copy_over_a_file_held_open",
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\a.txt", u"Dest\\busy.txt"); },
     .windows = Fails(os::kErrorSharingViolation),
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\busy.txt"); }, .effectOnWindows = "busy (0x20)"},
    {.name = "copy_from_a_file_held_open",
     .call = [](const os::String&, std::string&) { return Copy(u"Dest\\busy.txt", u"Dest\\new.txt"); },
     .windows = Fails(os::kErrorSharingViolation), .effect = NewTxt, .effectOnWindows = "missing"},
    {.name = "copy_over_a_running_programs_image",
     .arrange = [](Arrange& r) {
         Scene(r);
         r.RunProgram(u"Dest\\run\\");
     },
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\a.txt", u"Dest\\run\\TarnVosk.exe"); },
     .windows = Fails(os::kErrorSharingViolation)},
    {.name = "copy_onto_a_folder",
     .call = [](const os::String&, std::string&) { return Copy(u"Pkg\\a.txt", u"Dest\\folder"); },
     .windows = Fails(os::kErrorAccessDenied)},
    {.name = "copy_to_a_full_path_of_259_characters",
     .call = [](const os::String& root, std::string&) { return Copy(u"Pkg\\a.txt", OfLength(root, u"Dest\\", 259)); },
     .windows = kSucceeds},
    {.name = "copy_to_a_full_path_of_260_characters",
     .call = [](const os::String& root, std::string&) { return Copy(u"Pkg\\a.txt", OfLength(root, u"Dest\\", 260)); },
     .windows = Fails(os::kErrorPathNotFound),
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kPathLimit}},
    {.name = "copy_from_a_full_path_of_260_characters",
     .arrange = [](Arrange& r) {
         Scene(r);
         r.AddFile(OfLength(r.Root(), u"Pkg\\", 260).substr(r.Root().size()), "long");
     },
     .call = [](const os::String& root, std::string&) { return Copy(OfLength(root, u"Pkg\\", 260), u"Dest\\new.txt"); },
     .windows = Fails(os::kErrorPathNotFound), .effect = NewTxt, .effectOnWindows = "missing",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kPathLimit},
     .effectUnderWine = "long (0x20)"},

    // DeleteFileW, as the mirror removes the download mark from the copy it made.
    {.name = "delete_a_file",
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\old.dll"); },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\old.dll"); }, .effectOnWindows = "missing"},
    {.name = "delete_a_missing_file",
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\none.txt"); },
     .windows = Fails(os::kErrorFileNotFound)},
    {.name = "delete_in_a_missing_folder",
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\nope\\none.txt"); },
     .windows = Fails(os::kErrorPathNotFound)},
    {.name = "delete_a_read_only_file",
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\ro.txt"); },
     .windows = Fails(os::kErrorAccessDenied),
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\ro.txt"); }, .effectOnWindows = "ro (0x21)"},
    {.name = "delete_a_file_held_open",
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\busy.txt"); },
     .windows = Fails(os::kErrorSharingViolation)},
    {.name = "delete_a_folder",
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\folder"); },
     .windows = Fails(os::kErrorAccessDenied),
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\folder"); }, .effectOnWindows = "folder (0x10)"},
    {.name = "delete_a_stream_of_a_file_without_streams",
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\old.dll:Zone.Identifier"); },
     .windows = Fails(os::kErrorFileNotFound),
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\old.dll"); }, .effectOnWindows = "old build (0x20)"},
    {.name = "delete_a_stream_of_a_missing_file",
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\none.txt:Zone.Identifier"); },
     .windows = Fails(os::kErrorFileNotFound)},
    {.name = "delete_a_present_stream_keeps_the_file_and_its_other_streams",
     .arrange = MarkedScene,
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\old.dll:Zone.Identifier"); },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return WithStreams(r, u"Dest\\old.dll"); },
     .effectOnWindows = "old build (0x20); Zone.Identifier: missing, Summary: kept"},
    {.name = "delete_a_file_takes_its_streams_with_it",
     .arrange = MarkedScene,
     .call = [](const os::String&, std::string&) { return Delete(u"Dest\\old.dll"); },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return WithStreams(r, u"Dest\\old.dll"); },
     .effectOnWindows = "missing; Zone.Identifier: missing, Summary: missing",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kStreams},
     .effectUnderWine = "missing; Zone.Identifier: [ZoneTransfer], Summary: kept"},
    {.name = "a_stream_is_no_entry_of_its_folder",
     .arrange = MarkedScene,
     .call = [](const os::String&, std::string& returned) { return List(u"Dest\\*.*", returned, true); },
     .windows = kSucceeds, .returned = "../, ./, busy.txt, folder/, hidden.txt, old.dll, ro.txt; 18",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kStreams},
     .returnedUnderWine =
         "../, ./, busy.txt, folder/, hidden.txt, old.dll, old.dll:Summary, old.dll:Zone.Identifier, ro.txt; 18"},
    {.name = "copy_takes_the_named_streams",
     .arrange = MarkedScene,
     .call = [](const os::String&, std::string&) { return Copy(u"Dest\\old.dll", u"Dest\\new.txt"); },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return WithStreams(r, u"Dest\\new.txt"); },
     .effectOnWindows = "old build (0x20); Zone.Identifier: [ZoneTransfer], Summary: kept",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kCopyTakesStreams},
     .effectUnderWine = "old build (0x20); Zone.Identifier: missing, Summary: missing"},
    // GetFileAttributesW on a stream's name, as the mirror asks whether a package carries the mark.
    // Wine finds the file of that name that it made for the stream, with the same attributes.
    {.name = "attributes_of_a_present_stream_are_its_files",
     .arrange = MarkedScene,
     .call = [](const os::String&, std::string&) { return AttributesOf(u"Dest\\old.dll:Zone.Identifier"); },
     .windows = Attributes(0x20)},
    {.name = "attributes_of_a_stream_that_is_not_there",
     .call = [](const os::String&, std::string&) { return AttributesOf(u"Dest\\old.dll:Zone.Identifier"); },
     .windows = NoAttributes(os::kErrorFileNotFound)},

    // SetFileAttributesW, as the mirror clears read-only and hidden after a refused copy.
    {.name = "set_attributes_clears_read_only_and_hidden_and_the_copy_gets_through",
     .arrange = [](Arrange& r) {
         Scene(r);
         r.AddFile(u"Dest\\desktop.ini", "old", os::kFileAttributeReadonly | kHidden);
     },
     .call = [](const os::String&, std::string&) {
         return Answer(os::SetFileAttributesW(u"Dest\\desktop.ini", os::kFileAttributeArchive) != 0);
     },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) {
         const std::string cleared = Seen(r, u"Dest\\desktop.ini");
         const bool copied = os::CopyFileW(u"Pkg\\a.txt", u"Dest\\desktop.ini", os::kFalse) != 0;
         return cleared + (copied ? ", then copied: " + Seen(r, u"Dest\\desktop.ini") : ", then refused");
     },
     .effectOnWindows = "old (0x20), then copied: a (0x20)"},
    {.name = "set_attributes_to_normal_leaves_none",
     .call = [](const os::String&, std::string&) {
         return Answer(os::SetFileAttributesW(u"Dest\\ro.txt", os::kFileAttributeNormal) != 0);
     },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\ro.txt"); }, .effectOnWindows = "ro (0x80)",
     .wine = {.differs = true, .underWine = kSucceeds,
              .windowsReference = "SetFileAttributesW: FILE_ATTRIBUTE_NORMAL is \"A file that does not have other "
                                  "attributes set. This attribute is valid only when used alone.\"; Wine reports "
                                  "every file with FILE_ATTRIBUTE_ARCHIVE"},
     .effectUnderWine = "ro (0x20)"},
    {.name = "set_attributes_of_a_folder_keeps_it_a_folder",
     .call = [](const os::String&, std::string&) {
         return Answer(os::SetFileAttributesW(u"Pkg\\sub", os::kFileAttributeHidden) != 0);
     },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Pkg\\sub"); }, .effectOnWindows = "folder (0x12)"},
    {.name = "set_attributes_of_a_file_held_open",
     .call = [](const os::String&, std::string&) { return Answer(os::SetFileAttributesW(u"Dest\\busy.txt", kReadOnly) != 0); },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\busy.txt"); }, .effectOnWindows = "busy (0x21)"},
    {.name = "set_attributes_of_a_missing_file",
     .call = [](const os::String&, std::string&) { return Answer(os::SetFileAttributesW(u"Dest\\none.txt", 0x20) != 0); },
     .windows = Fails(os::kErrorFileNotFound)},

    // GetFileAttributesW, as the updater probes the package, the installation and a refused copy.
    {.name = "attributes_of_a_file",
     .call = [](const os::String&, std::string&) { return AttributesOf(u"Pkg\\a.txt"); },
     .windows = Attributes(0x20)},
    {.name = "attributes_of_a_read_only_file",
     .call = [](const os::String&, std::string&) { return AttributesOf(u"Dest\\ro.txt"); },
     .windows = Attributes(kReadOnly)},
    {.name = "attributes_of_a_folder_with_a_trailing_backslash",
     .call = [](const os::String& root, std::string&) { return AttributesOf(root + u"Pkg\\sub\\"); },
     .windows = Attributes(os::kFileAttributeDirectory)},
    {.name = "attributes_of_a_missing_file",
     .call = [](const os::String&, std::string&) { return AttributesOf(u"Pkg\\none.txt"); },
     .windows = NoAttributes(os::kErrorFileNotFound)},
    {.name = "attributes_in_a_missing_folder",
     .call = [](const os::String&, std::string&) { return AttributesOf(u"none\\x.txt"); },
     .windows = NoAttributes(os::kErrorPathNotFound)},
    {.name = "attributes_through_forward_slashes_and_a_trailing_dot",
     .call = [](const os::String& root, std::string&) {
         os::String path = root + u"Pkg/a.txt.";
         std::replace(path.begin(), path.end(), u'\\', u'/');
         return AttributesOf(path);
     },
     .windows = Attributes(0x20)},
    {.name = "attributes_through_a_path_rooted_on_the_current_drive",
     .call = [](const os::String& root, std::string&) { return AttributesOf(root.substr(2) + u"Pkg\\a.txt"); },
     .windows = Attributes(0x20)},
    {.name = "attributes_through_a_drive_relative_path",
     .call = [](const os::String&, std::string&) { return AttributesOf(u"C:Pkg\\a.txt"); },
     .windows = Attributes(0x20)},
    {.name = "attributes_of_a_full_path_of_259_characters_not_there",
     .call = [](const os::String& root, std::string&) { return AttributesOf(OfLength(root, u"Dest\\", 259)); },
     .windows = NoAttributes(os::kErrorFileNotFound)},
    {.name = "attributes_of_a_file_past_the_path_limit",
     .arrange = [](Arrange& r) {
         Scene(r);
         r.AddFile(OfLength(r.Root(), u"Dest\\", 260).substr(r.Root().size()), "long");
     },
     .call = [](const os::String& root, std::string&) { return AttributesOf(OfLength(root, u"Dest\\", 260)); },
     .windows = NoAttributes(os::kErrorPathNotFound),
     .wine = {.differs = true, .underWine = Attributes(0x20), .windowsReference = kPathLimit}},

    // CreateDirectoryW, as the mirror makes the installation's folders.
    {.name = "create_a_folder",
     .call = [](const os::String&, std::string&) { return Answer(os::CreateDirectoryW(u"Dest\\made") != 0); },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\made"); }, .effectOnWindows = "folder (0x10)"},
    {.name = "create_an_existing_folder",
     .call = [](const os::String&, std::string&) { return Answer(os::CreateDirectoryW(u"Dest\\folder") != 0); },
     .windows = Fails(os::kErrorAlreadyExists)},
    {.name = "create_a_folder_over_a_file",
     .call = [](const os::String&, std::string&) { return Answer(os::CreateDirectoryW(u"Dest\\ro.txt") != 0); },
     .windows = Fails(os::kErrorAlreadyExists)},
    {.name = "create_a_folder_in_a_missing_folder",
     .call = [](const os::String&, std::string&) { return Answer(os::CreateDirectoryW(u"None\\made") != 0); },
     .windows = Fails(os::kErrorPathNotFound)},
    {.name = "create_a_folder_where_nothing_may_be_created",
     .arrange = [](Arrange& r) { r.DenyCreate(u"Locked"); },
     .call = [](const os::String&, std::string&) { return Answer(os::CreateDirectoryW(u"Locked\\made") != 0); },
     .windows = Fails(os::kErrorAccessDenied),
     .effect = [](const Arrange& r) { return Seen(r, u"Locked\\made"); }, .effectOnWindows = "missing",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kAclRefuses},
     .effectUnderWine = "folder (0x10)"},
    // CreateDirectoryW with a security descriptor, as the update log makes its folders;
    // the descriptor made from SDDL text.
    {.name = "create_a_folder_with_a_protected_access_list",
     .call = [](const os::String&, std::string&) { return CreateGuarded(u"Dest\\guarded", kGuarded); },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\guarded"); }, .effectOnWindows = "folder (0x10)"},
    {.name = "create_an_existing_folder_with_an_access_list",
     .call = [](const os::String&, std::string&) { return CreateGuarded(u"Dest\\folder", kGuarded); },
     .windows = Fails(os::kErrorAlreadyExists)},
    // The documentation names no code for an ACE it cannot read: only the failure is
    // compared (the simulation gives ERROR_INVALID_ACL, Wine 1705).
    {.name = "make_a_descriptor_from_an_ace_of_no_known_type",
     .arrange = nullptr,
     .call = [](const os::String&, std::string&) { return CreateGuarded(u"", u"D:P(X;OICI;FA;;;SY)"); },
     .windows = {0, 0, false}},
    {.name = "make_a_descriptor_for_an_unknown_account",
     .arrange = nullptr,
     .call = [](const os::String&, std::string&) { return CreateGuarded(u"", u"D:(A;;FA;;;QQ)"); },
     .windows = Fails(os::kErrorNoneMapped),
     .wine = {.differs = true, .underWine = Fails(os::kErrorInvalidAcl), .windowsReference = kSddlAccount}},
    // GetFileAttributesW of a junction answers for the link: a folder and a reparse point.
    {.name = "attributes_of_a_junction",
     .arrange = [](Arrange& r) {
         Scene(r);
         r.AddJunction(u"Dest\\link", u"Pkg\\sub");
     },
     .call = [](const os::String&, std::string&) { return AttributesOf(u"Dest\\link"); },
     .windows = Attributes(os::kFileAttributeDirectory | os::kFileAttributeReparsePoint),
     .wine = {.differs = true, .underWine = Attributes(os::kFileAttributeDirectory), .windowsReference = kJunctions}},
    {.name = "a_junction_listed_in_its_folder",
     .arrange = [](Arrange& r) {
         Scene(r);
         r.AddJunction(u"Dest\\link", u"Pkg\\sub");
     },
     .call = [](const os::String&, std::string& returned) {
         os::FindData data{};
         os::UniqueFind find(os::FindFirstFileW(u"Dest\\link", &data));
         if (!find) return Answer(false);
         returned = Hex(data.fileAttributes);
         return kSucceeds;
     },
     .windows = kSucceeds, .returned = "0x410",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kJunctions}, .returnedUnderWine = "0x10"},
    {.name = "a_file_made_through_a_junction",
     .arrange = [](Arrange& r) {
         Scene(r);
         r.AddJunction(u"Dest\\link", u"Pkg\\sub");
     },
     .call = [](const os::String&, std::string&) {
         os::UniqueFile file(os::CreateFileW(u"Dest\\link\\x.log", os::kGenericWrite, os::kFileShareRead,
                                             os::kCreateNew, os::kFileAttributeNormal));
         return Answer(static_cast<bool>(file));
     },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Pkg\\sub\\x.log"); }, .effectOnWindows = " (0x20)",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kJunctions}, .effectUnderWine = "missing"},
    {.name = "create_a_folder_of_247_characters",
     .call = [](const os::String& root, std::string&) { return Answer(os::CreateDirectoryW(OfLength(root, u"Dest\\", 247).c_str()) != 0); },
     .windows = kSucceeds},
    {.name = "create_a_folder_of_248_characters",
     .call = [](const os::String& root, std::string&) { return Answer(os::CreateDirectoryW(OfLength(root, u"Dest\\", 248).c_str()) != 0); },
     .windows = Fails(os::kErrorFilenameExcedRange),
     .effect = [](const Arrange& r) { return Seen(r, OfLength(r.Root(), u"Dest\\", 248).substr(r.Root().size())); },
     .effectOnWindows = "missing",
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kFolderLimit},
     .effectUnderWine = "folder (0x10)"},

    // FindFirstFileW, FindNextFileW and FindClose, as the mirror walks the package.
    {.name = "search_lists_the_dots_first_then_names_in_upper_case_order",
     .arrange = [](Arrange& r) {
         for (const auto* name : {u"b", u"_x", u"A.dll", u"a_", u"Z", u".git"}) r.AddFile(u"Pkg\\sub\\" + os::String(name), "");
     },
     .call = [](const os::String&, std::string& returned) { return List(u"Pkg\\sub\\*.*", returned); },
     .windows = kSucceeds, .returned = "./, ../, .git, A.dll, a_, b, Z, _x; 18",
     .wine = {.differs = true, .underWine = kSucceeds,
              .windowsReference = "FindFirstFileW: \"The order in which the search returns the files, such as "
                                  "alphabetical order, is not guaranteed, and is dependent on the file system\"; NTFS "
                                  "lists a folder by its upper-cased names"},
     .returnedUnderWine = kNotShownUnderWine},
    {.name = "search_hands_out_every_entry_with_its_folder_bit",
     .arrange = [](Arrange& r) {
         r.AddFile(u"Pkg\\TarnVosk.exe", "x");
         r.AddFile(u"Pkg\\.hidden-name", "x");
         r.AddFolder(u"Pkg\\vcruntime140");
     },
     .call = [](const os::String& root, std::string& returned) { return List(root + u"Pkg\\*.*", returned, true); },
     .windows = kSucceeds, .returned = "../, ./, .hidden-name, TarnVosk.exe, vcruntime140/; 18"},
    {.name = "search_of_a_drive_root_has_no_dots",
     .arrange = nullptr,
     .call = [](const os::String&, std::string& returned) {
         std::string listing;
         const Outcome outcome = List(u"C:\\*.*", listing);
         returned = listing.rfind("./", 0) == 0 || listing.find(", ./") != std::string::npos ? "dots" : "no dots";
         return outcome;
     },
     .windows = kSucceeds, .returned = "no dots"},
    {.name = "search_of_a_missing_folder",
     .call = [](const os::String&, std::string& returned) { return List(u"none\\*.*", returned); },
     .windows = Fails(os::kErrorPathNotFound)},
    {.name = "search_for_a_name_not_there",
     .call = [](const os::String&, std::string& returned) { return List(u"Pkg\\none.txt", returned); },
     .windows = Fails(os::kErrorFileNotFound)},
    {.name = "search_pattern_of_257_characters",
     .arrange = [](Arrange& r) { r.AddFile(OfLength(r.Root(), u"", 255).substr(r.Root().size()) + u"\\x", ""); },
     .call = [](const os::String& root, std::string& returned) { return List(OfLength(root, u"", 255) + u"\\*", returned); },
     .windows = kSucceeds, .returned = "./, ../, x; 18"},
    {.name = "search_pattern_past_the_path_limit",
     .arrange = [](Arrange& r) { r.AddFile(OfLength(r.Root(), u"", 256).substr(r.Root().size()) + u"\\x", ""); },
     .call = [](const os::String& root, std::string& returned) { return List(OfLength(root, u"", 256) + u"\\*.*", returned); },
     .windows = Fails(os::kErrorPathNotFound),
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kPathLimit},
     .returnedUnderWine = "./, ../, x; 18"},
    {.name = "find_close_ends_a_search",
     .call = [](const os::String&, std::string&) {
         os::FindData data{};
         const os::Handle find = os::FindFirstFileW(u"Pkg\\*.*", &data);
         if (find == os::InvalidHandle()) return Answer(false);
         return Answer(os::FindClose(find) != 0);
     },
     .windows = kSucceeds},

    // CreateFileW, as the updater's write probe makes its scratch file.
    {.name = "probe_makes_a_scratch_file_that_goes_with_its_handle",
     .call = [](const os::String&, std::string& returned) { return Probe(u"Dest\\~probe.tmp", returned); },
     .windows = kSucceeds, .returned = "there while open",
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\~probe.tmp"); }, .effectOnWindows = "missing"},
    {.name = "probe_over_an_existing_file",
     .arrange = [](Arrange& r) { r.AddFile(u"Dest\\~probe.tmp", "someone's"); },
     .call = [](const os::String&, std::string& returned) { return Probe(u"Dest\\~probe.tmp", returned); },
     .windows = Fails(os::kErrorFileExists),
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\~probe.tmp"); }, .effectOnWindows = "someone's (0x20)"},
    {.name = "probe_in_a_missing_folder",
     .call = [](const os::String&, std::string& returned) { return Probe(u"None\\~probe.tmp", returned); },
     .windows = Fails(os::kErrorPathNotFound)},
    {.name = "probe_where_nothing_may_be_created",
     .arrange = [](Arrange& r) { r.DenyCreate(u"Locked"); },
     .call = [](const os::String&, std::string& returned) { return Probe(u"Locked\\~probe.tmp", returned); },
     .windows = Fails(os::kErrorAccessDenied),
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kAclRefuses},
     .returnedUnderWine = "there while open"},
    {.name = "probe_below_a_folder_where_nothing_may_be_created",
     .arrange = [](Arrange& r) {
         r.AddFolder(u"Locked\\In");
         r.DenyCreate(u"Locked");
     },
     .call = [](const os::String&, std::string& returned) { return Probe(u"Locked\\In\\~probe.tmp", returned); },
     .windows = kSucceeds, .returned = "there while open"},
    {.name = "probe_of_a_full_path_of_260_characters",
     .call = [](const os::String& root, std::string& returned) { return Probe(OfLength(root, u"Dest\\", 260), returned); },
     .windows = Fails(os::kErrorPathNotFound),
     .wine = {.differs = true, .underWine = kSucceeds, .windowsReference = kPathLimit},
     .returnedUnderWine = "there while open"},
    {.name = "create_a_new_file_that_stays",
     .call = [](const os::String&, std::string&) {
         os::UniqueFile file(os::CreateFileW(u"Dest\\kept.tmp", os::kGenericWrite, 0, os::kCreateNew, 0));
         return Answer(static_cast<bool>(file));
     },
     .windows = kSucceeds,
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\kept.tmp"); }, .effectOnWindows = " (0x20)"},
    {.name = "open_an_existing_file",
     .call = [](const os::String&, std::string&) {
         os::UniqueFile file(os::CreateFileW(u"Pkg\\a.txt", os::kGenericWrite, 0, os::kOpenExisting, os::kFileAttributeNormal));
         return Answer(static_cast<bool>(file));
     },
     .windows = kSucceeds},
    {.name = "open_an_existing_file_held_open",
     .call = [](const os::String&, std::string&) {
         os::UniqueFile file(os::CreateFileW(u"Dest\\busy.txt", os::kGenericWrite, 0, os::kOpenExisting, os::kFileAttributeNormal));
         return Answer(static_cast<bool>(file));
     },
     .windows = Fails(os::kErrorSharingViolation)},
    {.name = "open_a_missing_file",
     .call = [](const os::String&, std::string&) {
         os::UniqueFile file(os::CreateFileW(u"Pkg\\none.txt", os::kGenericWrite, 0, os::kOpenExisting, os::kFileAttributeNormal));
         return Answer(static_cast<bool>(file));
     },
     .windows = Fails(os::kErrorFileNotFound)},

    // The update log: a new file written line by line and flushed; old logs deleted.
    {.name = "log_lines_written_and_flushed",
     .call = [](const os::String& root, std::string&) {
         os::UniqueFile file(os::CreateFileW((root + u"Dest\\new.txt").c_str(), os::kGenericWrite,
                                             os::kFileShareRead, os::kCreateNew, os::kFileAttributeNormal));
         if (!file) return Answer(false);
         os::Dword written = 0;
         for (const char* line : {"one\r\n", "two\r\n"})
             if (!os::WriteFile(file.get(), line, 5, &written) || written != 5 || !os::FlushFileBuffers(file.get()))
                 return Answer(false);
         return kSucceeds;
     },
     .windows = kSucceeds, .effect = NewTxt, .effectOnWindows = "one\r\ntwo\r\n (0x20)"},
    {.name = "write_without_write_access",
     .call = [](const os::String& root, std::string&) {
         os::UniqueFile file(os::CreateFileW((root + u"Dest\\old.dll").c_str(), os::kGenericRead, os::kFileShareRead,
                                             os::kOpenExisting, os::kFileAttributeNormal));
         if (!file) return Outcome{2, 0, false};
         os::Dword written = 0;
         return Answer(os::WriteFile(file.get(), "x", 1, &written) != 0);
     },
     .windows = Fails(os::kErrorAccessDenied),
     .effect = [](const Arrange& r) { return Seen(r, u"Dest\\old.dll"); }, .effectOnWindows = "old build (0x20)"},

    // GetFullPathNameW, as the updater compares the installation with the package.
    {.name = "full_path_asks_for_the_room_it_needs",
     .arrange = nullptr,
     .call = [](const os::String& root, std::string& returned) {
         os::Char small[8] = {u'x'};
         const os::Dword needed = os::GetFullPathNameW(u"name.txt", 8, small, nullptr);
         returned = needed == root.size() + 8 + 1 ? "the full path and its NUL" : "another size";
         returned += small[0] == u'x' ? ", buffer left as it was" : ", buffer written";
         return Outcome{needed != 0, 0, false};
     },
     .windows = kSucceeds, .returned = "the full path and its NUL, buffer left as it was"},
    {.name = "full_path_names_its_file_part",
     .arrange = nullptr,
     .call = [](const os::String& root, std::string& returned) {
         os::Char buffer[os::kMaxPath] = {};
         os::Char* part = nullptr;
         const os::Dword length = os::GetFullPathNameW(u"name.txt", os::kMaxPath, buffer, &part);
         returned = length == root.size() + 8 ? "its length" : "another length";
         returned += part ? ", file part " + Narrow(part) : ", no file part";
         return Outcome{length != 0, 0, false};
     },
     .windows = kSucceeds, .returned = "its length, file part name.txt"},
    {.name = "full_path_of_a_folder_has_no_file_part",
     .arrange = nullptr,
     .call = [](const os::String&, std::string& returned) {
         os::Char buffer[os::kMaxPath] = {};
         os::Char* part = buffer;
         const os::Dword length = os::GetFullPathNameW(u"sub\\", os::kMaxPath, buffer, &part);
         returned = part ? "file part " + Narrow(part) : "no file part";
         return Outcome{length != 0, 0, false};
     },
     .windows = kSucceeds, .returned = "no file part"},
    {.name = "full_path_of_nothing",
     .arrange = nullptr,
     .call = [](const os::String&, std::string&) {
         os::Char buffer[os::kMaxPath] = {};
         // The error is documented nowhere and the call need not set one (Wine leaves
         // the last one as it was): only the failure is part of the contract.
         return Outcome{os::GetFullPathNameW(u"", os::kMaxPath, buffer, nullptr), 0, false};
     },
     .windows = {0, 0, false}},

    // CompareStringOrdinal, as the updater compares full paths with case ignored.
    {.name = "compare_counted_prefixes_ignoring_case",
     .arrange = nullptr,
     .call = [](const os::String&, std::string&) {
         return Outcome{os::CompareStringOrdinal(u"C:\\Package\\x", 11, u"c:\\PACKAGE\\", 11, os::kTrue), 0, false};
     },
     .windows = {os::kCstrEqual, 0, false}},
    {.name = "compare_null_text",
     .arrange = nullptr,
     .call = [](const os::String&, std::string&) {
         const int result = os::CompareStringOrdinal(nullptr, 0, u"", 0, os::kTrue);
         return Outcome{result, os::GetLastError(), true};
     },
     .windows = {0, os::kErrorInvalidParameter, true}},
};

class ContractFiles : public ::testing::TestWithParam<Row> {};

TEST_P(ContractFiles, AnswersAsWindowsDoes) {
    const Row& row = GetParam();
    auto arranged = MakeFilesArrange();
    if (row.arrange) row.arrange(*arranged);
    if (::testing::Test::HasFatalFailure()) return;
    std::string returned;
    const Outcome got = row.call(arranged->Root(), returned);
    ExpectOutcome(got, row.windows, row.wine);
    ExpectText(returned, row.returned, row.wine, row.returnedUnderWine, "what the call handed back");
    if (row.effect) {
        ExpectText(row.effect(*arranged), row.effectOnWindows, row.wine, row.effectUnderWine, "its effect");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ContractFiles, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Full paths as GetFullPathNameW makes them from the current folder. In both columns
// {cwd} stands for the current folder, without a trailing backslash.
struct FullPathRow {
    const char* name;
    const char16_t* path;
    const char16_t* full;
};
void PrintTo(const FullPathRow& row, std::ostream* out) { *out << row.name; }

const FullPathRow kFullPaths[] = {
    {"absolute_as_it_stands", u"C:\\A\\B", u"C:\\A\\B"},
    {"trailing_backslash_kept", u"C:\\A\\B\\", u"C:\\A\\B\\"},
    {"forward_slashes", u"C:/A/B/", u"C:\\A\\B\\"},
    {"runs_of_separators_collapse", u"C:\\A\\\\\\B", u"C:\\A\\B"},
    {"dots_applied", u"C:\\A\\.\\B\\..\\C", u"C:\\A\\C"},
    {"never_above_the_root", u"C:\\..\\..\\A", u"C:\\A"},
    {"last_dot_segment", u"C:\\A\\.", u"C:\\A"},
    {"last_dot_dot_segment", u"C:\\A\\B\\..", u"C:\\A"},
    {"trailing_dots_and_spaces_of_the_last_segment", u"C:\\A\\B. . ", u"C:\\A\\B"},
    {"single_trailing_period_of_a_segment", u"C:\\A.\\B", u"C:\\A\\B"},
    {"trailing_space_kept_before_a_backslash", u"C:\\A \\", u"C:\\A \\"},
    {"relative", u"A\\B", u"{cwd}\\A\\B"},
    {"relative_with_dots", u"A\\..\\B\\.", u"{cwd}\\B"},
    {"the_current_folder", u".", u"{cwd}"},
    {"rooted_on_the_current_drive", u"\\A\\B", u"C:\\A\\B"},
    {"drive_relative_on_the_current_drive", u"C:A", u"{cwd}\\A"},
    {"unc", u"\\\\server\\share\\A\\..\\B", u"\\\\server\\share\\B"},
    {"unc_never_above_the_share", u"\\\\server\\share\\..\\..\\A", u"\\\\server\\share\\A"},
};

os::String Replace(os::String text, const os::String& from, const os::String& to) {
    for (auto at = text.find(from); at != os::String::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ContractFullPath : public ::testing::TestWithParam<FullPathRow> {};

TEST_P(ContractFullPath, IsMadeAsWindowsMakesIt) {
    auto arranged = MakeFilesArrange();
    const os::String cwd = arranged->Root().substr(0, arranged->Root().size() - 1);
    os::Char buffer[1024] = {};
    const os::Dword length =
        os::GetFullPathNameW(Replace(GetParam().path, u"{cwd}", cwd).c_str(), 1024, buffer, nullptr);
    EXPECT_EQ(Narrow(Replace(os::String(buffer, length), cwd, u"{cwd}")), Narrow(GetParam().full));
}

INSTANTIATE_TEST_SUITE_P(Rows, ContractFullPath, ::testing::ValuesIn(kFullPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// CompareStringOrdinal of whole texts, case counted or ignored as the file system ignores it.
struct CompareRow {
    const char* name;
    const os::Char* a;
    const os::Char* b;
    os::Bool ignoreCase;
    int result;
};
void PrintTo(const CompareRow& row, std::ostream* out) { *out << row.name; }

const CompareRow kCompares[] = {
    {"equal", u"C:\\Apps", u"C:\\Apps", os::kFalse, os::kCstrEqual},
    {"case_counts", u"C:\\apps", u"C:\\Apps", os::kFalse, os::kCstrGreaterThan},
    {"case_ignored", u"C:\\apps", u"C:\\APPS", os::kTrue, os::kCstrEqual},
    {"latin_1_case_ignored", u"\u00fcbung", u"\u00dcBUNG", os::kTrue, os::kCstrEqual},
    {"cyrillic_case_ignored", u"\u043f\u0430\u043f\u043a\u0430", u"\u041f\u0410\u041f\u041a\u0410", os::kTrue,
     os::kCstrEqual},
    {"no_linguistic_folding", u"strasse", u"stra\u00dfe", os::kTrue, os::kCstrLessThan},
    {"shorter_first", u"C:\\App", u"C:\\Apps", os::kTrue, os::kCstrLessThan},
    {"upper_case_folding", u"_", u"a", os::kTrue, os::kCstrGreaterThan},
};

class ContractCompare : public ::testing::TestWithParam<CompareRow> {};

TEST_P(ContractCompare, GoesByCodeUnitsAndTheUpperCaseTable) {
    const CompareRow& row = GetParam();
    EXPECT_EQ(os::CompareStringOrdinal(row.a, -1, row.b, -1, row.ignoreCase), row.result);
}

INSTANTIATE_TEST_SUITE_P(Rows, ContractCompare, ::testing::ValuesIn(kCompares),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
