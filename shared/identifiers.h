// Names fixed across both programs and the main application they look after.
#pragma once

#include "platform/os_types.h"

namespace ids {

inline constexpr const os::Char* kServiceName = u"TarnVosk";
inline constexpr const os::Char* kMainExecutable = u"TarnVosk.exe";
inline constexpr const os::Char* kProductKey = u"SOFTWARE\\Nalvern Software\\Tarn Vosk";
inline constexpr const os::Char* kInstallKey = u"SOFTWARE\\Nalvern Software\\Tarn Vosk\\Install";
inline constexpr const os::Char* kInstallPathValue = u"AppPath4";
inline constexpr const os::Char* kRemotesKey = u"SOFTWARE\\Nalvern Software\\Tarn Vosk\\remotes";
inline constexpr const os::Char* kCloseMailslot = u"\\\\.\\mailslot\\qmtask";
inline constexpr const os::Char* kCloseEvent = u"Global\\tarnmail_event";
inline constexpr const os::Char* kKeepRunningMap = u"Global\\TarnVoskFileMap";

}  // namespace ids
