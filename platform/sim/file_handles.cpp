// Files and folders by handle: NtCreateFile relative to a folder's handle, what a handle
// names (GetFileInformationByHandle), its deletion (SetFileInformationByHandle with
// FileDispositionInfo), and its owner and DACL set and read through it.
#include <cstring>

#include "platform/os.h"
#include "platform/sim/file_security.h"
#include "platform/sim/open_files.h"
#include "platform/sim/security_descriptors.h"
#include "platform/sim/text.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

// The path of an entry opened relative to a folder, for the record of calls.
os::String Joined(const std::vector<os::String>& parts) {
    os::String out;
    for (const auto& part : parts) out += (out.empty() ? u"" : u"\\") + part;
    return out;
}

}  // namespace
}  // namespace sim

namespace os {

// Modelled as the updater uses it: one name (no backslash) relative to a folder's
// handle, FILE_OPEN, FILE_CREATE or FILE_OPEN_IF; anything else is refused with
// STATUS_INVALID_PARAMETER, so that a new use shows up here first. Names are
// compared without case (OBJ_CASE_INSENSITIVE is taken as given).
NtStatus NtCreateFile(Handle* fileHandle, Dword desiredAccess, ObjectAttributes* objectAttributes,
                      IoStatusBlock* ioStatusBlock, std::int64_t* /*allocationSize*/, Dword fileAttributes,
                      Dword shareAccess, Dword createDisposition, Dword createOptions, void* /*eaBuffer*/,
                      Dword /*eaLength*/) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    sim::FileCall call{sim::FileCall::Op::NtCreateFile};
    call.disposition = createDisposition;
    call.attributes = createOptions;
    call.at = w.clock.Now();
    auto finish = [&](NtStatus status) {
        call.error = static_cast<Dword>(status);
        call.succeeded = NtSuccess(status);
        w.files.Record(std::move(call));
        if (ioStatusBlock) ioStatusBlock->status = status;
        return status;
    };
    if (!fileHandle || !objectAttributes || !objectAttributes->objectName || !ioStatusBlock)
        return finish(kStatusInvalidParameter);
    const UnicodeString& text = *objectAttributes->objectName;
    const String name(text.buffer, text.buffer + text.length / sizeof(Char));
    auto root = w.handles.Get<sim::OpenDiskFile>(objectAttributes->rootDirectory, sim::Kind::File);
    if (!root) return finish(kStatusInvalidHandle);
    std::vector<String> parts = root->parts;
    parts.push_back(name);
    call.path = sim::Joined(parts);
    if (const auto error = w.faults.Next(sim::Call::NtCreateFile)) return finish(static_cast<NtStatus>(*error));
    if (name.empty() || name.find(u'\\') != String::npos || name.find(u':') != String::npos ||
        (createDisposition != kFileOpen && createDisposition != kFileCreate && createDisposition != kFileOpenIf))
        return finish(kStatusInvalidParameter);
    if (!root->node->directory) return finish(kStatusNotADirectory);
    sim::FileNode& folder = *root->node;
    const bool wantsDirectory = createOptions & kFileDirectoryFile;
    const bool wantsFile = createOptions & kFileNonDirectoryFile;
    const bool backup = createOptions & kFileOpenForBackupIntent;
    const sim::Token& token = *w.processes.callerToken;
    const Dword mapped = sim::MapGenericMask(desiredAccess, sim::kFileMapping);

    std::shared_ptr<sim::FileNode> node;
    if (const auto it = folder.children.find(name); it != folder.children.end()) node = it->second;
    // A junction is followed unless FILE_OPEN_REPARSE_POINT asks for the link itself.
    if (node && !node->junctionTarget.empty() && !(createOptions & kFileOpenReparsePoint)) {
        sim::FileNode* target = w.files.FindAbsolute(node->junctionTarget);
        node = target ? target->shared_from_this() : nullptr;
        if (!node) return finish(kStatusObjectPathNotFound);
    }
    UintPtr what = kFileOpened;
    if (node) {
        if (createDisposition == kFileCreate) return finish(kStatusObjectNameCollision);
        if (wantsDirectory && !node->directory) return finish(kStatusNotADirectory);
        if (wantsFile && node->directory) return finish(kStatusFileIsADirectory);
        if (sim::Locked(*node)) return finish(kStatusSharingViolation);
        if (!sim::FileAccess(token, *node, &folder, desiredAccess, backup).allowed) return finish(kStatusAccessDenied);
        if (!sim::SharingAllows(*node, mapped, shareAccess)) return finish(kStatusSharingViolation);
    } else {
        if (createDisposition == kFileOpen) return finish(kStatusObjectNameNotFound);
        if (folder.denyWrite || w.files.InChangeDeniedTree(parts)) return finish(kStatusAccessDenied);
        if (!sim::MayAdd(token, folder, wantsDirectory, backup)) return finish(kStatusAccessDenied);
        const sim::ObjectSecurity* requested = nullptr;
        std::shared_ptr<sim::SecurityDescriptor> descriptor;
        if (objectAttributes->securityDescriptor) {
            descriptor = sim::DescriptorOf(objectAttributes->securityDescriptor);
            if (!descriptor) return finish(kStatusInvalidSecurityDescr);
            requested = &descriptor->security;
        }
        Dword ownerError = 0;
        String security = sim::NewEntrySecurity(folder, wantsDirectory, token, requested, ownerError);
        if (ownerError) return finish(static_cast<NtStatus>(0xC000005Au));  // STATUS_INVALID_OWNER
        node = std::make_shared<sim::FileNode>();
        node->name = name;
        node->directory = wantsDirectory;
        node->attributes = wantsDirectory ? kFileAttributeDirectory
                                          : (fileAttributes & 0xFFFF & ~kFileAttributeNormal) | kFileAttributeArchive;
        node->securityDescriptor = std::move(security);
        folder.children[name] = node;
        what = kFileCreated;
    }
    call.path = sim::Joined(parts);
    *fileHandle = sim::AddOpenFile(parts, node, mapped, shareAccess);
    ioStatusBlock->information = what;
    return finish(kStatusSuccess);
}

// Left out of the fault tables: on a handle the caller holds, the answer is in memory.
Bool GetFileInformationByHandle(Handle file, ByHandleFileInformation* information) {
    auto lock = sim::Lock();
    auto open = sim::world().handles.Get<sim::OpenDiskFile>(file, sim::Kind::File);
    if (!open || !information) {
        sim::SetLastError(kErrorInvalidHandle);
        return kFalse;
    }
    *information = {};
    information->fileAttributes = open->node->attributes;
    information->numberOfLinks = open->node->links;
    information->fileSizeLow = static_cast<Dword>(open->node->content.size());
    return kTrue;
}

Bool SetFileInformationByHandle(Handle file, int fileInformationClass, void* information, Dword bufferSize) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto open = w.handles.Get<sim::OpenDiskFile>(file, sim::Kind::File);
    sim::FileCall call{sim::FileCall::Op::DeleteByHandle, open ? sim::Joined(open->parts) : String()};
    call.at = w.clock.Now();
    auto finish = [&](Dword error) { return sim::Finished(w.files, call, error); };
    if (!open) return finish(kErrorInvalidHandle);
    // Only the deletion is modelled.
    if (fileInformationClass != kFileDispositionInfo || !information || bufferSize < sizeof(FileDispositionInfo))
        return finish(kErrorInvalidParameter);
    if (const auto error = w.faults.Next(sim::Call::SetFileInformationByHandle)) return finish(*error);
    if (!(open->access & kDelete)) return finish(kErrorAccessDenied);
    const bool remove = static_cast<const FileDispositionInfo*>(information)->deleteFile != 0;
    if (remove && open->node->directory && !open->node->children.empty()) return finish(145);  // ERROR_DIR_NOT_EMPTY
    if (remove && (open->node->attributes & kFileAttributeReadonly)) return finish(kErrorAccessDenied);
    open->deleteOnClose = remove;  // gone once its last handle is closed
    return finish(kErrorSuccess);
}

Bool SetKernelObjectSecurity(Handle handle, Dword securityInformation, void* securityDescriptor) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto open = w.handles.Get<sim::OpenDiskFile>(handle, sim::Kind::File);
    sim::FileCall call{sim::FileCall::Op::SetSecurity, open ? sim::Joined(open->parts) : String()};
    call.attributes = securityInformation;
    call.at = w.clock.Now();
    auto finish = [&](Dword error) { return sim::Finished(w.files, call, error); };
    if (!open) return finish(kErrorInvalidHandle);  // only files and folders are modelled
    const auto descriptor = sim::DescriptorOf(securityDescriptor);
    if (!descriptor) return finish(sim::kErrorInvalidSecurityDescr);
    if (const auto error = w.faults.Next(sim::Call::SetKernelObjectSecurity)) return finish(*error);
    const bool owner = securityInformation & kOwnerSecurityInformation;
    const bool dacl = securityInformation & kDaclSecurityInformation;
    if ((owner && !(open->access & kWriteOwner)) || (dacl && !(open->access & kWriteDac)))
        return finish(kErrorAccessDenied);
    const sim::ObjectSecurity& given = descriptor->security;
    if (owner && (!given.owner || !sim::MayOwn(*w.processes.callerToken, *given.owner)))
        return finish(sim::kErrorInvalidOwner);
    sim::ObjectSecurity now = sim::SecurityOf(*open->node).value_or(sim::ObjectSecurity{});
    if (owner) now.owner = given.owner;
    if (dacl) {
        // Through the handle only: nothing in a folder takes the new list (no propagation).
        now.daclPresent = true;
        now.dacl = given.dacl;
        now.daclProtected = given.daclProtected || (securityInformation & kProtectedDaclSecurityInformation);
    }
    open->node->securityDescriptor = sim::ToSddl(now);
    return finish(kErrorSuccess);
}

// Only the owner of a file or folder is modelled; the descriptor handed out holds it.
Dword GetSecurityInfo(Handle handle, int objectType, Dword securityInfo, void** owner, void** group, void** dacl,
                      void** sacl, void** securityDescriptor) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto open = w.handles.Get<sim::OpenDiskFile>(handle, sim::Kind::File);
    if (!open) return kErrorInvalidHandle;
    if (objectType != kSeFileObject || securityInfo != kOwnerSecurityInformation || !owner || group || dacl || sacl ||
        !securityDescriptor)
        return kErrorInvalidParameter;
    if (const auto error = w.faults.Next(sim::Call::GetSecurityInfo)) return *error;
    if (!(open->access & sim::kReadControl)) return kErrorAccessDenied;
    const auto security = sim::SecurityOf(*open->node);
    auto made = std::make_shared<sim::SecurityDescriptor>();
    if (security && security->owner) {
        made->security.owner = security->owner;
        made->sddl = u"O:" + *security->owner;
        made->ownerSid = sim::SidBytes(*security->owner);
    }
    *securityDescriptor = w.handles.Add(sim::Kind::LocalMemory, made);
    *owner = made->ownerSid.empty() ? nullptr : made->ownerSid.data();
    return kErrorSuccess;
}

}  // namespace os
