#include "shipped_mirror.h"

#include <cwchar>

#include "Updater/mirror_folder.h"
#include "Updater/updater_app.h"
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
    // Unattended, as from a service: a file that fails is counted and never
    // shown in a message box that would hold the benchmark up.
    CUpdaterApp app;
    app.m_unattended = true;

    const os::String sourceFolder = Text(source);
    const os::String destFolder = Text(dest) + u"\\";
    const std::uint32_t totalBefore = g_filesTotal;
    const std::uint32_t copiedBefore = g_filesCopied;

    const Stopwatch stopwatch;
    MirrorFolder(sourceFolder, destFolder);
    CopyResult result;
    result.seconds = stopwatch.Seconds();
    result.filesTried = g_filesTotal - totalBefore;
    result.filesCopied = g_filesCopied - copiedBefore;
    result.ok = result.filesTried == result.filesCopied;
    return result;
}

}  // namespace bench
