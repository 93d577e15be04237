// Starting the main application again once its files are in place.
#pragma once

#include "platform/os_types.h"

namespace updater {

// Unattended: starts the service, which starts the main application where nobody is
// logged on. True when StartServiceW succeeded; a manager or service that cannot be
// opened counts as a failed start. The service's state is not looked at first.
bool StartThroughService();

// Interactive: the main application on the user's desktop, from its own folder
// (appFolder, ending with a backslash). Elevated or LocalSystem, with the token of the
// shell's user (CreateProcessWithTokenW) where there is a shell to take it from;
// otherwise, or when that start fails, with CreateProcessW. True when the start that
// ran last succeeded.
bool StartAsDesktopProcess(const os::String& appFolder);

}  // namespace updater
