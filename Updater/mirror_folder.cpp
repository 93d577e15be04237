#include "Updater/mirror_folder.h"

#include <algorithm>
#include <utility>

#include "Updater/updater_constants.h"
#include "platform/unique_handle.h"
#include "shared/identifiers.h"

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

// What one call of MirrorFolder counts, into its result and the process-wide counts,
// and whom it tells of a failure.
class Tally {
public:
    Tally(bool unattended, const ReportMirrorFailure& report, const ReportMirrorFailure& record)
        : unattended_(unattended), report_(report), record_(record) {}

    void Tried() {
        ++g_filesTotal;
        ++result_.tried;
    }
    void Copied() {
        ++g_filesCopied;
        ++result_.copied;
    }
    void Failed(const os::String& path, os::Dword error, int attempts) {
        result_.failures.push_back({path, error, attempts});
        // Recorded before it is shown: a message box can wait for a long time.
        if (record_) record_(result_.failures.back());
        if (!unattended_ && report_) report_(result_.failures.back());
    }
    // A sub-folder's counts and failures, already reported.
    void Add(MirrorResult sub) {
        result_.tried += sub.tried;
        result_.copied += sub.copied;
        for (auto& failure : sub.failures) result_.failures.push_back(std::move(failure));
    }
    MirrorResult Result() && { return std::move(result_); }

private:
    const bool unattended_;
    const ReportMirrorFailure& report_;
    const ReportMirrorFailure& record_;
    MirrorResult result_;
};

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

// Windows takes a window for hung, ghosts it "(Not Responding)" and offers to end the
// program, once its thread has neither waited for input nor looked at its queue for
// 5 seconds; an updater ended mid-copy leaves the service stopped and the installation
// half new. A look that takes nothing out keeps the dialog alive: queued input (a
// Cancel) still waits for the dialog's loop, after this step.
void LookAtTheQueue() {
    os::Msg msg;
    os::PeekMessageW(&msg, nullptr, 0, 0, os::kPmNoRemove);  // what is waiting does not matter
}

// When the queue was last looked at, over the whole mirror: between files a look is due
// only once kQueueLookIntervalMs have gone by, as most copies take a millisecond or less.
// Each look also tells progress how many files have been tried, so the dialog's bar is
// set and painted no more often than the queue is looked at.
class QueueWatch {
public:
    QueueWatch() = default;
    explicit QueueWatch(const ShowMirrorProgress& progress) : progress_(progress ? &progress : nullptr) {}

    void LookIfDue() {
        if (!looked_ || os::GetTickCount64() - lastLook_ >= kQueueLookIntervalMs) LookNow();
    }
    void LookNow() {
        LookAtTheQueue();
        if (progress_) (*progress_)(filesTried);
        lastLook_ = os::GetTickCount64();
        looked_ = true;
    }

    std::uint32_t filesTried = 0;  // over the whole mirror, for progress

private:
    const ShowMirrorProgress* progress_ = nullptr;
    std::uint64_t lastLook_ = 0;
    bool looked_ = false;
};

// What the whole mirror carries from file to file.
struct Walk {
    explicit Walk(const ShowMirrorProgress& progress) : watch(progress) {}
    QueueWatch watch;
    // Explorer marks every file it unpacks from a downloaded archive, and CopyFileW copies
    // the mark: the installed copies then lose it again. Asked once, of the package's
    // main executable, since a removal per file is a look-up per file even where there
    // is no mark, as in a package a deployment tool brought.
    bool removeDownloadMarks = false;
};

// The package's file carries the download mark (its Zone.Identifier stream is there).
bool CarriesDownloadMark(const os::String& path) {
    return os::GetFileAttributesW((path + kDownloadMarkStream).c_str()) != os::kInvalidFileAttributes;
}

// A copy whose mark cannot be removed is ignored: the file is in place, only marked, so
// neither the counts nor the messages change.
void RemoveDownloadMark(const os::String& destPath) {
    os::DeleteFileW((destPath + kDownloadMarkStream).c_str());
}

bool Copy(Walk& walk, const os::String& sourcePath, const os::String& destPath, os::Dword& error) {
    if (os::CopyFileW(sourcePath.c_str(), destPath.c_str(), os::kFalse)) {
        if (walk.removeDownloadMarks) RemoveDownloadMark(destPath);
        return true;
    }
    error = os::GetLastError();
    return false;
}

void CopyWithRetries(Tally& tally, Walk& walk, const os::String& sourcePath, const os::String& destPath) {
    tally.Tried();
    ++walk.watch.filesTried;
    walk.watch.LookIfDue();  // the copies of a whole package take minutes
    os::Dword error = 0;
    int attempt = 0;
    for (; attempt < kCopyAttempts; ++attempt) {
        // The attributes are looked at only once a copy was refused, so that the usual
        // copy costs nothing more; in every attempt, as something may set them again.
        // A clear that fails is not reported: the copy's own failure is.
        if (Copy(walk, sourcePath, destPath, error) ||
            (error == os::kErrorAccessDenied && ClearBlockingAttributes(destPath) &&
             Copy(walk, sourcePath, destPath, error))) {
            tally.Copied();
            return;
        }
        walk.watch.LookNow();  // and before each pause: 40 of them are 40 seconds
        os::Sleep(kCopyRetryPauseMs);  // after the last failure too
    }
    tally.Failed(destPath, error, attempt);
}

// A folder whose listing could not be had in full counts as one entry tried and not
// copied, reported under its installation-side path, so the update is judged incomplete.
void CountUnlistedFolder(Tally& tally, const os::String& dest, os::Dword error) {
    tally.Tried();
    tally.Failed(dest, error, 0);
}

MirrorResult MirrorTree(const os::String& source, const os::String& dest, bool unattended,
                        const ReportMirrorFailure& report, const ReportMirrorFailure& record, Walk& walk) {
    Tally tally(unattended, report, record);
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW((source + u"*.*").c_str(), &data));
    if (!find) {
        CountUnlistedFolder(tally, dest, os::GetLastError());
        return std::move(tally).Result();
    }
    do {
        const os::String name = NameOf(data);
        const os::String sourcePath = source + name;
        const os::String destPath = dest + name;
        if (data.fileAttributes & os::kFileAttributeDirectory) {
            // ".", ".." and every folder whose name starts with a dot stay out.
            if (name.empty() || name.front() == u'.') continue;
            os::CreateDirectoryW(destPath.c_str());  // existing is fine; a failure shows in the copies below
            tally.Add(MirrorTree(sourcePath + u"\\", destPath + u"\\", unattended, report, record, walk));
            continue;
        }
        if (IsSkipped(sourcePath, name)) continue;
        CopyWithRetries(tally, walk, sourcePath, destPath);
    } while (os::FindNextFileW(find.get(), &data));
    // Only ERROR_NO_MORE_FILES ends a listing; any other error broke it off.
    if (const os::Dword error = os::GetLastError(); error != os::kErrorNoMoreFiles)
        CountUnlistedFolder(tally, dest, error);
    return std::move(tally).Result();
}

// The files below source that the mirror would try.
std::uint32_t CountTree(const os::String& source, QueueWatch& watch) {
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW((source + u"*.*").c_str(), &data));
    if (!find) return 0;
    std::uint32_t files = 0;
    do {
        watch.LookIfDue();
        const os::String name = NameOf(data);
        if (data.fileAttributes & os::kFileAttributeDirectory) {
            if (name.empty() || name.front() == u'.') continue;
            files += CountTree(source + name + u"\\", watch);
            continue;
        }
        if (!IsSkipped(source + name, name)) ++files;
    } while (os::FindNextFileW(find.get(), &data));
    return files;
}

}  // namespace

std::uint32_t CountPackageFiles(const os::String& source) {
    QueueWatch watch;
    return CountTree(source, watch);
}

MirrorResult MirrorFolder(const os::String& source, const os::String& dest, bool unattended,
                          const ReportMirrorFailure& report, const ReportMirrorFailure& record,
                          const ShowMirrorProgress& progress) {
    Walk walk(progress);
    walk.removeDownloadMarks = CarriesDownloadMark(source + ids::kMainExecutable);
    return MirrorTree(source, dest, unattended, report, record, walk);
}
