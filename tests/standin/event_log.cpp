#include "event_log.h"

#include <windows.h>

#include <cstdio>
#include <utility>

namespace standin {

EventLog::EventLog(std::wstring path) : path_(std::move(path)) {}

void EventLog::Line(const std::string& key, const std::string& value) const {
    std::string line = std::to_string(::GetCurrentProcessId()) + " " + key;
    if (!value.empty()) line += " " + value;
    line += "\n";
    // Opened per line with full sharing, so tests read it while the stand-in runs.
    HANDLE file = ::CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    char pair[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        if (i) text += ' ';
        text += pair;
    }
    return text;
}

}  // namespace standin
