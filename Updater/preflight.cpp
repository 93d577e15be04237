// Pre-flight checks: the package holds the main executable, the main application
// has recorded an installation folder that is there, the installation is of this
// generation, it is neither the package nor inside it, and it can be written.
#include <algorithm>

#include "Updater/folder_checks.h"
#include "Updater/framework/afx_message_box.h"
#include "Updater/updater_app.h"
#include "Updater/updater_constants.h"
#include "Updater/updater_dlg.h"
#include "platform/unique_handle.h"
#include "shared/identifiers.h"

using namespace updater;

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

}  // namespace

bool CUpdaterDlg::CheckPackageAndInstallation() {
    m_sourceFolder.clear();
    // Any entry of that name will do, a folder too.
    if (os::GetFileAttributesW((m_sourceFolder + ids::kMainExecutable).c_str()) == os::kInvalidFileAttributes)
        return Refuse(kMessageNoExecutable);

    m_appFolder = ReadInstallationFolder();
    if (m_appFolder.empty()) return Refuse(kMessageNoAppPath);
    if (m_appFolder.back() != u'\\') m_appFolder += u'\\';
    // Gone (an uninstall, a moved installation, a lost drive) or a file: every copy would fail.
    if (!IsExistingFolder(m_appFolder)) return Refuse(kMessageNoAppPath);

    if (!IsCurrentGeneration(m_appFolder)) return Refuse(kMessageNotVersion5);

    switch (PlaceAgainstPackage(m_appFolder)) {
        case PlaceOfInstallation::Apart: break;
        case PlaceOfInstallation::ThePackage: return Refuse(kMessageRunFromInstallation);
        case PlaceOfInstallation::InsideThePackage: return Refuse(kMessageInstallationInPackage);
        case PlaceOfInstallation::Unknown: return Refuse(kMessageNoAppPath);
    }
    // Last, as the only check that writes: any earlier refusal leaves no trace.
    if (RefusesNewFiles(m_appFolder)) return Refuse(kMessageNeedsAdministrator);
    return true;
}

bool CUpdaterDlg::Refuse(const os::Char* message) {
    if (!IsUnattended()) AfxMessageBox(message, 0, 0);
    EndDialog(0);
    return false;
}
