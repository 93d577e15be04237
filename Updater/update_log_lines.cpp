#include "Updater/update_log_lines.h"

#include "Updater/mirror_folder.h"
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

std::string Closed(int command) {
    return command == os::kIdOk ? "closed: Enter (OK)" : "closed: Cancel, Esc or the close box";
}

std::string DialogNotCreated() { return "dialog: could not be created"; }

std::string Exit(int code) { return "exit: code " + Number(code); }

}  // namespace updater::log_lines
