// Starting the main application again once its files are in place.
#pragma once

#include "platform/os_types.h"

namespace updater {

// Unattended: starts the service, which starts the main application where nobody is
// logged on. True when StartServiceW succeeded; a manager or service that cannot be
// opened counts as a failed start. The service's state is not looked at first.
bool StartThroughService();

// Interactive: the main application on the user's desktop, from its own folder
// (appFolder, ending with a backslash). True when CreateProcessW succeeded.
bool StartAsDesktopProcess(const os::String& appFolder);

}  // namespace updater
