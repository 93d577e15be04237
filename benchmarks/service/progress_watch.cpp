#include "progress_watch.h"

#include "common/precise_clock.h"
#include "support/names.h"

namespace bench {
namespace {

// Where the service host leaves its step codes.
using e2e::kProductKey;
using e2e::kProgressValue;

}  // namespace

ProgressWatch::ProgressWatch(DWORD& error)
    : changed_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)), stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!changed_ || !stop_) {
        error = ::GetLastError();
        return;
    }
    // Created if no service run has made it yet: notifications need the key to exist.
    const LONG opened = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey.c_str(), 0, nullptr, 0,
                                          KEY_NOTIFY | KEY_QUERY_VALUE | KEY_WOW64_64KEY, nullptr, &key_, nullptr);
    if (opened != ERROR_SUCCESS) {
        key_ = nullptr;
        error = static_cast<DWORD>(opened);
        return;
    }
    error = 0;
    thread_ = std::thread([this] { Watch(); });
}

ProgressWatch::~ProgressWatch() {
    if (thread_.joinable()) {
        ::SetEvent(stop_.get());
        thread_.join();
    }
    if (key_) ::RegCloseKey(key_);
}

void ProgressWatch::Record() {
    const std::uint64_t at = common::PreciseNow();
    DWORD code = 0;
    DWORD size = sizeof code;
    DWORD type = 0;
    if (::RegQueryValueExW(key_, kProgressValue.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&code), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return;
    std::lock_guard guard(lock_);
    if (seen_.empty() || seen_.back().code != code) seen_.push_back({code, at});
}

void ProgressWatch::Watch() {
    const HANDLE waits[] = {changed_.get(), stop_.get()};
    for (;;) {
        if (::RegNotifyChangeKeyValue(key_, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed_.get(), TRUE) != ERROR_SUCCESS)
            return;
        Record();  // what was written before this arming
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
        Record();
    }
}

std::optional<std::uint64_t> ProgressWatch::FirstSeen(std::initializer_list<DWORD> codes, std::uint64_t after) const {
    std::lock_guard guard(lock_);
    for (const Seen& seen : seen_) {
        if (seen.at <= after) continue;
        for (const DWORD code : codes)
            if (seen.code == code) return seen.at;
    }
    return std::nullopt;
}

}  // namespace bench
