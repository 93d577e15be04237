#include "Updater/update_log.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "Updater/updater_constants.h"

namespace updater {
namespace {

struct TaskMemoryFree {
    void operator()(os::Char* memory) const { os::CoTaskMemFree(memory); }
};
using TaskString = std::unique_ptr<os::Char, TaskMemoryFree>;

bool IsDigits(const os::String& text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                       text.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](os::Char c) { return c >= u'0' && c <= u'9'; });
}

os::String Widen(const std::string& ascii) { return os::String(ascii.begin(), ascii.end()); }

// ProgramData, ending with a backslash.
std::optional<os::String> ProgramDataFolder() {
    os::Char* found = nullptr;
    const os::HResult result = os::SHGetKnownFolderPath(os::kFolderIdProgramData, 0, nullptr, &found);
    const TaskString path(found);  // freed whether the call succeeded or not
    if (result != os::kSOk || !path || !*path) return std::nullopt;
    os::String folder(path.get());
    if (folder.back() != u'\\') folder += u'\\';
    return folder;
}

// A folder of its own: not a file, and no junction or other reparse point that would
// take what is made or deleted in it somewhere else.
bool IsPlainFolder(const os::String& path) {
    const os::Dword attributes = os::GetFileAttributesW(path.c_str());
    return attributes != os::kInvalidFileAttributes && (attributes & os::kFileAttributeDirectory) &&
           !(attributes & os::kFileAttributeReparsePoint);
}

// The levels of the log folder below ProgramData, each made where missing with the
// log folder's own access list (an existing one is left as it is) and each then found a
// plain folder before the next goes in: a user may make folders in ProgramData, and a
// junction there would lead a privileged run to create and delete files elsewhere.
// False when the folder is not to be used.
bool MakeLogFolder(const os::String& base, const os::String& folder) {
    os::UniqueLocalMemory upper, logs;
    // Without its access lists no level is made: one that inherits ProgramData's would let users in.
    const bool made = os::ConvertStringSecurityDescriptorToSecurityDescriptorW(kLogFolderAccess, os::kSddlRevision1,
                                                                              upper.put(), nullptr) != 0 &&
                      os::ConvertStringSecurityDescriptorToSecurityDescriptorW(kLogsAccess, os::kSddlRevision1,
                                                                              logs.put(), nullptr) != 0;
    const std::size_t last = folder.size() - 1;  // the backslash that ends Logs
    for (std::size_t at = folder.find(u'\\', base.size()); at != os::String::npos; at = folder.find(u'\\', at + 1)) {
        const os::String level = folder.substr(0, at);
        os::SecurityAttributes attributes{sizeof(os::SecurityAttributes), at == last ? logs.get() : upper.get(),
                                          os::kFalse};
        if (made) os::CreateDirectoryW(level.c_str(), &attributes);  // one already there is fine
        if (!IsPlainFolder(level)) return false;
    }
    return true;
}

// The logs of the folder, but for this run's own, oldest first: names are the start
// times, so their order is the runs' order (the process ids only part runs of one second).
std::vector<os::String> OtherLogs(const os::String& folder, const os::String& own) {
    std::vector<os::String> logs;
    os::FindData data{};
    os::UniqueFind find(os::FindFirstFileW((folder + u"*").c_str(), &data));
    if (!find) return logs;
    do {
        os::String name(data.fileName, std::find(data.fileName, data.fileName + os::kMaxPath, u'\0'));
        // Plain files only: a folder, or a link of any kind, is nobody's log.
        if ((data.fileAttributes & (os::kFileAttributeDirectory | os::kFileAttributeReparsePoint)) ||
            !IsLogFileName(name) || name == own)
            continue;
        logs.push_back(std::move(name));
    } while (os::FindNextFileW(find.get(), &data));
    std::sort(logs.begin(), logs.end(), [](const os::String& a, const os::String& b) {
        // Same second: the shorter process id is the smaller number.
        const os::String timeA = a.substr(0, 23), timeB = b.substr(0, 23);
        if (timeA != timeB) return timeA < timeB;
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return logs;
}

void DeleteOldLogs(const os::String& folder, const os::String& own) {
    const std::vector<os::String> others = OtherLogs(folder, own);
    if (others.size() < kLogsKept) return;
    const std::size_t surplus = others.size() - (kLogsKept - 1);
    for (std::size_t i = 0; i < surplus; ++i)
        os::DeleteFileW((folder + others[i]).c_str());  // one that will not go is left for the next run
}

}  // namespace

os::String LogFileName(const os::SystemTime& t, os::Dword processId) {
    char name[64];
    std::snprintf(name, sizeof name, "updater-%04u%02u%02u-%02u%02u%02u-%lu.log", unsigned{t.year}, unsigned{t.month},
                  unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second},
                  static_cast<unsigned long>(processId));
    return Widen(name);
}

bool IsLogFileName(const os::String& name) {
    // updater-YYYYMMDD-HHMMSS-<pid>.log
    static const os::String kStart = u"updater-", kEnd = u".log";
    constexpr std::size_t kPid = 24;  // where the process id starts
    if (name.size() < kPid + 1 + kEnd.size() || name.compare(0, kStart.size(), kStart) != 0) return false;
    if (!IsDigits(name, 8, 8) || name[16] != u'-' || !IsDigits(name, 17, 6) || name[23] != u'-') return false;
    if (name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0) return false;
    return IsDigits(name, kPid, name.size() - kEnd.size() - kPid);
}

std::string TimeStamp(const os::SystemTime& t) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned{t.year}, unsigned{t.month},
                  unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second},
                  unsigned{t.milliseconds});
    return stamp;
}

std::string Utf8(const os::String& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

UpdateLog UpdateLog::Open() {
    const auto base = ProgramDataFolder();
    if (!base) return {};
    const os::String folder = *base + kLogFolderBelowProgramData;
    if (!MakeLogFolder(*base, folder)) return {};
    os::SystemTime start{};
    os::GetLocalTime(&start);
    const os::String name = LogFileName(start, os::GetCurrentProcessId());
    // New, so that no two runs share one; readable by support while the run goes on.
    os::UniqueFile file(os::CreateFileW((folder + name).c_str(), os::kGenericWrite, os::kFileShareRead,
                                        os::kCreateNew, os::kFileAttributeNormal));
    if (!file) return {};
    DeleteOldLogs(folder, name);
    return UpdateLog(std::move(file));
}

void UpdateLog::Write(const std::string& text) {
    if (!file_) return;
    os::SystemTime now{};
    os::GetLocalTime(&now);
    const std::string line = TimeStamp(now) + ' ' + text + "\r\n";
    os::Dword written = 0;
    // A line that cannot be written is lost, and the update goes on as without a log.
    if (!os::WriteFile(file_.get(), line.data(), static_cast<os::Dword>(line.size()), &written)) return;
    os::FlushFileBuffers(file_.get());  // on disk before the next step: a killed run keeps it
}

}  // namespace updater
