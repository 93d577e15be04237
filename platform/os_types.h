// Types and numeric values of the operating-system calls the programs make.
// Text is UTF-16 in both builds: Char is 16 bits wide on Linux too, so a byte
// length of 2 x the character count means the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

using Char = char16_t;
using String = std::u16string;

using Bool = int;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using Dword = std::uint32_t;
using Long = std::int32_t;
using Uint = std::uint32_t;
using IntPtr = std::intptr_t;
using UintPtr = std::uintptr_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

inline constexpr Bool kTrue = 1;
inline constexpr Bool kFalse = 0;

// Opaque handle kinds; each implementation gives them its own meaning.
using Handle = void*;  // kernel objects: file, mailslot, event, mapping, process, thread, find
using Key = struct KeyTag*;
using ScHandle = struct ScHandleTag*;
using StatusHandle = struct StatusHandleTag*;
using Hwnd = struct HwndTag*;
using Icon = struct IconTag*;
using WinSta = struct WinStaTag*;
using Instance = struct InstanceTag*;

inline Handle InvalidHandle() { return reinterpret_cast<Handle>(static_cast<IntPtr>(-1)); }
inline Key HKeyLocalMachine() { return reinterpret_cast<Key>(static_cast<UintPtr>(0x80000002u)); }
inline const Char* MakeIntResource(unsigned id) {
    return reinterpret_cast<const Char*>(static_cast<UintPtr>(id));
}
inline bool IsIntResource(const Char* name) { return (reinterpret_cast<UintPtr>(name) >> 16) == 0; }

// Win32 error codes
inline constexpr Dword kErrorSuccess = 0;
inline constexpr Dword kErrorFileNotFound = 2;
inline constexpr Dword kErrorPathNotFound = 3;
inline constexpr Dword kErrorAccessDenied = 5;
inline constexpr Dword kErrorInvalidHandle = 6;
inline constexpr Dword kErrorNoMoreFiles = 18;
inline constexpr Dword kErrorSharingViolation = 32;
inline constexpr Dword kErrorNetNameDeleted = 64;
inline constexpr Dword kErrorFileExists = 80;
inline constexpr Dword kErrorInvalidParameter = 87;
inline constexpr Dword kErrorInsufficientBuffer = 122;
inline constexpr Dword kErrorModNotFound = 126;
inline constexpr Dword kErrorInvalidName = 123;
inline constexpr Dword kErrorAlreadyExists = 183;
inline constexpr Dword kErrorFilenameExcedRange = 206;
inline constexpr Dword kErrorMoreData = 234;
inline constexpr Dword kErrorNotOwner = 288;
inline constexpr Dword kErrorInvalidAddress = 487;
inline constexpr Dword kErrorServiceAlreadyRunning = 1056;
inline constexpr Dword kErrorServiceDisabled = 1058;
inline constexpr Dword kErrorServiceDoesNotExist = 1060;
inline constexpr Dword kErrorServiceCannotAcceptCtrl = 1061;
inline constexpr Dword kErrorServiceNotActive = 1062;
inline constexpr Dword kErrorFailedServiceControllerConnect = 1063;
inline constexpr Dword kErrorResourceNameNotFound = 1814;

// Registry
inline constexpr Dword kRegSz = 1;
inline constexpr Dword kRegExpandSz = 2;
inline constexpr Dword kRegBinary = 3;
inline constexpr Dword kRegDword = 4;
inline constexpr Dword kKeyQueryValue = 0x0001;
inline constexpr Dword kKeySetValue = 0x0002;
inline constexpr Dword kKeyCreateSubKey = 0x0004;
inline constexpr Dword kKeyRead = 0x20019;
inline constexpr Dword kKeyWow64_64Key = 0x0100;
inline constexpr Dword kMaximumAllowed = 0x02000000;

// Generic access, sharing, creation
inline constexpr Dword kDelete = 0x00010000;
inline constexpr Dword kGenericWrite = 0x40000000;
inline constexpr Dword kFileShareRead = 1;
inline constexpr Dword kCreateNew = 1;
inline constexpr Dword kOpenExisting = 3;
inline constexpr Dword kFileFlagDeleteOnClose = 0x04000000;
inline constexpr Dword kFileAttributeReadonly = 0x01;
inline constexpr Dword kFileAttributeHidden = 0x02;
inline constexpr Dword kFileAttributeSystem = 0x04;
inline constexpr Dword kFileAttributeDirectory = 0x10;
inline constexpr Dword kFileAttributeArchive = 0x20;
inline constexpr Dword kFileAttributeNormal = 0x80;
inline constexpr Dword kFileAttributeTemporary = 0x100;
inline constexpr Dword kFileAttributeOffline = 0x1000;
inline constexpr Dword kFileAttributeNotContentIndexed = 0x2000;
inline constexpr Dword kInvalidFileAttributes = 0xFFFFFFFF;

// Synchronisation and named objects
inline constexpr Dword kEventAllAccess = 0x1F0003;
inline constexpr Dword kFileMapWrite = 0x0002;
inline constexpr Dword kFileMapRead = 0x0004;
inline constexpr Dword kWaitObject0 = 0;
inline constexpr Dword kWaitAbandoned = 0x80;
inline constexpr Dword kWaitTimeout = 258;
inline constexpr Dword kWaitFailed = 0xFFFFFFFF;
inline constexpr Dword kInfinite = 0xFFFFFFFF;

// Processes
inline constexpr Dword kNormalPriorityClass = 0x00000020;
inline constexpr Dword kCreateDefaultErrorMode = 0x04000000;
inline constexpr Dword kCreateNoWindow = 0x08000000;
inline constexpr Dword kStillActive = 259;

// Services
inline constexpr Dword kServiceWin32OwnProcess = 0x10;
inline constexpr Dword kServiceWin32ShareProcess = 0x20;
inline constexpr Dword kServiceStopped = 1;
inline constexpr Dword kServiceStartPending = 2;
inline constexpr Dword kServiceStopPending = 3;
inline constexpr Dword kServiceRunning = 4;
inline constexpr Dword kServiceContinuePending = 5;
inline constexpr Dword kServicePausePending = 6;
inline constexpr Dword kServicePaused = 7;
inline constexpr Dword kServiceControlStop = 1;
inline constexpr Dword kServiceControlPause = 2;
inline constexpr Dword kServiceControlContinue = 3;
inline constexpr Dword kServiceControlInterrogate = 4;
inline constexpr Dword kServiceControlShutdown = 5;
inline constexpr Dword kServiceAcceptStop = 1;
inline constexpr Dword kServiceAcceptShutdown = 4;
inline constexpr Dword kStandardRightsRequired = 0xF0000;
inline constexpr Dword kScManagerAllAccess = 0xF003F;
inline constexpr Dword kServiceQueryStatus = 0x0004;
inline constexpr Dword kServiceStart = 0x0010;
inline constexpr Dword kServiceStop = 0x0020;
inline constexpr Dword kServiceInterrogate = 0x0080;

// String comparison results
inline constexpr int kCstrLessThan = 1;
inline constexpr int kCstrEqual = 2;
inline constexpr int kCstrGreaterThan = 3;

// Window stations
inline constexpr int kUoiFlags = 1;
inline constexpr Dword kWsfVisible = 1;

// Windows and dialogs
inline constexpr Uint kWmSetIcon = 0x0080;
inline constexpr Uint kWmInitDialog = 0x0110;
inline constexpr Uint kWmCommand = 0x0111;
inline constexpr Uint kWmTimer = 0x0113;
inline constexpr WParam kIconSmall = 0;
inline constexpr WParam kIconBig = 1;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr Uint kMbOk = 0x00000000;
inline constexpr Uint kMbIconExclamation = 0x00000030;

struct ServiceStatus {
    Dword serviceType;
    Dword currentState;
    Dword controlsAccepted;
    Dword win32ExitCode;
    Dword serviceSpecificExitCode;
    Dword checkPoint;
    Dword waitHint;
};

using ServiceMainFn = void (*)(Dword argc, Char** argv);
using HandlerFn = void (*)(Dword control);

struct ServiceTableEntry {
    const Char* serviceName;
    ServiceMainFn serviceProc;
};

// Same layout as the platform's STARTUPINFOW: 104 bytes in a 64-bit build.
struct StartupInfo {
    Dword cb;
    Char* reserved;
    Char* desktop;
    Char* title;
    Dword x, y, xSize, ySize, xCountChars, yCountChars, fillAttribute, flags;
    Word showWindow;
    Word cbReserved2;
    Byte* reserved2;
    Handle stdInput;
    Handle stdOutput;
    Handle stdError;
};

struct ProcessInformation {
    Handle process;
    Handle thread;
    Dword processId;
    Dword threadId;
};

inline constexpr std::size_t kMaxPath = 260;

struct FindData {
    Dword fileAttributes;
    Char fileName[kMaxPath];
};

// Same layout as the platform's USEROBJECTFLAGS: 12 bytes.
struct UserObjectFlags {
    Bool inherit;
    Bool reserved;
    Dword flags;
};

using DlgProc = IntPtr (*)(Hwnd window, Uint message, WParam wParam, LParam lParam);

// The message queue: a look at it without taking anything out (PeekMessageW with
// PM_NOREMOVE), which also tells the system the thread still attends to its windows.
inline constexpr Uint kPmNoRemove = 0x0000;

// Same layout as the platform's MSG: 48 bytes in a 64-bit build.
struct Msg {
    Hwnd hwnd;
    Uint message;
    WParam wParam;
    LParam lParam;
    Dword time;
    Long ptX, ptY;
    Dword privateData;
};

// Access tokens and the processes behind windows: who a process runs as, and the
// signed-in user's own token taken from the shell's process.
inline constexpr Dword kErrorPrivilegeNotHeld = 1314;
inline constexpr Dword kErrorBadTokenType = 1349;
inline constexpr Dword kErrorInvalidWindowHandle = 1400;
inline constexpr Dword kSynchronize = 0x00100000;
inline constexpr Dword kProcessQueryInformation = 0x0400;
inline constexpr Dword kProcessQueryLimitedInformation = 0x1000;
inline constexpr Dword kProcessAllAccess = 0x001FFFFF;
inline constexpr Dword kTokenAssignPrimary = 0x0001;
inline constexpr Dword kTokenDuplicate = 0x0002;
inline constexpr Dword kTokenImpersonate = 0x0004;
inline constexpr Dword kTokenQuery = 0x0008;
inline constexpr Dword kTokenAllAccess = 0x000F01FF;
inline constexpr Dword kCreateUnicodeEnvironment = 0x00000400;
// TOKEN_INFORMATION_CLASS values asked for.
inline constexpr int kTokenUserClass = 1;
inline constexpr int kTokenTypeClass = 8;
inline constexpr int kTokenElevationClass = 20;
// SECURITY_IMPERSONATION_LEVEL and TOKEN_TYPE.
inline constexpr int kSecurityImpersonation = 2;
inline constexpr int kTokenPrimary = 1;
inline constexpr int kTokenImpersonation = 2;

// Same layout as the platform's TOKEN_USER (16 bytes); the SID it points to follows it
// in the same buffer.
struct SidAndAttributes {
    void* sid;
    Dword attributes;
};
struct TokenUser {
    SidAndAttributes user;
};
// Same layout as the platform's TOKEN_ELEVATION.
struct TokenElevation {
    Dword tokenIsElevated;
};

// The update log: a known folder, the local time, the calling process and user, and
// files written, flushed and deleted.
using HResult = std::int32_t;
inline constexpr HResult kSOk = 0;
inline constexpr HResult kEFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kEInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr Dword kGenericRead = 0x80000000;
inline constexpr Dword kGenericAll = 0x10000000;
inline constexpr Dword kFileWriteData = 0x0002;
inline constexpr Dword kFileShareDelete = 4;
inline constexpr Dword kUnlen = 256;  // the longest user name, without its NUL

// Same layout as the platform's GUID.
struct Guid {
    Dword data1;
    Word data2;
    Word data3;
    Byte data4[8];
    bool operator==(const Guid&) const = default;
};
// FOLDERID_ProgramData, {62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}: the machine's
// program data, normally C:\ProgramData.
inline constexpr Guid kFolderIdProgramData = {0x62AB5D82, 0xFDC1, 0x4DC3,
                                              {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};

// Same layout as the platform's SYSTEMTIME.
struct SystemTime {
    Word year;
    Word month;      // 1 to 12
    Word dayOfWeek;  // 0 for Sunday
    Word day;
    Word hour;
    Word minute;
    Word second;
    Word milliseconds;
};

// Same layout as the platform's SRWLOCK: one pointer, all zero when unlocked.
struct SrwLock {
    void* ptr = nullptr;
};

// The update log's folder: made with its own access list (a security descriptor from
// its SDDL text, in memory the caller frees with LocalFree), and every level checked
// to be a real folder, not a junction, before the log goes in.
inline constexpr Dword kFileAttributeReparsePoint = 0x400;
inline constexpr Dword kSddlRevision1 = 1;
inline constexpr Dword kErrorNotEnoughMemory = 8;
inline constexpr Dword kErrorUnknownRevision = 1305;
inline constexpr Dword kErrorNoneMapped = 1332;
inline constexpr Dword kErrorInvalidAcl = 1336;
// The one-update guard: a mutex waited on with SYNCHRONIZE alone, in a private namespace
// (ClosePrivateNamespace's flag that destroys it).
inline constexpr Dword kMutexAllAccess = 0x001F0001;
inline constexpr Dword kPrivateNamespaceFlagDestroy = 0x1;
// Same layout as the platform's SECURITY_ATTRIBUTES: 24 bytes in a 64-bit build.
struct SecurityAttributes {
    Dword length;
    void* securityDescriptor;
    Bool inheritHandle;
};

// The copy's progress: the common controls' progress bar in the dialog, painted at
// once, and the same progress on the dialog's taskbar button.
inline constexpr Dword kIccProgressClass = 0x00000020;  // ICC_PROGRESS_CLASS
// Same layout as the platform's INITCOMMONCONTROLSEX.
struct InitCommonControlsExInfo {
    Dword size;
    Dword icc;
};
inline constexpr const Char* kProgressClass = u"msctls_progress32";  // PROGRESS_CLASSW
inline constexpr Uint kWmUser = 0x0400;
inline constexpr Uint kPbmSetRange = kWmUser + 1;
inline constexpr Uint kPbmSetPos = kWmUser + 2;
inline constexpr Uint kPbmDeltaPos = kWmUser + 3;
inline constexpr Uint kPbmSetRange32 = kWmUser + 6;
inline constexpr Uint kPbmGetRange = kWmUser + 7;
inline constexpr Uint kPbmGetPos = kWmUser + 8;
// Same layout as the platform's PBRANGE, which PBM_GETRANGE fills.
struct PbRange {
    int low;
    int high;
};
// Registered window messages are numbered from here up to 0xFFFF.
inline constexpr Uint kFirstRegisteredMessage = 0xC000;
inline constexpr Dword kMsgfltAllow = 1;  // ChangeWindowMessageFilterEx: let it through UIPI
// COM: the taskbar's list of buttons in the dialog thread's apartment (the apartment's
// own values are with the desktop shell's below).
inline constexpr Dword kClsctxInprocServer = 0x1;
// CLSID_TaskbarList {56FDF344-FD6D-11D0-958A-006097C9A090} and IID_ITaskbarList3
// {EA1AFB91-9E28-4B86-90E9-9E9F8A5EEFAF}.
inline constexpr Guid kClsidTaskbarList = {0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
inline constexpr Guid kIidITaskbarList3 = {0xEA1AFB91, 0x9E28, 0x4B86, {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};
using TaskbarList3 = struct TaskbarList3Tag*;  // an ITaskbarList3 interface pointer
// TBPFLAG: the taskbar button's progress state.
inline constexpr int kTbpfNoProgress = 0x0;
inline constexpr int kTbpfIndeterminate = 0x1;
inline constexpr int kTbpfNormal = 0x2;
inline constexpr int kTbpfError = 0x4;
inline constexpr int kTbpfPaused = 0x8;

}  // namespace os

namespace os {

// The desktop restart with the rights of the desktop session's own user: the session a
// process runs in and the user signed in to it, an account's names, the user's own
// environment block, a start with a primary token, and a start through the desktop's
// shell (COM, apartment-threaded on the dialog's thread).
using Ulong = std::uint32_t;
inline constexpr Dword kErrorNoToken = 1008;
// WTS_INFO_CLASS values asked for, and the local server.
inline constexpr int kWtsUserName = 5;
inline constexpr int kWtsDomainName = 7;
inline const Handle kWtsCurrentServerHandle = nullptr;
// SID_NAME_USE of a user's account.
inline constexpr int kSidTypeUser = 1;
// COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE, and what COM answers.
inline constexpr Dword kCoInitApartmentThreaded = 0x2;
inline constexpr Dword kCoInitDisableOle1Dde = 0x4;
inline constexpr HResult kSFalse = 1;
inline constexpr HResult kRpcEChangedMode = static_cast<HResult>(0x80010106u);
inline constexpr HResult kCoENotInitialized = static_cast<HResult>(0x800401F0u);
inline constexpr HResult kRegDbEClassNotReg = static_cast<HResult>(0x80040154u);
inline constexpr HResult kENoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kEAccessDenied = static_cast<HResult>(0x80070005u);
// The interactive window station's default desktop, where a process started with a
// token for the user's session must go.
inline constexpr const Char* kInteractiveDesktop = u"winsta0\\default";

// The update log's folder held open: each level opened by handle, relative to the one
// above it, never through a reparse point, and given its owner and access list through
// that handle; the log made and old logs deleted relative to the last level's handle.
using NtStatus = std::int32_t;
inline constexpr NtStatus kStatusSuccess = 0;
inline constexpr NtStatus kStatusInvalidParameter = static_cast<NtStatus>(0xC000000Du);
inline constexpr NtStatus kStatusAccessDenied = static_cast<NtStatus>(0xC0000022u);
inline constexpr NtStatus kStatusObjectNameInvalid = static_cast<NtStatus>(0xC0000033u);
inline constexpr NtStatus kStatusObjectNameNotFound = static_cast<NtStatus>(0xC0000034u);
inline constexpr NtStatus kStatusObjectNameCollision = static_cast<NtStatus>(0xC0000035u);
inline constexpr NtStatus kStatusObjectPathNotFound = static_cast<NtStatus>(0xC000003Au);
inline constexpr NtStatus kStatusSharingViolation = static_cast<NtStatus>(0xC0000043u);
inline constexpr NtStatus kStatusDiskFull = static_cast<NtStatus>(0xC000007Fu);
inline constexpr NtStatus kStatusFileIsADirectory = static_cast<NtStatus>(0xC00000BAu);
inline constexpr NtStatus kStatusNotADirectory = static_cast<NtStatus>(0xC0000103u);
inline constexpr NtStatus kStatusInvalidHandle = static_cast<NtStatus>(0xC0000008u);
inline constexpr NtStatus kStatusInvalidSecurityDescr = static_cast<NtStatus>(0xC0000079u);
inline constexpr bool NtSuccess(NtStatus status) { return status >= 0; }

// Same layouts as the platform's UNICODE_STRING (16 bytes), OBJECT_ATTRIBUTES (48) and
// IO_STATUS_BLOCK (16) in a 64-bit build.
struct UnicodeString {
    Word length;         // in bytes, without a NUL
    Word maximumLength;  // in bytes
    const Char* buffer;
};
struct ObjectAttributes {
    Dword length;
    Handle rootDirectory;  // the name is relative to this folder
    const UnicodeString* objectName;
    Dword attributes;
    void* securityDescriptor;  // for what is created; null: inherited from the folder
    void* securityQualityOfService;
};
struct IoStatusBlock {
    NtStatus status;
    UintPtr information;  // after a create: whether it was made or found
};
inline constexpr Dword kObjCaseInsensitive = 0x40;
// Dispositions.
inline constexpr Dword kFileOpen = 1;
inline constexpr Dword kFileCreate = 2;
inline constexpr Dword kFileOpenIf = 3;
// What NtCreateFile did, in IoStatusBlock::information.
inline constexpr UintPtr kFileOpened = 1;
inline constexpr UintPtr kFileCreated = 2;
// Create options.
inline constexpr Dword kFileDirectoryFile = 0x1;
inline constexpr Dword kFileSynchronousIoNonalert = 0x20;
inline constexpr Dword kFileNonDirectoryFile = 0x40;
inline constexpr Dword kFileOpenForBackupIntent = 0x4000;
inline constexpr Dword kFileOpenReparsePoint = 0x200000;
// Access to files and folders.
inline constexpr Dword kFileListDirectory = 0x0001;
inline constexpr Dword kFileAddFile = 0x0002;
inline constexpr Dword kFileAddSubdirectory = 0x0004;
inline constexpr Dword kFileTraverse = 0x0020;
inline constexpr Dword kFileDeleteChild = 0x0040;
inline constexpr Dword kFileReadAttributes = 0x0080;
inline constexpr Dword kFileWriteAttributes = 0x0100;
inline constexpr Dword kReadControl = 0x00020000;
inline constexpr Dword kWriteDac = 0x00040000;
inline constexpr Dword kWriteOwner = 0x00080000;
inline constexpr Dword kFileAllAccess = 0x001F01FF;
inline constexpr Dword kFileShareWrite = 2;
inline constexpr Dword kFileFlagBackupSemantics = 0x02000000;
inline constexpr Dword kFileFlagOpenReparsePoint = 0x00200000;

// Same layout as the platform's BY_HANDLE_FILE_INFORMATION: 52 bytes.
struct ByHandleFileInformation {
    Dword fileAttributes;
    Dword creationTime[2];
    Dword lastAccessTime[2];
    Dword lastWriteTime[2];
    Dword volumeSerialNumber;
    Dword fileSizeHigh;
    Dword fileSizeLow;
    Dword numberOfLinks;
    Dword fileIndexHigh;
    Dword fileIndexLow;
};
// SetFileInformationByHandle: FileDispositionInfo, whose one BOOLEAN marks the file to
// be deleted once its last handle is closed.
inline constexpr int kFileDispositionInfo = 4;
struct FileDispositionInfo {
    Byte deleteFile;
};

// Security information of an object, set and read through a handle.
inline constexpr Dword kOwnerSecurityInformation = 0x1;
inline constexpr Dword kDaclSecurityInformation = 0x4;
inline constexpr Dword kProtectedDaclSecurityInformation = 0x80000000;
inline constexpr int kSeFileObject = 1;  // SE_OBJECT_TYPE

// Privileges: SeBackupPrivilege and SeRestorePrivilege let a backup-intent open of a
// folder have every right whatever its access list says.
struct Luid {
    Dword lowPart;
    Long highPart;
};
struct LuidAndAttributes {
    Luid luid;
    Dword attributes;
};
// Same layout as the platform's TOKEN_PRIVILEGES with room for two privileges: 28 bytes.
struct TokenPrivileges {
    Dword privilegeCount;
    LuidAndAttributes privileges[2];
};
inline constexpr Dword kSePrivilegeEnabled = 0x2;
inline constexpr Dword kTokenAdjustPrivileges = 0x0020;
inline constexpr Dword kErrorNotAllAssigned = 1300;
inline constexpr Dword kErrorNoSuchPrivilege = 1313;
inline constexpr const Char* kSeBackupName = u"SeBackupPrivilege";
inline constexpr const Char* kSeRestoreName = u"SeRestorePrivilege";

// FOLDERID_LocalAppData, {F1B32785-6FBA-4FCF-9D55-7B8E7F157091}: the user's own local
// application data, normally C:\Users\<name>\AppData\Local.
inline constexpr Guid kFolderIdLocalAppData = {0xF1B32785, 0x6FBA, 0x4FCF,
                                               {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

}  // namespace os
