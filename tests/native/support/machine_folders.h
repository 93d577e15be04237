// The folders every Windows has that the updater's log goes below, with the access
// lists Windows gives them: ProgramData, where every user may make folders and files,
// and the signed-in user's own local application data, which is theirs alone.
#pragma once

#include "platform/sim/world.h"

namespace support {

inline const os::String kProgramData = u"C:\\ProgramData";
inline const os::String kLocalAppData = u"C:\\Users\\User\\AppData\\Local";
// Where a privileged run logs, and a run with standard rights.
inline const os::String kLogFolder = u"C:\\ProgramData\\Nalvern Software\\Tarn Vosk\\Logs\\";
inline const os::String kUserLogFolder = u"C:\\Users\\User\\AppData\\Local\\Nalvern Software\\Tarn Vosk\\Logs\\";
// As icacls shows ProgramData: SYSTEM and Administrators full control, CREATOR OWNER
// full control of what is below it, Users read and execute, and on this folder and the
// folders below it Users may also create files and folders ((CI)(WD,AD,WEA,WA)).
inline const os::String kProgramDataSecurity =
    u"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICIIO;FA;;;CO)(A;OICI;0x1200a9;;;BU)(A;CI;0x116;;;BU)";

// Both folders, made with their access lists (the user's own for the standard user the
// simulation's caller is by default).
void AddMachineFolders(sim::FileSystem& files);

}  // namespace support
