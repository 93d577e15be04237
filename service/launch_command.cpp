#include "service/launch_command.h"

#include <string>

#include "platform/os.h"
#include "service/progress_trace.h"
#include "shared/identifiers.h"

namespace service {
namespace {

using Traits = std::char_traits<os::Char>;

// Asked for two less than the buffer holds, as the service always has.
constexpr os::Dword kPathCharsAsked = 510;

void CutAtLastBackslash(os::Char* path) {
    os::Char* last = nullptr;
    for (os::Char* c = path; *c; ++c)
        if (*c == u'\\') last = c;
    if (last) *last = 0;  // no backslash: the string stays whole
}

// "C:" alone names the current folder of drive C (for a service, the system folder), not its root.
bool IsBareDrive(const os::Char* folder) {
    const auto letter = static_cast<os::Char>(folder[0] | 0x20);  // lower case for letters
    return letter >= u'a' && letter <= u'z' && folder[1] == u':' && folder[2] == 0;
}

// "<folder>\TarnVosk.exe" in double quotes; false when that does not fit with its NUL.
bool BuildCommandLine(const os::Char* folder, LaunchBuffer& commandLine) {
    const std::size_t folderLength = Traits::length(folder);
    const std::size_t exeLength = Traits::length(ids::kMainExecutable);
    const std::size_t total = 1 + folderLength + 1 + exeLength + 1;  // quote, folder, '\', exe, quote
    if (total + 1 > commandLine.size()) return false;
    os::Char* out = commandLine.data();
    *out++ = u'"';
    out = Traits::copy(out, folder, folderLength) + folderLength;
    *out++ = u'\\';
    out = Traits::copy(out, ids::kMainExecutable, exeLength) + exeLength;
    *out++ = u'"';
    *out = 0;
    return true;
}

}  // namespace

os::Dword PrepareLaunch(LaunchBuffers& buffers) {
    os::Char* folder = buffers.folder.data();
    if (const os::Dword length = os::GetModuleFileNameW(nullptr, folder, kPathCharsAsked); length != 0) {
        // Filling the whole buffer means the path was cut off; it is still traced, as far as it goes.
        const bool cutOff = length >= kPathCharsAsked;
        if (cutOff) folder[kPathCharsAsked - 1] = 0;
        TraceProgress(progress::kModulePathObtained);
        TracePath(folder);
        if (cutOff) return os::kErrorFilenameExcedRange;
        CutAtLastBackslash(folder);
    } else if (const os::Dword needed = os::GetCurrentDirectoryW(kPathCharsAsked, folder); needed != 0) {
        // A folder that did not fit comes back as the size it needs, with nothing written.
        const bool didNotFit = needed >= kPathCharsAsked;
        if (didNotFit) folder[0] = 0;
        TraceProgress(progress::kCurrentFolderObtained);
        TracePath(folder);
        if (didNotFit) return os::kErrorFilenameExcedRange;
    } else {
        return os::kErrorSuccess;
    }
    Traits::copy(buffers.workingFolder.data(), folder, Traits::length(folder) + 1);
    // A drive root keeps its backslash as working folder; the command line is built without it.
    if (IsBareDrive(folder)) Traits::copy(buffers.workingFolder.data() + 2, u"\\", 2);
    if (!BuildCommandLine(folder, buffers.commandLine)) return os::kErrorFilenameExcedRange;
    return os::kErrorSuccess;
}

}  // namespace service
