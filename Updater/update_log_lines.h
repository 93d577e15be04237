// The update log's lines, one function a kind: what the dialog and the application
// write as the update goes. Each is one line of text, without its time stamp.
#pragma once

#include <cstdint>
#include <string>

#include "Updater/process_rights.h"
#include "Updater/single_update.h"
#include "platform/os_types.h"

namespace updater {
struct DesktopStart;
struct MirrorFailure;
struct StopRequest;
}  // namespace updater

namespace updater::log_lines {

// What the first line says of the run.
struct Start {
    const char* version = "";    // the updater's file version
    os::String packageFolder;    // full path; empty when it could not be had
    os::String appFolder;        // empty when the pre-flight checks had not read it
    bool unattended = false;
    os::String userName;         // empty when it could not be had
    RunningAs rights = RunningAs::Standard;
    SingleUpdateResult guard = SingleUpdateResult::Held;  // one update at a time
};

std::string StartLine(const Start& start);
std::string Refused(const os::Char* message);
std::string AnotherUpdateRunning(bool unattended, bool broughtForward);
std::string Stopping(const StopRequest& stop, const os::Char* status);
std::string ServiceStopped(const os::Char* status);
std::string CopyFailed(const MirrorFailure& failure);
std::string Copied(std::uint32_t copied, std::uint32_t tried);
std::string Restart(bool throughService, bool started);
// The interactive restart: the way that ran last and how its start call went, with the
// ways that failed before it; or, for a privileged updater, that nothing was started, and why.
std::string DesktopRestart(const DesktopStart& start);
std::string Closed(int command);  // IDCANCEL or IDOK
std::string DialogNotCreated();
std::string Exit(int code);

}  // namespace updater::log_lines
