#include "Updater/log_folder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "Updater/backup_privileges.h"
#include "Updater/log_file_name.h"
#include "Updater/updater_constants.h"

namespace updater {
namespace {

struct TaskMemoryFree {
    void operator()(os::Char* memory) const { os::CoTaskMemFree(memory); }
};
using TaskString = std::unique_ptr<os::Char, TaskMemoryFree>;

// S-1-5-18 and S-1-5-32-544 as the platform lays SIDs out: revision 1, the count of
// sub-authorities, the NT authority (5), then each sub-authority little-endian.
constexpr os::Byte kLocalSystemSid[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
constexpr os::Byte kAdministratorsSid[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};

// The known folder's path, ending with a backslash.
std::optional<os::String> KnownFolder(const os::Guid& id) {
    os::Char* found = nullptr;
    const os::HResult result = os::SHGetKnownFolderPath(id, 0, nullptr, &found);
    const TaskString path(found);  // freed whether the call succeeded or not
    if (result != os::kSOk || !path || !*path) return std::nullopt;
    os::String folder(path.get());
    if (folder.back() != u'\\') folder += u'\\';
    return folder;
}

// What a name relative to a folder's handle is opened or made with.
struct Relative {
    os::Handle folder;
    const os::String& name;
    void* descriptor = nullptr;  // for what is made; null: inherited
};

os::NtStatus OpenRelative(const Relative& at, os::Dword access, os::Dword share, os::Dword disposition,
                          os::Dword options, os::UniqueFile& opened, os::UintPtr* what = nullptr) {
    const os::UnicodeString name{static_cast<os::Word>(at.name.size() * sizeof(os::Char)),
                                 static_cast<os::Word>(at.name.size() * sizeof(os::Char)), at.name.c_str()};
    os::ObjectAttributes attributes{sizeof(os::ObjectAttributes), at.folder, &name, os::kObjCaseInsensitive,
                                    at.descriptor, nullptr};
    os::IoStatusBlock io{};
    os::Handle handle = os::InvalidHandle();
    const os::NtStatus status = os::NtCreateFile(&handle, access, &attributes, &io, nullptr, os::kFileAttributeNormal,
                                                 share, disposition, options | os::kFileSynchronousIoNonalert, nullptr, 0);
    if (!os::NtSuccess(status)) return status;
    opened.reset(handle);
    if (what) *what = io.information;
    return status;
}

// A folder of its own: not a file, and no junction or other reparse point (the handle
// was opened on the link itself, not on what it names).
bool IsPlainFolder(os::Handle level) {
    os::ByHandleFileInformation info{};
    return os::GetFileInformationByHandle(level, &info) && (info.fileAttributes & os::kFileAttributeDirectory) &&
           !(info.fileAttributes & os::kFileAttributeReparsePoint);
}

// Held for the run: listing, and in the privileged runs' folder its owner and access
// list; no FILE_SHARE_DELETE, so nobody can rename, delete or replace it meanwhile.
constexpr os::Dword kLevelAccess =
    os::kFileListDirectory | os::kFileTraverse | os::kFileReadAttributes | os::kReadControl | os::kSynchronize;
constexpr os::Dword kLevelShare = os::kFileShareRead | os::kFileShareWrite;

// The level below parent, made where missing, with the folder's descriptor when
// privileged; a level that was there is given its owner and access list, whatever it
// had: a user may have made it, and its owner may change its list at any time. Through
// the handle and without propagation to what is in it (SetKernelObjectSecurity, not
// SetSecurityInfo, which would rewrite the lists of whatever a user left in it, hard
// links to other files among them).
std::optional<os::UniqueFile> OpenLevel(os::Handle parent, const os::String& name, void* descriptor) {
    const bool privileged = descriptor != nullptr;
    os::UniqueFile level;
    os::UintPtr what = 0;
    const os::Dword access = kLevelAccess | (privileged ? os::kWriteDac | os::kWriteOwner : 0);
    const os::Dword options = os::kFileDirectoryFile | os::kFileOpenReparsePoint |
                              (privileged ? os::kFileOpenForBackupIntent : 0);
    if (!os::NtSuccess(OpenRelative({parent, name, descriptor}, access, kLevelShare, os::kFileOpenIf, options, level,
                                    &what)))
        return std::nullopt;
    if (!IsPlainFolder(level.get())) return std::nullopt;
    if (privileged && what != os::kFileCreated &&
        !os::SetKernelObjectSecurity(level.get(),
                                     os::kOwnerSecurityInformation | os::kDaclSecurityInformation |
                                         os::kProtectedDaclSecurityInformation,
                                     descriptor))
        return std::nullopt;
    return level;
}

std::optional<os::UniqueLocalMemory> Descriptor(const os::Char* sddl) {
    os::UniqueLocalMemory descriptor;
    if (!os::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, os::kSddlRevision1, descriptor.put(), nullptr))
        return std::nullopt;
    return descriptor;
}

bool OwnedByAdministratorsOrSystem(os::Handle file) {
    void* owner = nullptr;
    os::UniqueLocalMemory descriptor;
    if (os::GetSecurityInfo(file, os::kSeFileObject, os::kOwnerSecurityInformation, &owner, nullptr, nullptr, nullptr,
                            descriptor.put()) != os::kErrorSuccess ||
        !owner)
        return false;
    const auto* sid = static_cast<const os::Byte*>(owner);
    // The sub-authority count comes first: no SID shorter than one compared is read past its end.
    const auto is = [sid](const os::Byte* known, std::size_t size) {
        return sid[1] == known[1] && std::memcmp(sid, known, size) == 0;
    };
    return is(kLocalSystemSid, sizeof kLocalSystemSid) || is(kAdministratorsSid, sizeof kAdministratorsSid);
}

// A log of this folder's own: a plain file with no other name (a hard link a user made
// to someone else's file has two), and where privileged runs log, owned by SYSTEM or the
// administrators, as nobody else can make a file.
bool IsOwnLog(os::Handle file, bool privileged) {
    os::ByHandleFileInformation info{};
    if (!os::GetFileInformationByHandle(file, &info)) return false;
    if ((info.fileAttributes & (os::kFileAttributeDirectory | os::kFileAttributeReparsePoint)) ||
        info.numberOfLinks != 1)
        return false;
    return !privileged || OwnedByAdministratorsOrSystem(file);
}

}  // namespace

std::optional<LogFolder> LogFolder::Open(RunningAs rights) {
    const bool privileged = rights != RunningAs::Standard;
    // Without its descriptor no level is made: one that inherits ProgramData's would let users in.
    std::optional<os::UniqueLocalMemory> descriptor;
    if (privileged && !(descriptor = Descriptor(kLogFolderAccess))) return std::nullopt;
    const auto base = KnownFolder(privileged ? os::kFolderIdProgramData : os::kFolderIdLocalAppData);
    if (!base) return std::nullopt;

    std::vector<os::UniqueFile> levels;
    // The base is the system's own folder, whatever it leads to; only what is below it is checked.
    os::UniqueFile root(os::CreateFileW(base->c_str(), os::kFileTraverse | os::kSynchronize,
                                        kLevelShare | os::kFileShareDelete, os::kOpenExisting,
                                        os::kFileFlagBackupSemantics));
    if (!root) return std::nullopt;
    levels.push_back(std::move(root));
    os::String path = *base;
    {
        std::optional<BackupPrivileges> overrides;
        if (privileged) overrides.emplace();
        for (const os::Char* name : kLogFolderLevels) {
            auto level = OpenLevel(levels.back().get(), name, privileged ? descriptor->get() : nullptr);
            if (!level) return std::nullopt;
            levels.push_back(std::move(*level));
            path += os::String(name) + u'\\';
        }
    }
    return LogFolder(privileged, std::move(path), std::move(levels));
}

os::NtStatus LogFolder::CreateLog(const os::String& name, os::UniqueFile& file) const {
    std::optional<os::UniqueLocalMemory> descriptor;
    if (privileged_ && !(descriptor = Descriptor(kPrivilegedLogAccess))) return os::kStatusInvalidSecurityDescr;
    // New, so that no two runs share one; readable by support while the run goes on.
    return OpenRelative({levels_.back().get(), name, descriptor ? descriptor->get() : nullptr},
                        os::kGenericWrite | os::kSynchronize, os::kFileShareRead, os::kFileCreate,
                        os::kFileNonDirectoryFile, file);
}

os::NtStatus LogFolder::ReplaceLatest(const os::String& name, os::UniqueFile& file) const {
    {
        os::UniqueFile previous;
        const os::NtStatus found = OpenRelative(
            {levels_.back().get(), name}, os::kDelete | os::kReadControl | os::kFileReadAttributes | os::kSynchronize,
            os::kFileShareRead | os::kFileShareWrite | os::kFileShareDelete, os::kFileOpen,
            os::kFileNonDirectoryFile | os::kFileOpenReparsePoint, previous);
        if (os::NtSuccess(found)) {
            // A file under that name that is not the folder's own is left alone, and so is the name.
            if (!IsOwnLog(previous.get(), privileged_)) return os::kStatusObjectNameCollision;
            os::FileDispositionInfo remove{1};
            if (!os::SetFileInformationByHandle(previous.get(), os::kFileDispositionInfo, &remove, sizeof remove))
                return os::kStatusAccessDenied;
        }
    }  // closed here, and with it the previous file gone
    return CreateLog(name, file);
}

void LogFolder::DeleteOldLogs(const os::String& own) const {
    // The names come from a listing by path; each is then opened relative to the held
    // folder and judged by what it is, so a listing from anywhere else deletes nothing.
    std::vector<std::pair<LogRank, os::String>> named;
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW((path_ + u"*").c_str(), &data));
    if (!find) return;
    do {
        os::String name(data.fileName, std::find(data.fileName, data.fileName + os::kMaxPath, u'\0'));
        if (name == own || (data.fileAttributes & (os::kFileAttributeDirectory | os::kFileAttributeReparsePoint)))
            continue;
        if (const auto rank = RankOfLog(name)) named.emplace_back(*rank, std::move(name));
    } while (os::FindNextFileW(find.get(), &data));
    find.reset();
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return b.first < a.first; });

    std::size_t kept = 1;  // this run's own
    for (const auto& [rank, name] : named) {
        os::UniqueFile log;
        if (!os::NtSuccess(OpenRelative({levels_.back().get(), name},
                                        os::kDelete | os::kReadControl | os::kFileReadAttributes | os::kSynchronize,
                                        os::kFileShareRead | os::kFileShareWrite | os::kFileShareDelete, os::kFileOpen,
                                        os::kFileNonDirectoryFile | os::kFileOpenReparsePoint, log)))
            continue;  // gone, or not ours to delete
        if (!IsOwnLog(log.get(), privileged_)) continue;
        if (kept < kLogsKept) {
            ++kept;
            continue;
        }
        os::FileDispositionInfo remove{1};
        // Gone once this handle closes; one that will not go is left for the next run.
        os::SetFileInformationByHandle(log.get(), os::kFileDispositionInfo, &remove, sizeof remove);
    }
}

}  // namespace updater
