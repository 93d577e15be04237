// The seam: every operating-system call the two programs make, with the
// platform's own names and argument order. platform/win32 forwards each to the
// real call; platform/sim answers it from an in-memory Windows for native tests.
// Failures come back exactly as the platform reports them (return value plus
// GetLastError), so the logic above reads the same in both builds.
#pragma once

#include "platform/os_types.h"

namespace os {

// Registry. Keys are opened without a class and without security attributes.
Long RegCreateKeyExW(Key root, const Char* subKey, Dword options, Dword access, Key* result);
Long RegOpenKeyExW(Key root, const Char* subKey, Dword options, Dword access, Key* result);
Long RegQueryValueExW(Key key, const Char* valueName, Dword* type, void* data, Dword* size);
Long RegSetValueExW(Key key, const Char* valueName, Dword type, const void* data, Dword size);
Long RegCloseKey(Key key);

// Service side of the service control manager.
Bool StartServiceCtrlDispatcherW(const ServiceTableEntry* table);
StatusHandle RegisterServiceCtrlHandlerW(const Char* serviceName, HandlerFn handler);
Bool SetServiceStatus(StatusHandle handle, const ServiceStatus* status);

// Client side of the service control manager.
ScHandle OpenSCManagerW(const Char* machineName, const Char* databaseName, Dword access);
ScHandle OpenServiceW(ScHandle manager, const Char* serviceName, Dword access);
Bool QueryServiceStatus(ScHandle service, ServiceStatus* status);
Bool ControlService(ScHandle service, Dword control, ServiceStatus* status);
Bool StartServiceW(ScHandle service, Dword argc, const Char** argv);
Bool CloseServiceHandle(ScHandle handle);

// Processes, waiting and the calling process.
Bool CreateProcessW(const Char* applicationName, Char* commandLine, Bool inheritHandles,
                    Dword creationFlags, void* environment, const Char* currentDirectory,
                    StartupInfo* startupInfo, ProcessInformation* processInformation);
Dword WaitForSingleObject(Handle handle, Dword milliseconds);
Bool TerminateProcess(Handle process, Uint exitCode);
void Sleep(Dword milliseconds);
// Milliseconds since the system started; read from memory the system keeps, no wait.
std::uint64_t GetTickCount64();
Dword GetModuleFileNameW(Instance module, Char* buffer, Dword size);
Dword GetCurrentDirectoryW(Dword size, Char* buffer);
Dword GetLastError();
Bool CloseHandle(Handle handle);

// Slim locks between the threads of the process, only ever taken exclusively.
void AcquireSRWLockExclusive(SrwLock* lock);
Bool TryAcquireSRWLockExclusive(SrwLock* lock);
void ReleaseSRWLockExclusive(SrwLock* lock);

// Events (an unnamed one lets one thread of a process wait for another).
Handle CreateEventW(Bool manualReset, Bool initialState);
Handle OpenEventW(Dword access, Bool inheritHandle, const Char* name);
Bool SetEvent(Handle event);

// Files and mailslot clients (by name, "\\.\mailslot\..."), and file mappings opened by name.
Handle CreateFileW(const Char* name, Dword access, Dword shareMode, Dword creationDisposition,
                   Dword flagsAndAttributes);
Bool WriteFile(Handle file, const void* data, Dword size, Dword* written);
Handle OpenFileMappingW(Dword access, Bool inheritHandle, const Char* name);
void* MapViewOfFile(Handle mapping, Dword access, Dword offsetHigh, Dword offsetLow,
                    std::size_t bytes);
Bool UnmapViewOfFile(const void* view);

// File system. Relative paths are taken from the current folder.
Handle FindFirstFileW(const Char* pattern, FindData* data);
Bool FindNextFileW(Handle find, FindData* data);
Bool FindClose(Handle find);
Bool CreateDirectoryW(const Char* path);
Bool CopyFileW(const Char* existingFile, const Char* newFile, Bool failIfExists);
Dword GetFileAttributesW(const Char* path);
Bool SetFileAttributesW(const Char* path, Dword attributes);
// The full path the file calls would use for fileName; filePart may be null.
Dword GetFullPathNameW(const Char* fileName, Dword bufferLength, Char* buffer, Char** filePart);

// Deleting a file, or one named data stream of it ("name:stream").
Bool DeleteFileW(const Char* fileName);

// Text compared code unit by code unit; with ignoreCase as the file system compares names.
// A count of -1 means up to the NUL.
int CompareStringOrdinal(const Char* string1, int count1, const Char* string2, int count2, Bool ignoreCase);

// Window stations.
WinSta GetProcessWindowStation();
Bool GetUserObjectInformationW(WinSta object, int index, void* info, Dword length, Dword* needed);

// Windows, dialogs, timers and message boxes.
Instance GetModuleHandleW(const Char* moduleName);
Icon LoadIconW(Instance instance, const Char* name);
LResult SendMessageW(Hwnd window, Uint message, WParam wParam, LParam lParam);
IntPtr DialogBoxParamW(Instance instance, const Char* templateName, Hwnd parent, DlgProc proc,
                       LParam initParam);
Bool EndDialog(Hwnd dialog, IntPtr result);
Hwnd GetDlgItem(Hwnd dialog, int id);
Bool SetWindowTextW(Hwnd window, const Char* text);
UintPtr SetTimer(Hwnd window, UintPtr id, Uint milliseconds);
Bool KillTimer(Hwnd window, UintPtr id);
int MessageBoxW(Hwnd owner, const Char* text, const Char* caption, Uint type);

// The thread's message queue, and whether the system takes a window for hung: one
// whose thread has neither waited for input nor looked at its queue for 5 seconds.
Bool PeekMessageW(Msg* msg, Hwnd window, Uint filterMin, Uint filterMax, Uint removeFlags);
Bool IsHungAppWindow(Hwnd window);

// Access tokens, and the process behind the shell's desktop window: an elevated or
// LocalSystem updater starts the main application with the signed-in user's token.
// Token duplicates get the default security descriptor (no security attributes).
Handle GetCurrentProcess();  // a pseudo-handle: nothing to close
Handle OpenProcess(Dword desiredAccess, Bool inheritHandle, Dword processId);
Bool OpenProcessToken(Handle process, Dword desiredAccess, Handle* token);
Bool GetTokenInformation(Handle token, int informationClass, void* information, Dword length, Dword* returnLength);
Bool DuplicateTokenEx(Handle existingToken, Dword desiredAccess, int impersonationLevel, int tokenType,
                      Handle* newToken);
Bool CreateProcessWithTokenW(Handle token, Dword logonFlags, const Char* applicationName, Char* commandLine,
                             Dword creationFlags, void* environment, const Char* currentDirectory,
                             StartupInfo* startupInfo, ProcessInformation* processInformation);
Hwnd GetShellWindow();
Dword GetWindowThreadProcessId(Hwnd window, Dword* processId);
// The update log: where it goes, when and by whom, and its files.
// ProgramData and the other known folders; the path is the caller's to free with
// CoTaskMemFree, whether the call succeeded or not.
HResult SHGetKnownFolderPath(const Guid& folderId, Dword flags, Handle token, Char** path);
void CoTaskMemFree(void* memory);
void GetLocalTime(SystemTime* time);
Dword GetCurrentProcessId();
// size: the buffer's length in characters on the way in; the characters written, NUL
// included, on the way out, or the length needed when the buffer is too small.
Bool GetUserNameW(Char* buffer, Dword* size);
Bool FlushFileBuffers(Handle file);
// One run at a time: a named mutex (taken by a wait, given back by ReleaseMutex), and the
// window of a run already going, found by class and caption and brought to the front.
// The mutex is made with the security descriptor of the attributes (null: the default
// one, from the creator's token); an existing one is opened by CreateMutexW for all
// access, by OpenMutexW for what desiredAccess asks.
Handle CreateMutexW(const SecurityAttributes* attributes, Bool initialOwner, const Char* name);
Handle OpenMutexW(Dword desiredAccess, Bool inheritHandle, const Char* name);
Bool ReleaseMutex(Handle mutex);
// The privileged runs' mutex lives in a private namespace: found by its alias prefix and
// a boundary (SIDs and an integrity label the creator's token must hold), opened by
// whoever its descriptor lets. SIDs are in the platform's binary layout. A namespace
// handle is closed by ClosePrivateNamespace, a boundary descriptor by
// DeleteBoundaryDescriptor.
Handle CreateBoundaryDescriptorW(const Char* name, Dword flags);
Bool AddSIDToBoundaryDescriptor(Handle* boundaryDescriptor, const void* requiredSid);
Bool AddIntegrityLabelToBoundaryDescriptor(Handle* boundaryDescriptor, const void* integrityLabel);
void DeleteBoundaryDescriptor(Handle boundaryDescriptor);
Handle CreatePrivateNamespaceW(const SecurityAttributes* privateNamespaceAttributes, Handle boundaryDescriptor,
                               const Char* aliasPrefix);
Handle OpenPrivateNamespaceW(Handle boundaryDescriptor, const Char* aliasPrefix);
Bool ClosePrivateNamespace(Handle handle, Dword flags);
Hwnd FindWindowW(const Char* className, const Char* windowName);
Bool SetForegroundWindow(Hwnd window);
// The update log's folder. A folder made with the security descriptor of the
// attributes (null: the default one, inherited from its parent); the descriptor made
// from SDDL text (size may be null) and freed with LocalFree, which returns null once
// it has freed the memory.
Bool CreateDirectoryW(const Char* path, const SecurityAttributes* securityAttributes);
Bool ConvertStringSecurityDescriptorToSecurityDescriptorW(const Char* stringSecurityDescriptor, Dword revision,
                                                          void** securityDescriptor, Dword* size);
void* LocalFree(void* memory);

// The desktop restart with the rights of the desktop session's own user. The session a
// process runs in; the user token of a session (LocalSystem only: the caller needs
// SeTcbPrivilege); the name of a session's user and of an account; the user's own
// environment block; a start with a primary token on a given desktop (no security
// attributes).
Bool ProcessIdToSessionId(Dword processId, Dword* sessionId);
Bool WTSQueryUserToken(Ulong sessionId, Handle* token);
// buffer: the caller's to free with WTSFreeMemory once the call has succeeded.
Bool WTSQuerySessionInformationW(Handle server, Dword sessionId, int infoClass, Char** buffer, Dword* bytesReturned);
void WTSFreeMemory(void* memory);
// nameLength and domainLength: the buffers' lengths in characters on the way in; the
// characters written (without the NUL), or the lengths needed, on the way out.
Bool LookupAccountSidW(const Char* systemName, const void* sid, Char* name, Dword* nameLength, Char* domainName,
                       Dword* domainLength, int* use);
Bool CreateEnvironmentBlock(void** environment, Handle token, Bool inherit);
Bool DestroyEnvironmentBlock(void* environment);
Bool CreateProcessAsUserW(Handle token, const Char* applicationName, Char* commandLine, Bool inheritHandles,
                          Dword creationFlags, void* environment, const Char* currentDirectory,
                          StartupInfo* startupInfo, ProcessInformation* processInformation);
// The start of a program by the shell that draws the desktop, as that shell's own user:
// the desktop's folder view found among the shell's windows (IShellWindows::FindWindowSW,
// SWC_DESKTOP), its browser's active view, the view's background object
// (IShellFolderViewDual) and its application object, whose
// IShellDispatch2::ShellExecute opens `file` from `directory`. S_OK once the shell has
// taken the request; otherwise the first failing step's HRESULT (S_FALSE: no desktop
// window among the shell's). Needs COM initialised on the calling thread.
HResult ShellExecuteThroughDesktopShell(const Char* file, const Char* directory);

// The copy's progress. The common controls' classes are registered for the process by
// InitCommonControlsEx before a dialog uses them; UpdateWindow paints what is invalid at
// once, without the thread going back to its message loop.
Bool InitCommonControlsEx(const InitCommonControlsExInfo* info);
Bool UpdateWindow(Hwnd window);
// A message numbered for its name, the same in every process of the session (0 on failure),
// and the window's filter that lets it through from a process of lower integrity.
Uint RegisterWindowMessageW(const Char* name);
Bool ChangeWindowMessageFilterEx(Hwnd window, Uint message, Dword action, void* changeFilterStruct);
// COM on the calling thread (also needed by the start through the desktop's shell), and
// the one object made through it: the taskbar's list of buttons (CLSID_TaskbarList as
// IID_ITaskbarList3; *object is then a TaskbarList3), its methods named as the
// platform's C headers name them.
HResult CoInitializeEx(void* reserved, Dword coInit);
void CoUninitialize();
HResult CoCreateInstance(const Guid& clsid, void* outer, Dword context, const Guid& iid, void** object);
HResult ITaskbarList3_HrInit(TaskbarList3 list);
HResult ITaskbarList3_SetProgressValue(TaskbarList3 list, Hwnd window, std::uint64_t completed, std::uint64_t total);
HResult ITaskbarList3_SetProgressState(TaskbarList3 list, Hwnd window, int flags);
Uint ITaskbarList3_Release(TaskbarList3 list);

// The update log's folder, held open: a file or folder opened or made relative to a
// folder's handle (ObjectAttributes::rootDirectory), what it is, its deletion through its
// handle, its owner and access list set and its owner read through a handle (the
// descriptor GetSecurityInfo hands out is freed with LocalFree), and the privileges a
// backup-intent open uses.
NtStatus NtCreateFile(Handle* fileHandle, Dword desiredAccess, ObjectAttributes* objectAttributes,
                      IoStatusBlock* ioStatusBlock, std::int64_t* allocationSize, Dword fileAttributes,
                      Dword shareAccess, Dword createDisposition, Dword createOptions, void* eaBuffer, Dword eaLength);
Bool GetFileInformationByHandle(Handle file, ByHandleFileInformation* information);
Bool SetFileInformationByHandle(Handle file, int fileInformationClass, void* information, Dword bufferSize);
Bool SetKernelObjectSecurity(Handle handle, Dword securityInformation, void* securityDescriptor);
Dword GetSecurityInfo(Handle handle, int objectType, Dword securityInfo, void** owner, void** group, void** dacl,
                      void** sacl, void** securityDescriptor);
Bool LookupPrivilegeValueW(const Char* systemName, const Char* name, Luid* luid);
Bool AdjustTokenPrivileges(Handle token, Bool disableAllPrivileges, TokenPrivileges* newState, Dword bufferLength,
                           TokenPrivileges* previousState, Dword* returnLength);

}  // namespace os
