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

void ReportFailure(const os::String& destPath, os::Dword error) {
    if (!IsUnattended()) AfxMessageBox(AfxFormat(kMessageCopyFailed, {destPath, std::int64_t{error}}), 0, 0);
}

// CopyFileW will not overwrite a read-only or hidden file (error 5): those two go,
// the others stay, and the copy then gives the file the source's attributes. True
// when they were there and have gone.
bool ClearBlockingAttributes(const os::String& destPath) {
    constexpr os::Dword kBlocking = os::kFileAttributeReadonly | os::kFileAttributeHidden;
    constexpr os::Dword kSettable = os::kFileAttributeReadonly | os::kFileAttributeHidden | os::kFileAttributeSystem |
                                    os::kFileAttributeArchive | os::kFileAttributeTemporary |
                                    os::kFileAttributeOffline | os::kFileAttributeNotContentIndexed;
    const os::Dword attributes = os::GetFileAttributesW(destPath.c_str());
    if (attributes == os::kInvalidFileAttributes || (attributes & os::kFileAttributeDirectory)) return false;
    if (!(attributes & kBlocking)) return false;
    const os::Dword kept = attributes & kSettable & ~kBlocking;
    return os::SetFileAttributesW(destPath.c_str(), kept ? kept : os::kFileAttributeNormal) != os::kFalse;
}

bool Copy(const os::String& sourcePath, const os::String& destPath, os::Dword& error) {
    if (os::CopyFileW(sourcePath.c_str(), destPath.c_str(), os::kFalse)) return true;
    error = os::GetLastError();
    return false;
}

void CopyWithRetries(const os::String& sourcePath, const os::String& destPath) {
    ++g_filesTotal;
    os::Dword error = 0;
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        // The attributes are looked at only once a copy was refused, so that the usual
        // copy costs nothing more; in every attempt, as something may set them again.
        // A clear that fails is not reported: the copy's own failure is.
        if (Copy(sourcePath, destPath, error) ||
            (error == os::kErrorAccessDenied && ClearBlockingAttributes(destPath) && Copy(sourcePath, destPath, error))) {
            ++g_filesCopied;
            return;
        }
        os::Sleep(kCopyRetryPauseMs);  // after the last failure too
    }
    ReportFailure(destPath, error);
}

// A folder whose listing could not be had in full counts as one entry tried and not
// copied, reported under its installation-side path, so the update is judged incomplete.
void CountUnlistedFolder(const os::String& dest, os::Dword error) {
    ++g_filesTotal;
    ReportFailure(dest, error);
}

}  // namespace

void MirrorFolder(const os::String& source, const os::String& dest) {
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW((source + u"*.*").c_str(), &data));
    if (!find) return CountUnlistedFolder(dest, os::GetLastError());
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
    // Only ERROR_NO_MORE_FILES ends a listing; any other error broke it off.
    if (const os::Dword error = os::GetLastError(); error != os::kErrorNoMoreFiles) CountUnlistedFolder(dest, error);
}
