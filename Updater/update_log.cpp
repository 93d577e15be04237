#include "Updater/update_log.h"

#include <cstdio>

#include "Updater/process_rights.h"
#include "Updater/updater_constants.h"

namespace updater {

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
    const RunningAs rights = CurrentRights();
    auto folder = LogFolder::Open(rights);
    // A run that cannot read its token is taken as privileged; where it cannot use the
    // privileged runs' folder it is a standard user's, and logs in its own profile instead.
    if (!folder && rights == RunningAs::Unknown) folder = LogFolder::Open(RunningAs::Standard);
    if (!folder) return {};
    os::SystemTime start{};
    os::GetLocalTime(&start);
    const os::Dword processId = os::GetCurrentProcessId();
    // A name that is taken (a run of the same second and process id before a restart, or
    // a file made in advance to keep this run from logging) is never opened: the next is tried.
    for (unsigned attempt = 1; attempt <= kLogNameTries; ++attempt) {
        const os::String name = LogFileName(start, processId, attempt);
        os::UniqueFile file;
        const os::NtStatus status = folder->CreateLog(name, file);
        if (status == os::kStatusObjectNameCollision) continue;
        if (!file) return {};
        folder->DeleteOldLogs(name);
        os::UniqueFile latest;
        folder->ReplaceLatest(kLatestLogName, latest);  // without it, the run's own log still has every line
        return UpdateLog(std::move(*folder), std::move(file), std::move(latest));
    }
    return {};
}

void UpdateLog::Write(const std::string& text) {
    if (!file_) return;
    os::SystemTime now{};
    os::GetLocalTime(&now);
    const std::string line = TimeStamp(now) + ' ' + text + "\r\n";
    os::Dword written = 0;
    // A line that cannot be written is lost, and the update goes on as without a log.
    for (const os::UniqueFile* file : {&file_, &latest_}) {
        if (!*file || !os::WriteFile(file->get(), line.data(), static_cast<os::Dword>(line.size()), &written))
            continue;
        os::FlushFileBuffers(file->get());  // on disk before the next step: a killed run keeps it
    }
}

}  // namespace updater
