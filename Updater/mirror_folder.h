// Copies the update package's tree over the installation folder.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/os_types.h"

// Files the mirror tried to copy, and those it copied, over every run in the process.
// Never reset.
extern std::uint32_t g_filesTotal;
extern std::uint32_t g_filesCopied;

namespace updater {

// A file that failed its 40 attempts, or a folder whose listing could not be had in
// full: its installation-side path (a folder's ending with a backslash) and the last error.
struct MirrorFailure {
    os::String path;
    os::Dword error = 0;
    int attempts = 0;  // the copies tried on the file; 0 for a folder, whose listing is not retried
};

// What one call met, its sub-folders included.
struct MirrorResult {
    std::uint32_t tried = 0;
    std::uint32_t copied = 0;
    std::vector<MirrorFailure> failures;

    bool Complete() const { return tried == copied; }
};

// Told of each failure as it happens, so that it can be shown or recorded while the
// mirror goes on.
using ReportMirrorFailure = std::function<void(const MirrorFailure&)>;

// Told how many files the mirror has tried so far (copied or not, the one it is at
// included), at each of its looks at the queue: once a quarter second has gone by
// between files, and before each pause on a locked file. Folders that could not be
// listed are not among them.
using ShowMirrorProgress = std::function<void(std::uint32_t filesTried)>;


}  // namespace updater

// source: "" for the working folder, else a sub-folder ending with a backslash;
// dest: the matching installation folder, ending with a backslash. Creates missing
// sub-folders, overwrites, never deletes; skips the updater and the runtime
// libraries; gives a locked file 40 one-second attempts, looking at the thread's
// message queue between files (once a quarter second has gone by) and before each
// pause, so that Windows does not take the dialog that runs it for hung. When the
// package's TarnVosk.exe carries the download mark, every installed copy has it removed.
// A folder that cannot be listed in full counts as one entry tried and not copied. Each
// failure goes first to record, always, then to report, unless the run is unattended,
// where nobody could be told. progress, where given, is told how far the copy has come.
updater::MirrorResult MirrorFolder(const os::String& source, const os::String& dest, bool unattended,
                                   const updater::ReportMirrorFailure& report,
                                   const updater::ReportMirrorFailure& record = {},
                                   const updater::ShowMirrorProgress& progress = {});

// The files MirrorFolder(source, ...) would try, by the same rules: the updater, the
// runtime libraries and dot-folders left out. A folder that cannot be listed counts
// nothing, one whose listing breaks off counts what it listed. Looks at the queue as the
// mirror does, so a long listing does not leave the dialog hung either.
std::uint32_t CountPackageFiles(const os::String& source);
