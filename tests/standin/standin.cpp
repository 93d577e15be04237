#include "standin.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "channels.h"
#include "common/owned_handle.h"
#include "common/precise_clock.h"
#include "common/text.h"
#include "config.h"
#include "event_log.h"
#include "main_application/behaviour.h"
#include "standin_protocol.h"

namespace standin {
namespace {

constexpr DWORD kPollMs = 20;
constexpr std::size_t kMappingBytesLogged = 16;

std::wstring OwnFolder() {
    std::vector<wchar_t> path(32768);
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring folder(path.data(), n);
    const auto slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

std::wstring CurrentFolder() {
    std::vector<wchar_t> path(32768);
    const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    return std::wstring(path.data(), n);
}

std::string UtcNow() {
    SYSTEMTIME t;
    ::GetSystemTime(&t);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

bool IsAbsolute(const std::wstring& path) {
    return (path.size() >= 2 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

// A "clock" line's value: what happened, and when on the clock every process shares.
std::string Clock(const char* what, std::uint64_t at) { return std::string(what) + " " + std::to_string(at); }

std::string Created(DWORD error) { return error ? "error " + std::to_string(error) : "ok"; }

class HeldFiles {
public:
    HeldFiles(const std::vector<std::string>& paths, const std::wstring& folder, const EventLog& log) : log_(log) {
        for (const auto& utf8 : paths) {
            const std::wstring path = common::Widen(utf8);
            const std::wstring full = IsAbsolute(path) ? path : folder + path;
            common::OwnedFile file(::CreateFileW(full.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            log_.Line("hold", common::Narrow(full) + " " + Created(file ? 0 : ::GetLastError()));
            if (file) held_.push_back({full, std::move(file)});
        }
    }
    void Release() {
        for (auto& file : held_) {
            file.handle.reset();
            log_.Line("release", common::Narrow(file.path));
        }
        held_.clear();
    }

private:
    struct Held {
        std::wstring path;
        common::OwnedFile handle;
    };
    const EventLog& log_;
    std::vector<Held> held_;
};

}  // namespace

int Run(const char* buildMarker) {
    const ULONGLONG startedAt = ::GetTickCount64();
    const std::wstring folder = OwnFolder();
    const Config config = ReadConfig(folder + kConfigFile);
    const EventLog log(folder + kLogFile);

    log.Line("start", std::string("build=") + buildMarker + " time=" + UtcNow());
    log.Line("cwd", common::Narrow(CurrentFolder()));
    log.Line("command_line", common::Narrow(::GetCommandLineW()));

    Channels channels;
    log.Line("security", channels.SecurityText());
    if (const ULONGLONG elapsed = ::GetTickCount64() - startedAt; elapsed < config.channelsAfterMs)
        ::Sleep(static_cast<DWORD>(config.channelsAfterMs - elapsed));
    if (config.mailslot) log.Line("create", "mailslot " + Created(channels.CreateMailslot(config.maxMessage)));
    if (config.event) log.Line("create", "event " + Created(channels.CreateWakeEvent()));
    if (config.mapping) log.Line("create", "mapping " + Created(channels.CreateKeepRunningMapping(config.mappingSize)));
    HeldFiles held(config.holdFiles, folder, log);
    log.Line("ready");

    main_app::Seen seen;
    // Stamped once the batch is in hand, before any of it is logged.
    auto readAndLogMessages = [&] {
        const auto messages = channels.ReadMessages();
        const std::uint64_t readAt = common::PreciseNow();
        for (const auto& message : messages) {
            log.Line("clock", Clock("read", readAt));
            log.Line("message", Hex(message.data(), message.size()));
            if (main_app::IsCloseMessage(message)) ++seen.closeMessages;
        }
    };

    bool holding = true;
    main_app::ClosedBy closedBy = main_app::ClosedBy::Nothing;
    while (closedBy == main_app::ClosedBy::Nothing) {
        if (channels.WakeEvent()) {
            if (::WaitForSingleObject(channels.WakeEvent(), kPollMs) == WAIT_OBJECT_0) {
                log.Line("clock", Clock("woken", common::PreciseNow()));
                log.Line("event");
                readAndLogMessages();
            }
        } else {
            ::Sleep(kPollMs);
        }
        seen.elapsedMs = ::GetTickCount64() - startedAt;
        seen.keepRunningCleared = channels.KeepRunningCleared();
        if (holding && main_app::HeldFilesReleased(config, seen.elapsedMs)) {
            held.Release();
            holding = false;
        }
        closedBy = main_app::WhatEndsIt(config, seen);
    }
    if (closedBy != main_app::ClosedBy::Timer && config.closeDelayMs) ::Sleep(config.closeDelayMs);

    // Whatever reached the mailslot unannounced is logged too.
    readAndLogMessages();
    if (config.mapping) {
        const auto bytes = channels.MappingBytes(kMappingBytesLogged);
        log.Line("mapping_bytes", Hex(bytes.data(), bytes.size()));
    }
    log.Line("closed_by", main_app::Name(closedBy));
    held.Release();
    // The last stamp it takes: only the two lines and the return are left.
    log.Line("clock", Clock("leaving", common::PreciseNow()));
    log.Line("exit", std::to_string(config.exitCode));
    return static_cast<int>(config.exitCode);
}

}  // namespace standin
