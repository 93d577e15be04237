#include "Updater/update_log_lines.h"

#include <cstdio>

#include "Updater/mirror_folder.h"
#include "Updater/restart_application.h"
#include "Updater/stop_application.h"
#include "Updater/update_log.h"

namespace updater::log_lines {
namespace {

std::string Quoted(const os::String& text) { return '"' + Utf8(text) + '"'; }
std::string Number(std::int64_t n) { return std::to_string(n); }

const char* RightsText(RunningAs rights) {
    switch (rights) {
        case RunningAs::Elevated: return "elevated";
        case RunningAs::LocalSystem: return "LocalSystem";
        case RunningAs::Unknown: return "rights unknown (its token could not be read; taken as privileged)";
        case RunningAs::Standard: break;
    }
    return "standard rights";
}

}  // namespace

std::string StartLine(const Start& s) {
    std::string line = "start: updater ";
    line += s.version;
    line += ", package " + (s.packageFolder.empty() ? std::string("unknown") : Quoted(s.packageFolder));
    line += ", installation " + (s.appFolder.empty() ? std::string("unknown") : Quoted(s.appFolder));
    line += s.unattended ? ", unattended" : ", interactive";
    line += ", user " + (s.userName.empty() ? std::string("unknown") : Quoted(s.userName));
    line += ", ";
    line += RightsText(s.rights);
    switch (s.guard) {
        case SingleUpdateResult::TakenOver: line += ", one-update guard taken over from a run that ended"; break;
        case SingleUpdateResult::Unguarded: line += ", without the one-update guard (it could not be had)"; break;
        case SingleUpdateResult::Held:
        case SingleUpdateResult::AnotherRunning: break;
    }
    return line;
}

std::string Refused(const os::Char* message) { return "refused: " + Quoted(message); }

std::string AnotherUpdateRunning(bool unattended, bool broughtForward) {
    std::string line = "not run: another update is running, nothing was changed";
    if (unattended) return line;
    return line + (broughtForward ? ", its dialog brought to the front" : ", the message shown");
}

std::string Stopping(const StopRequest& stop, const os::Char* status) {
    std::string way;
    if (stop.throughService) {
        way = "the service accepted the stop control";
    } else {
        switch (stop.closeRequest) {
            case shared::CloseRequestResult::SentByMailslot: way = "close request sent through the mailslot"; break;
            case shared::CloseRequestResult::SentByFileMap: way = "close request sent through the keep-running word"; break;
            case shared::CloseRequestResult::NotSent: way = "no close request could be sent"; break;
        }
    }
    return "stop: " + way + ", status " + Quoted(status);
}

std::string ServiceStopped(const os::Char* status) {
    return "stopped: the service has stopped or can no longer be asked, status " + Quoted(status);
}

std::string CopyFailed(const MirrorFailure& f) {
    if (f.attempts == 0) return "listing failed: " + Quoted(f.path) + ", error " + Number(f.error);
    return "copy failed: " + Quoted(f.path) + ", error " + Number(f.error) + ", after " + Number(f.attempts) +
           " attempts";
}

std::string Copied(std::uint32_t copied, std::uint32_t tried) {
    return "copied: " + Number(copied) + " of " + Number(tried) + " files tried";
}

std::string Restart(bool throughService, bool started) {
    return std::string("restart: ") + (throughService ? "through the service" : "as a desktop process") +
           (started ? ", the start call succeeded" : ", the start call failed");
}

namespace {

const char* WayText(DesktopWay way) {
    switch (way) {
        case DesktopWay::SessionUsersToken: return "with the session user's token";
        case DesktopWay::ShellUsersToken: return "with the shell user's token";
        case DesktopWay::DesktopShell: return "through the desktop's shell";
        case DesktopWay::OwnToken: break;
    }
    return "with the updater's own token";
}

std::string ErrorText(const DesktopAttempt& attempt) {
    if (attempt.way != DesktopWay::DesktopShell) return "error " + Number(attempt.error);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(attempt.error));
    return std::string("HRESULT ") + hex;
}

}  // namespace

std::string DesktopRestart(const DesktopStart& start) {
    // A standard user's updater: the line as it has always been.
    if (start.rights == RunningAs::Standard && !start.attempts.empty())
        return Restart(false, start.started);
    std::string line;
    std::size_t failedBefore = start.attempts.size();
    if ((start.started || !start.ownTokenWithheld) && !start.attempts.empty()) {
        const DesktopAttempt& last = start.attempts.back();
        line = std::string("restart: as a desktop process ") + WayText(last.way) +
               (start.started ? ", the start call succeeded" : ", the start call failed (" + ErrorText(last) + ")");
        --failedBefore;
    } else {
        const char* runs = start.rights == RunningAs::LocalSystem ? "as LocalSystem"
                           : start.rights == RunningAs::Elevated  ? "elevated"
                                                                  : "with rights it could not read";
        line = std::string("restart: not started: the updater runs ") + runs +
               " and is not known to be the desktop session's own user, and no start with that user's rights "
               "succeeded";
    }
    const char* lead = failedBefore < start.attempts.size() ? "; before it: " : "; tried: ";
    for (std::size_t i = 0; i < failedBefore; ++i)
        line += std::string(i == 0 ? lead : ", ") + WayText(start.attempts[i].way) + " (" +
                ErrorText(start.attempts[i]) + ")";
    return line;
}

std::string Closed(int command) {
    return command == os::kIdOk ? "closed: Enter (OK)" : "closed: Cancel, Esc or the close box";
}

std::string DialogNotCreated() { return "dialog: could not be created"; }

std::string Exit(int code) { return "exit: code " + Number(code); }

}  // namespace updater::log_lines
