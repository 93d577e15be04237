// Pre-flight checks: whether the package and the installation fit together, before
// anything is stopped or changed.
#pragma once

#include "platform/os_types.h"

namespace updater {

struct PreflightResult {
    // The message the update is refused with; null when it may go on.
    const os::Char* refusal = nullptr;
    os::String sourceFolder;  // prefix of package paths: empty, the working folder
    os::String appFolder;     // the installation folder, ending with a backslash
};

// In order: the package holds the main executable; the main application has recorded
// an installation folder that is there; the installation is of this generation; it
// is neither the package nor inside it; it can be written. The first failure refuses.
PreflightResult CheckPackageAndInstallation();

}  // namespace updater
