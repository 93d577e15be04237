#include "support/machine_folders.h"

namespace support {

void AddMachineFolders(sim::FileSystem& files) {
    files.AddFolder(kProgramData);
    files.SetSecurity(kProgramData, kProgramDataSecurity);
    files.AddFolder(kLocalAppData);
    // A profile's folders: the user, SYSTEM and the administrators in full control.
    const os::String user = sim::Token::StandardUser().UserSid();
    files.SetSecurity(kLocalAppData,
                      u"O:" + user + u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + u")");
}

}  // namespace support
