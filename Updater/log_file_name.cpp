#include "Updater/log_file_name.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace updater {
namespace {

bool IsDigits(const os::String& text) {
    return !text.empty() && text.size() <= 18 &&  // fits the number it is read into
           std::all_of(text.begin(), text.end(), [](os::Char c) { return c >= u'0' && c <= u'9'; });
}

unsigned long long Number(const os::String& digits) {
    unsigned long long value = 0;
    for (const os::Char c : digits) value = value * 10 + static_cast<unsigned>(c - u'0');
    return value;
}

}  // namespace

os::String LogFileName(const os::SystemTime& t, os::Dword processId, unsigned attempt) {
    char name[80];
    std::snprintf(name, sizeof name, "updater-%04u%02u%02u-%02u%02u%02u-%lu", unsigned{t.year}, unsigned{t.month},
                  unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second},
                  static_cast<unsigned long>(processId));
    std::string text = name;
    if (attempt > 1) text += "-" + std::to_string(attempt);
    text += ".log";
    return os::String(text.begin(), text.end());
}

bool LogRank::operator<(const LogRank& other) const {
    return std::tie(time, processId, suffix) < std::tie(other.time, other.processId, other.suffix);
}

std::optional<LogRank> RankOfLog(const os::String& name) {
    // updater-YYYYMMDD-HHMMSS-<pid>[-<suffix>].log
    static const os::String kStart = u"updater-", kEnd = u".log";
    constexpr std::size_t kTime = 8, kPid = 24;  // where the time and the process id start
    if (name.size() < kPid + 1 + kEnd.size() || name.compare(0, kStart.size(), kStart) != 0) return std::nullopt;
    if (name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0) return std::nullopt;
    const os::String date = name.substr(kTime, 8), clock = name.substr(kTime + 9, 6);
    if (!IsDigits(date) || name[16] != u'-' || !IsDigits(clock) || name[23] != u'-') return std::nullopt;
    const os::String numbers = name.substr(kPid, name.size() - kEnd.size() - kPid);
    const auto dash = numbers.find(u'-');
    const os::String pid = numbers.substr(0, dash);
    if (!IsDigits(pid)) return std::nullopt;
    LogRank rank{name.substr(kTime, 15), Number(pid), 1};
    if (dash == os::String::npos) return rank;
    const os::String suffix = numbers.substr(dash + 1);
    // Only what LogFileName gives: a second try or later, written without leading zeros.
    if (!IsDigits(suffix) || suffix[0] == u'0' || Number(suffix) < 2) return std::nullopt;
    rank.suffix = Number(suffix);
    return rank;
}

}  // namespace updater
