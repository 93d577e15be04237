// What the stand-in main application (TarnVosk.exe built from this folder) reads
// and writes, shared by the stand-in and the end-to-end tests that drive it.
//
// The stand-in takes no arguments. It reads its behaviour from the file
// kConfigFile in its own folder and appends what happens to kLogFile there. The
// keys are the fields of main_app::Behaviour (tests/main_application/behaviour.h),
// the main application's one description, whose rules the stand-in follows.
//
// Configuration, one `key=value` a line, '#' starts a comment, UTF-8:
//   mailslot=1        create "\\.\mailslot\qmtask"                  (default 1)
//   event=1           create "Global\tarnmail_event", auto-reset     (default 1)
//   mapping=1         create "Global\TarnVoskFileMap", word := 1     (default 1)
//   max_message=12    the mailslot's maximum message size, 0 = any   (default 12)
//   mapping_size=16   bytes in the mapping                           (default 16)
//   channels_after_ms=N  create the three objects N ms after the start,
//                     not at once, as a slow start-up would          (default 0)
//   close_after=1     close on the n-th "close" message              (default 1)
//   ignore_close=1    never close on a request (mailslot or word)    (default 0)
//   close_delay_ms=N  wait N ms between the request and closing      (default 0)
//   exit_after_ms=N   exit by itself N ms after the start; 0 = never (default 0)
//   exit_code=N       the exit code whenever it exits by itself      (default 0)
//   hold_file=PATH    open PATH (relative: to the stand-in's folder) without
//                     sharing while it runs; may be given several times
//   hold_file_ms=N    let go of the held files after N ms; 0 = at exit (default 0)
//
// Mailslot messages are read when the event is set (a reader waits on it);
// without an event they are read only just before the stand-in exits, so a
// message whose sender found no event never closes it. The keep-running word is
// watched every 20 ms.
//
// Log, one line per happening, UTF-8, each line "<pid> <key>[ <value>]":
//   start build=<marker> time=<UTC yyyy-mm-ddThh:mm:ss.mmmZ>
//   cwd <current folder>
//   command_line <the exact command line>
//   security <the object security descriptor, SDDL>
//   create <mailslot|event|mapping> ok | create <...> error <code>
//   hold <path> ok | hold <path> error <code>
//   ready                          every configured channel exists
//   event                          the event woke it
//   message <bytes in hex, "63 00 6C 00 ...">   one line per mailslot message
//   release <path>
//   mapping_bytes <the mapping's first 16 bytes in hex, at the end>
//   closed_by <mailslot|mapping|timer>
//   exit <code>                    the last line before it returns that code
//   clock <woken|read|leaving> <ticks>
//                                  when something happened, in 100-ns ticks since
//                                  1601 of GetSystemTimePreciseAsFileTime, the
//                                  clock every process shares; written just before
//                                  the line of that happening. woken: the wait on
//                                  the event returned (before "event"); read: the
//                                  read of a batch of messages returned (before
//                                  each of their "message" lines); leaving: the
//                                  last thing done before the "exit" line
// A stand-in that was terminated leaves no closed_by and no exit line.
#pragma once

namespace standin {

inline constexpr const wchar_t* kConfigFile = L"TarnVosk.standin";
inline constexpr const wchar_t* kLogFile = L"TarnVosk.standin.log";

// Build markers of the two executables built from this folder.
inline constexpr const char* kBuildCurrent = "current";  // TarnVosk.exe
inline constexpr const char* kBuildNext = "next";        // TarnVosk-next.exe

inline constexpr const char* kCloseMessageHex = "63 00 6C 00 6F 00 73 00 65 00 00 00";

}  // namespace standin
