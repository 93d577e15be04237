// The update log's folder held open: files and folders made and opened relative to a
// folder's handle (ntdll's NtCreateFile, the one call that takes a root folder), what a
// handle names, its deletion, its owner and access list, and the privileges of a
// backup-intent open.
#include <cstddef>

#include "platform/os.h"
#include "platform/win32/native.h"  // windows.h first

#include <aclapi.h>
#include <winternl.h>

namespace os {

static_assert(sizeof(UnicodeString) == sizeof(UNICODE_STRING) &&
              offsetof(UnicodeString, buffer) == offsetof(UNICODE_STRING, Buffer));
static_assert(sizeof(ObjectAttributes) == sizeof(OBJECT_ATTRIBUTES) &&
              offsetof(ObjectAttributes, rootDirectory) == offsetof(OBJECT_ATTRIBUTES, RootDirectory) &&
              offsetof(ObjectAttributes, objectName) == offsetof(OBJECT_ATTRIBUTES, ObjectName) &&
              offsetof(ObjectAttributes, attributes) == offsetof(OBJECT_ATTRIBUTES, Attributes) &&
              offsetof(ObjectAttributes, securityDescriptor) == offsetof(OBJECT_ATTRIBUTES, SecurityDescriptor));
static_assert(sizeof(IoStatusBlock) == sizeof(IO_STATUS_BLOCK) &&
              offsetof(IoStatusBlock, information) == offsetof(IO_STATUS_BLOCK, Information));
static_assert(sizeof(ByHandleFileInformation) == sizeof(BY_HANDLE_FILE_INFORMATION) &&
              offsetof(ByHandleFileInformation, numberOfLinks) ==
                  offsetof(BY_HANDLE_FILE_INFORMATION, nNumberOfLinks));
static_assert(sizeof(FileDispositionInfo) == sizeof(FILE_DISPOSITION_INFO));
static_assert(sizeof(Luid) == sizeof(LUID) && sizeof(LuidAndAttributes) == sizeof(LUID_AND_ATTRIBUTES));
static_assert(sizeof(TokenPrivileges) == sizeof(TOKEN_PRIVILEGES) + sizeof(LUID_AND_ATTRIBUTES) &&
              offsetof(TokenPrivileges, privileges) == offsetof(TOKEN_PRIVILEGES, Privileges));
static_assert(kFileOpenIf == FILE_OPEN_IF && kFileCreate == FILE_CREATE && kFileOpen == FILE_OPEN &&
              kFileOpenReparsePoint == FILE_OPEN_REPARSE_POINT && kFileOpenForBackupIntent == FILE_OPEN_FOR_BACKUP_INTENT &&
              kFileDirectoryFile == FILE_DIRECTORY_FILE && kFileNonDirectoryFile == FILE_NON_DIRECTORY_FILE &&
              kFileSynchronousIoNonalert == FILE_SYNCHRONOUS_IO_NONALERT && kFileCreated == FILE_CREATED &&
              kFileOpened == FILE_OPENED && kObjCaseInsensitive == OBJ_CASE_INSENSITIVE);

NtStatus NtCreateFile(Handle* fileHandle, Dword desiredAccess, ObjectAttributes* objectAttributes,
                      IoStatusBlock* ioStatusBlock, std::int64_t* allocationSize, Dword fileAttributes,
                      Dword shareAccess, Dword createDisposition, Dword createOptions, void* eaBuffer, Dword eaLength) {
    static_assert(sizeof(LARGE_INTEGER) == sizeof(std::int64_t));
    return ::NtCreateFile(fileHandle, desiredAccess, reinterpret_cast<OBJECT_ATTRIBUTES*>(objectAttributes),
                          reinterpret_cast<IO_STATUS_BLOCK*>(ioStatusBlock),
                          reinterpret_cast<LARGE_INTEGER*>(allocationSize), fileAttributes, shareAccess,
                          createDisposition, createOptions, eaBuffer, eaLength);
}

Bool GetFileInformationByHandle(Handle file, ByHandleFileInformation* information) {
    return ::GetFileInformationByHandle(file, reinterpret_cast<BY_HANDLE_FILE_INFORMATION*>(information));
}

Bool SetFileInformationByHandle(Handle file, int fileInformationClass, void* information, Dword bufferSize) {
    return ::SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(fileInformationClass),
                                        information, bufferSize);
}

Bool SetKernelObjectSecurity(Handle handle, Dword securityInformation, void* securityDescriptor) {
    return ::SetKernelObjectSecurity(handle, securityInformation, securityDescriptor);
}

Dword GetSecurityInfo(Handle handle, int objectType, Dword securityInfo, void** owner, void** group, void** dacl,
                      void** sacl, void** securityDescriptor) {
    return ::GetSecurityInfo(handle, static_cast<SE_OBJECT_TYPE>(objectType), securityInfo,
                             reinterpret_cast<PSID*>(owner), reinterpret_cast<PSID*>(group),
                             reinterpret_cast<PACL*>(dacl), reinterpret_cast<PACL*>(sacl), securityDescriptor);
}

Bool LookupPrivilegeValueW(const Char* systemName, const Char* name, Luid* luid) {
    return ::LookupPrivilegeValueW(win32::W(systemName), win32::W(name), reinterpret_cast<LUID*>(luid));
}

Bool AdjustTokenPrivileges(Handle token, Bool disableAllPrivileges, TokenPrivileges* newState, Dword bufferLength,
                           TokenPrivileges* previousState, Dword* returnLength) {
    win32::DwordSlot length(returnLength);
    return ::AdjustTokenPrivileges(token, disableAllPrivileges, reinterpret_cast<TOKEN_PRIVILEGES*>(newState),
                                   bufferLength, reinterpret_cast<TOKEN_PRIVILEGES*>(previousState), length.get());
}

}  // namespace os
