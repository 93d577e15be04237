// Pre-flight checks: the package holds the main executable, the main application
// has recorded an installation folder that is there, the installation is of this
// generation, it is neither the package nor inside it, and it can be written.
#include "Updater/preflight.h"

#include <algorithm>
#include <utility>

#include "Updater/folder_checks.h"
#include "Updater/updater_constants.h"
#include "platform/unique_handle.h"
#include "shared/identifiers.h"

namespace updater {
namespace {

// "AppPath4" as text, or empty when it is not recorded. A value that does not fit
// the buffer, any failed query, and any type but a plain string count as not
// recorded: the folder becomes the target of every copy, so it is taken only as
// the text the main application writes.
os::String ReadInstallationFolder() {
    os::UniqueKey key;
    if (os::RegOpenKeyExW(os::HKeyLocalMachine(), ids::kInstallKey, 0, kInstallKeyAccess, key.put()) != 0) return {};
    os::Char buffer[kAppPathBufferChars] = {};
    os::Dword type = 0;
    os::Dword size = sizeof buffer;
    if (os::RegQueryValueExW(key.get(), ids::kInstallPathValue, &type, buffer, &size) != 0) return {};
    if (type != os::kRegSz) return {};
    // Up to the first NUL, and never beyond what the query filled.
    const std::size_t filled = std::min<std::size_t>(size, sizeof buffer) / sizeof(os::Char);
    return os::String(buffer, std::find(buffer, buffer + filled, u'\0'));
}

bool IsCurrentGeneration(const os::String& appFolder) {
    os::UniqueKey remotes;  // its presence is the mark; it is closed again at once
    if (os::RegOpenKeyExW(os::HKeyLocalMachine(), ids::kRemotesKey, 0, kInstallKeyAccess, remotes.put()) == 0)
        return true;
    return appFolder.find(kCurrentGenerationMark) != os::String::npos;
}

PreflightResult Refuse(PreflightResult result, const os::Char* message) {
    result.refusal = message;
    return result;
}

}  // namespace

PreflightResult CheckPackageAndInstallation() {
    PreflightResult result;
    // Any entry of that name will do, a folder too.
    if (os::GetFileAttributesW((result.sourceFolder + ids::kMainExecutable).c_str()) == os::kInvalidFileAttributes)
        return Refuse(std::move(result), kMessageNoExecutable);

    os::String& appFolder = result.appFolder;
    appFolder = ReadInstallationFolder();
    if (appFolder.empty()) return Refuse(std::move(result), kMessageNoAppPath);
    if (appFolder.back() != u'\\') appFolder += u'\\';
    // Gone (an uninstall, a moved installation, a lost drive) or a file: every copy would fail.
    if (!IsExistingFolder(appFolder)) return Refuse(std::move(result), kMessageNoAppPath);

    if (!IsCurrentGeneration(appFolder)) return Refuse(std::move(result), kMessageNotVersion5);

    switch (PlaceAgainstPackage(appFolder)) {
        case PlaceOfInstallation::Apart: break;
        case PlaceOfInstallation::ThePackage: return Refuse(std::move(result), kMessageRunFromInstallation);
        case PlaceOfInstallation::InsideThePackage: return Refuse(std::move(result), kMessageInstallationInPackage);
        case PlaceOfInstallation::Unknown: return Refuse(std::move(result), kMessageNoAppPath);
    }
    // Last, as the only check that writes: any earlier refusal leaves no trace.
    if (RefusesNewFiles(appFolder)) return Refuse(std::move(result), kMessageNeedsAdministrator);
    return result;
}

}  // namespace updater
