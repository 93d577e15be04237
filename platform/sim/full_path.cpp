#include "platform/sim/full_path.h"

#include <vector>

#include "platform/os.h"
#include "platform/sim/text.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

bool IsDriveLetter(os::Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool HasDrive(const os::String& path) { return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':'; }
bool IsFullyQualified(const os::String& path) {
    return (HasDrive(path) && path.size() >= 3 && path[2] == u'\\') || path.rfind(u"\\\\", 0) == 0;
}

// "\\server\share" (or "\\.\device") and the rest after it.
std::pair<os::String, os::String> SplitUncRoot(const os::String& path) {
    const bool device = path.size() >= 4 && path[2] == u'.' && path[3] == u'\\';
    std::size_t end = path.find(u'\\', 2);
    if (!device && end != os::String::npos) end = path.find(u'\\', end + 1);
    if (end == os::String::npos) return {path, u""};
    return {path.substr(0, end), path.substr(end)};
}

// The segments of rest with "." and ".." applied and their dots and spaces trimmed.
std::vector<os::String> Segments(const os::String& rest) {
    const bool endsWithSeparator = !rest.empty() && rest.back() == u'\\';
    const auto parts = SplitPath(rest);  // runs of separators collapse here
    std::vector<os::String> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        os::String part = parts[i];
        if (part == u".") continue;
        if (part == u"..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        if (i + 1 == parts.size() && !endsWithSeparator) {
            while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
            if (part.empty()) continue;
        } else if (part.size() >= 2 && part.back() == u'.' && part[part.size() - 2] != u'.') {
            part.pop_back();
        }
        out.push_back(std::move(part));
    }
    return out;
}

os::String Join(const os::String& root, const os::String& rest, bool driveRoot) {
    const auto segments = Segments(rest);
    const bool endsWithSeparator = !rest.empty() && rest.back() == u'\\';
    os::String full = root;
    for (const auto& segment : segments) full += u"\\" + segment;
    if (segments.empty() ? (driveRoot || endsWithSeparator) : endsWithSeparator) full += u'\\';
    return full;
}

}  // namespace

std::optional<os::String> FullPathOf(const os::String& input, os::Dword* error) {
    auto fail = [error](os::Dword code) -> std::optional<os::String> {
        if (error) *error = code;
        return std::nullopt;
    };
    if (input.empty()) return fail(os::kErrorInvalidName);
    os::String path = input;
    for (auto& c : path)
        if (c == u'/') c = u'\\';
    if (path.rfind(u"\\\\?\\", 0) == 0) return path;  // a verbatim path is handed on as it stands

    if (path.rfind(u"\\\\", 0) == 0) {
        const auto [root, rest] = SplitUncRoot(path);
        return Join(root, rest, false);
    }
    if (HasDrive(path) && path.size() >= 3 && path[2] == u'\\') return Join(path.substr(0, 2), path.substr(2), true);

    // Everything else is taken from the current folder.
    const auto& cwd = world().processes.currentDirectory;
    if (cwd && !IsFullyQualified(*cwd)) return fail(os::kErrorPathNotFound);  // a set-up the platform never has
    if (HasDrive(path)) {
        // "D:name": the current folder when it is on that drive, else that drive's root
        // (a process keeps no other drive's folder unless its environment says so).
        const bool sameDrive = cwd && HasDrive(*cwd) && EqualNoCase(cwd->substr(0, 1), path.substr(0, 1));
        const os::String rest = path.substr(2);
        if (!sameDrive) return FullPathOf(path.substr(0, 2) + u"\\" + rest, error);
        return FullPathOf(rest.empty() ? *cwd : *cwd + u"\\" + rest, error);
    }
    if (!cwd) return fail(world().processes.currentDirectoryError);
    if (path[0] == u'\\') {
        // Rooted: on the current folder's drive or share.
        const os::String root = HasDrive(*cwd) ? cwd->substr(0, 2) : SplitUncRoot(*cwd).first;
        return FullPathOf(root + path, error);
    }
    return FullPathOf(*cwd + u"\\" + path, error);
}

}  // namespace sim

namespace os {

Dword GetFullPathNameW(const Char* fileName, Dword bufferLength, Char* buffer, Char** filePart) {
    auto lock = sim::Lock();
    Dword error = kErrorSuccess;
    const auto full = sim::FullPathOf(fileName ? String(fileName) : String(), &error);
    if (!full) {
        sim::SetLastError(error);
        return 0;
    }
    const auto length = static_cast<Dword>(full->size());
    if (length + 1 > bufferLength || !buffer) return length + 1;  // the size it needs, NUL included
    full->copy(buffer, length);
    buffer[length] = 0;
    if (filePart) *filePart = full->back() == u'\\' ? nullptr : buffer + full->rfind(u'\\') + 1;
    return length;
}

}  // namespace os
