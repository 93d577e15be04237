#include "shipped_mirror.h"

#include <cwchar>

#include "Updater/mirror_folder.h"
#include "stopwatch.h"

namespace bench {
namespace {

os::String Text(const wchar_t* text) {
    const auto* begin = reinterpret_cast<const os::Char*>(text);
    return os::String(begin, begin + std::wcslen(text));
}

}  // namespace

CopyResult ShippedMirror(const wchar_t* dest) { return ShippedMirrorFrom(L"", dest); }

CopyResult ShippedMirrorFrom(const wchar_t* source, const wchar_t* dest) {
    const os::String sourceFolder = Text(source);
    const os::String destFolder = Text(dest) + u"\\";

    const Stopwatch stopwatch;
    // Unattended, as from a service: a file that fails is counted and returned, and
    // nobody is asked to answer a message about it.
    const updater::MirrorResult mirrored = MirrorFolder(sourceFolder, destFolder, /*unattended=*/true, {});
    CopyResult result;
    result.seconds = stopwatch.Seconds();
    result.filesTried = mirrored.tried;
    result.filesCopied = mirrored.copied;
    result.ok = mirrored.Complete();
    return result;
}

}  // namespace bench
