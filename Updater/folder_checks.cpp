#include "Updater/folder_checks.h"

#include <optional>
#include <vector>

#include "Updater/updater_constants.h"
#include "platform/unique_handle.h"

namespace updater {
namespace {

// The full path of folder, ending with a backslash.
std::optional<os::String> FullFolderPath(const os::String& folder) {
    std::vector<os::Char> buffer(os::kMaxPath);
    for (int tries = 0; tries < 2; ++tries) {
        const auto size = static_cast<os::Dword>(buffer.size());
        const os::Dword length = os::GetFullPathNameW(folder.c_str(), size, buffer.data(), nullptr);
        if (length == 0) return std::nullopt;
        if (length < size) {
            os::String full(buffer.data(), length);
            if (full.back() != u'\\') full += u'\\';
            return full;
        }
        buffer.resize(length);  // the size it asked for, NUL included
    }
    return std::nullopt;
}

bool StartsWithNoCase(const os::String& text, const os::String& prefix) {
    return text.size() >= prefix.size() &&
           os::CompareStringOrdinal(text.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                    static_cast<int>(prefix.size()), os::kTrue) == os::kCstrEqual;
}

}  // namespace

bool IsExistingFolder(const os::String& folder) {
    const os::Dword attributes = os::GetFileAttributesW(folder.c_str());
    return attributes != os::kInvalidFileAttributes && (attributes & os::kFileAttributeDirectory) != 0;
}

PlaceOfInstallation PlaceAgainstPackage(const os::String& appFolder) {
    const auto installation = FullFolderPath(appFolder);
    const auto package = FullFolderPath(u".");  // package paths are relative to the working folder
    if (!installation || !package) return PlaceOfInstallation::Unknown;
    // Both end with a backslash, so C:\Package2\ is not taken for a folder inside C:\Package\.
    if (!StartsWithNoCase(*installation, *package)) return PlaceOfInstallation::Apart;
    return installation->size() == package->size() ? PlaceOfInstallation::ThePackage
                                                    : PlaceOfInstallation::InsideThePackage;
}

bool RefusesNewFiles(const os::String& folder) {
    os::UniqueFile probe(os::CreateFileW((folder + kWriteProbeFileName).c_str(), os::kGenericWrite | os::kDelete, 0,
                                         os::kCreateNew, os::kFileAttributeTemporary | os::kFileFlagDeleteOnClose));
    if (probe) return false;  // closing it deletes it
    return os::GetLastError() == os::kErrorAccessDenied;
}

}  // namespace updater
