#include "Updater/restart_application.h"

#include <vector>

#include "Updater/updater_constants.h"
#include "platform/unique_handle.h"
#include "shared/identifiers.h"

namespace updater {

bool StartThroughService() {
    os::UniqueScHandle manager(os::OpenSCManagerW(nullptr, nullptr, kRestartManagerAccess));
    if (!manager) return false;
    os::UniqueScHandle service(os::OpenServiceW(manager.get(), ids::kServiceName, kStartServiceAccess));
    if (!service) return false;
    return os::StartServiceW(service.get(), 0, nullptr) != os::kFalse;
}

bool StartAsDesktopProcess(const os::String& appFolder) {
    const os::String quoted = u"\"" + appFolder + ids::kMainExecutable + u"\"";
    std::vector<os::Char> commandLine(quoted.begin(), quoted.end());  // the call may write to it
    commandLine.push_back(0);
    os::StartupInfo startup{};
    startup.cb = sizeof startup;
    os::ProcessInformation info{};
    if (!os::CreateProcessW(nullptr, commandLine.data(), os::kFalse, kRestartCreationFlags, nullptr,
                            appFolder.c_str(), &startup, &info))
        return false;
    // Nothing waits for it: both handles go at once.
    os::UniqueProcess process(info.process);
    os::UniqueThread thread(info.thread);
    return true;
}

}  // namespace updater
