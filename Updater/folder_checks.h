// What the pre-flight checks find out about the installation folder itself: that
// it is there, where it lies against the package, and whether it lets files in.
#pragma once

#include "platform/os_types.h"

namespace updater {

// True when folder names an existing folder; a file of that name does not count.
bool IsExistingFolder(const os::String& folder);

enum class PlaceOfInstallation {
    Apart,
    ThePackage,        // the update was unpacked into the installation and run there
    InsideThePackage,  // the mirror would copy the installation into itself
    Unknown,           // a full path could not be had
};

// Where appFolder lies against the working folder (the package), by their full
// paths compared as the file system compares names.
PlaceOfInstallation PlaceAgainstPackage(const os::String& appFolder);

// True when a file cannot be created in folder for want of rights (error 5). Tries
// with a scratch file that the system deletes when it is closed; any other
// failure is left for the copies to report.
bool RefusesNewFiles(const os::String& folder);

}  // namespace updater
