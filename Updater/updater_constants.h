// The updater's texts as the user sees them, its timers and the access it asks for.
#pragma once

#include "platform/os_types.h"

namespace updater {

// Status line.
inline constexpr const os::Char* kStatusStoppingService = u"Stopping service...";
inline constexpr const os::Char* kStatusSentByMailslot = u"[1] Updating files...";
inline constexpr const os::Char* kStatusSentByFileMap = u"[2] Updating files...";
inline constexpr const os::Char* kStatusNotSent = u"[3] Updating files...";
inline constexpr const os::Char* kStatusServiceStopped = u"[4] Updating files...";
inline constexpr const os::Char* kStatusRestarting = u"Re-starting application...";

// Messages.
inline constexpr const os::Char* kMessageNoExecutable = u"TarnVosk EXE not found in current folder.";
inline constexpr const os::Char* kMessageNoAppPath =
    u"Application path not found--please run the software before attempting to update it.";
inline constexpr const os::Char* kMessageNotVersion5 =
    u"Version 5 is not installed properly--please use the FULL installer, not this update.";
inline constexpr const os::Char* kMessageRunFromInstallation =
    u"This update is being run from the application folder--please unpack it to another folder and run it from there.";
inline constexpr const os::Char* kMessageInstallationInPackage =
    u"The application folder lies inside this update--please unpack the update to another folder and run it from there.";
inline constexpr const os::Char* kMessageNeedsAdministrator =
    u"Administrator rights are needed to update the application folder--please run this update as an administrator.";
inline constexpr const os::Char* kMessagePartialUpdate = u"Updated %d of %d files.";
inline constexpr const os::Char* kMessageCopyFailed = u"Update of %s failed (%d)--make sure it is not in use";
inline constexpr const os::Char* kMessageAlreadyRunning =
    u"Another update is already running--please wait for it to finish before running this one.";

// One update at a time: held from the start of a run to its end, in the global name space
// so that runs in other sessions (a service's, another user's) see it too. Runs with
// standard rights take it as it is.
inline constexpr const os::Char* kSingleUpdateMutex = u"Global\\TarnVoskUpdater";
// Privileged runs (elevated or LocalSystem) take the same name in a private namespace that
// only a token with Administrators enabled, at high integrity or above, can create, and
// that only SYSTEM and the administrators can open; in it the mutex lets only them in too.
// Nobody else can make that name first. Where private namespaces are not to be had, they
// take the global name with the same descriptor.
inline constexpr const os::Char* kGuardBoundary = u"TarnVoskUpdater";
inline constexpr const os::Char* kGuardNamespace = u"TarnVoskUpdate";
inline constexpr const os::Char* kPrivilegedGuardMutex = u"TarnVoskUpdate\\TarnVoskUpdater";
inline constexpr const os::Char* kPrivilegedGuardSddl = u"D:P(A;;GA;;;SY)(A;;GA;;;BA)";
// The dialog of a run already going, as a second run looks for it: the system's dialog
// class and the caption of IDD_UPDATER_DIALOG.
inline constexpr const os::Char* kDialogClass = u"#32770";
inline constexpr const os::Char* kDialogCaption = u"Tarn Vosk Update";

// An installation folder naming this generation passes without the "remotes" key.
inline constexpr const os::Char* kCurrentGenerationMark = u"Tarn Vosk 5";

// Timers of the dialog window.
inline constexpr os::UintPtr TIMER_COPY = 1;
inline constexpr os::UintPtr TIMER_RESTART = 2;
inline constexpr os::UintPtr TIMER_SERVICE_STOP = 5;
inline constexpr os::Uint kTimerPeriod = 1000;

// Registry.
inline constexpr os::Dword kInstallKeyAccess = os::kKeyRead | os::kKeyWow64_64Key;  // 0x20119
inline constexpr std::size_t kAppPathBufferChars = 260;                              // 520 bytes
inline constexpr const os::Char* kControlKey = u"SYSTEM\\CurrentControlSet\\Control";
inline constexpr os::Dword kControlKeyAccess = os::kMaximumAllowed | os::kKeyWow64_64Key;  // 0x02000100
inline constexpr const os::Char* kWaitToKillServiceTimeout = u"WaitToKillServiceTimeout";
inline constexpr os::Dword kWaitToKillServiceMs = 36000;

// Service control manager.
inline constexpr os::Dword kStopServiceAccess =
    os::kStandardRightsRequired | os::kServiceStop | os::kServiceQueryStatus;  // 0xF0024
inline constexpr os::Dword kRestartManagerAccess = os::kStandardRightsRequired;  // 0xF0000
inline constexpr os::Dword kStartServiceAccess =
    os::kStandardRightsRequired | os::kServiceStart | os::kServiceQueryStatus;  // 0xF0014

// Created in the installation folder and deleted at once, to learn whether it can be
// written; no package ships a file of that name.
inline constexpr const os::Char* kWriteProbeFileName = u"~updater-write-check.tmp";

// Copying.
inline constexpr int kCopyAttempts = 40;
inline constexpr os::Dword kCopyRetryPauseMs = 1000;
// Between files the queue is looked at once this much time has gone by since the last
// look: far inside the 5 seconds after which Windows takes a window for hung, and cheap
// beside a look per file, which costs a call into the window system each.
inline constexpr std::uint64_t kQueueLookIntervalMs = 250;
inline constexpr const os::Char* kUpdaterFileName = u"updater.exe";
inline constexpr const os::Char* kRuntimeLibraries[] = {u"mfc140u", u"vcruntime140", u"msvcp140"};
// The stream in which Windows marks a file as downloaded ("Mark of the Web"); an
// installed copy must not carry it, or the application is met with security warnings.
inline constexpr const os::Char* kDownloadMarkStream = u":Zone.Identifier";

// Restart as a desktop process.
inline constexpr os::Dword kRestartCreationFlags = os::kCreateDefaultErrorMode | os::kNormalPriorityClass;
// The shell's process is opened only to reach its token; the duplicate gets the rights
// CreateProcessWithTokenW asks of its token.
inline constexpr os::Dword kShellProcessAccess = os::kProcessQueryLimitedInformation;
inline constexpr os::Dword kRestartTokenAccess = os::kTokenQuery | os::kTokenDuplicate | os::kTokenAssignPrimary;
// COM on the dialog's thread, for the start through the desktop's shell: apartment-
// threaded, as a thread with windows must be, without the old OLE 1 DDE.
inline constexpr os::Dword kComApartment = os::kCoInitApartmentThreaded | os::kCoInitDisableOle1Dde;

// The update log's folder, below the machine's program data for privileged runs and
// below the user's own local application data for runs with standard rights; each level
// on its own line, the last one holding the logs.
inline constexpr const os::Char* kLogFolderLevels[] = {u"Nalvern Software", u"Tarn Vosk", u"Logs"};
// Each level of the privileged runs' folder, whether made or found: owned by the
// administrators, its list protected from inheriting ProgramData's (which lets every
// user make folders and files), SYSTEM and the administrators in control and nobody
// else let in. Nobody else can add, change or delete anything in it, nor put a junction
// in it, nor open a level at all: one who could read it could hold it open without
// sharing and so keep every privileged run from opening it, and from logging.
inline constexpr const os::Char* kLogFolderAccess = u"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// A privileged run's log: owned by the administrators, its access list inherited from Logs.
inline constexpr const os::Char* kPrivilegedLogAccess = u"O:BA";
// A log name that is taken gets a suffix ("-2" to this): the next free name.
inline constexpr unsigned kLogNameTries = 100;
// The newest run's log also under one fixed name in the same folder, for tools that can
// collect a file only by its full path.
inline constexpr const os::Char* kLatestLogName = u"updater-latest.log";

}  // namespace updater
