#include "Updater/mirror_folder.h"

#include <algorithm>

#include "Updater/framework/afx_format.h"
#include "Updater/framework/afx_message_box.h"
#include "Updater/updater_app.h"
#include "Updater/updater_constants.h"
#include "platform/unique_handle.h"

using namespace updater;

std::uint32_t g_filesTotal = 0;
std::uint32_t g_filesCopied = 0;

namespace {

// Case-sensitive on purpose: the rules name the files exactly as they ship.
bool IsSkipped(const os::String& sourcePath, const os::String& name) {
    for (const os::Char* library : kRuntimeLibraries)
        if (sourcePath.find(library) != os::String::npos) return true;
    return name == kUpdaterFileName;
}

os::String NameOf(const os::FindData& data) {
    const os::Char* end = std::find(data.fileName, data.fileName + os::kMaxPath, u'\0');
    return os::String(data.fileName, end);
}

void CopyWithRetries(const os::String& sourcePath, const os::String& destPath) {
    ++g_filesTotal;
    os::Dword error = 0;
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        if (os::CopyFileW(sourcePath.c_str(), destPath.c_str(), os::kFalse)) {
            ++g_filesCopied;
            return;
        }
        error = os::GetLastError();
        os::Sleep(kCopyRetryPauseMs);  // after the last failure too
    }
    if (!IsUnattended())
        AfxMessageBox(AfxFormat(kMessageCopyFailed, {destPath, std::int64_t{error}}), 0, 0);
}

}  // namespace

void MirrorFolder(const os::String& source, const os::String& dest) {
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW((source + u"*.*").c_str(), &data));
    if (!find) return;  // a folder that cannot be searched is left out
    do {
        const os::String name = NameOf(data);
        const os::String sourcePath = source + name;
        const os::String destPath = dest + name;
        if (data.fileAttributes & os::kFileAttributeDirectory) {
            // ".", ".." and every folder whose name starts with a dot stay out.
            if (name.empty() || name.front() == u'.') continue;
            os::CreateDirectoryW(destPath.c_str());  // existing is fine; a failure shows in the copies below
            MirrorFolder(sourcePath + u"\\", destPath + u"\\");
            continue;
        }
        if (IsSkipped(sourcePath, name)) continue;
        CopyWithRetries(sourcePath, destPath);
    } while (os::FindNextFileW(find.get(), &data));
}
