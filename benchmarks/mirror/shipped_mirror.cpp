#include "shipped_mirror.h"

#include "shipped_terms.h"
#include "stopwatch.h"

namespace bench {

CopyResult ShippedMirror(const wchar_t* dest) { return ShippedMirrorFrom(L"", dest); }

CopyResult ShippedMirrorFrom(const wchar_t* source, const wchar_t* dest) {
    const os::String sourceFolder = Text(source);
    const os::String destFolder = Text(dest) + u"\\";

    const Stopwatch stopwatch;
    // Unattended, as from a service: a file that fails is counted and returned, and
    // nobody is asked to answer a message about it.
    const updater::MirrorResult mirrored = MirrorFolder(sourceFolder, destFolder, /*unattended=*/true, {});
    return ResultOf(mirrored, stopwatch.Seconds());
}

}  // namespace bench
