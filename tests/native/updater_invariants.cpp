#include "updater_invariants.h"

#include <algorithm>
#include <map>
#include <set>

#include "Updater/mirror_folder.h"
#include "Updater/stop_application.h"
#include "platform/sim/file_security.h"
#include "platform/sim/text.h"
#include "shared/identifiers.h"
#include "support/machine_folders.h"
#include "support/updater_resources.h"

namespace updater_invariants {
namespace {

using sim::Call;
using update_scenario::kInstallation;

const os::String kRestarting = u"Re-starting application...";
const os::String kCopyFailedStart = u"Update of ";
const std::vector<os::String> kRefusals = {
    u"TarnVosk EXE not found in current folder.",
    u"Application path not found--please run the software before attempting to update it.",
    u"Version 5 is not installed properly--please use the FULL installer, not this update.",
    u"This update is being run from the application folder--please unpack it to another folder and run it from "
    u"there.",
    u"The application folder lies inside this update--please unpack the update to another folder and run it from "
    u"there.",
    u"Administrator rights are needed to update the application folder--please run this update as an "
    u"administrator."};

bool InInstallation(const os::String& path) { return path.compare(0, kInstallation.size(), kInstallation) == 0; }
bool Has(const std::vector<os::String>& list, const os::String& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}
std::string N(const os::String& text) { return sim::Narrow(text); }

// Handles: none left open, but the service pair the updater keeps until the service has
// stopped (a dialog closed while "Stopping service..." leaves them to the process's end).
void CheckHandles(const sim::World& w, const Facts& facts, std::vector<std::string>& broken) {
    if (facts.processEnded) return;  // the system closed them
    std::size_t kept = (g_hSCManager ? 1 : 0) + (g_hService ? 1 : 0);
    for (const void* h : {static_cast<const void*>(g_hSCManager.get()), static_cast<const void*>(g_hService.get())})
        if (h && !w.handles.IsOpen(h)) broken.push_back("a service handle kept after it was closed");
    if (w.handles.OpenCount() != kept)
        for (const auto& line : w.handles.Describe()) broken.push_back(line + " left open");
    if (w.named.OpenViews() != 0) broken.push_back("a view left mapped");
}

// Named streams: none changed outside the installation (the package keeps its download
// mark); inside it, a run that met no fault and was not cut off leaves no download mark.
void CheckStreams(const sim::World& w, const Facts& facts, const update_scenario::Drive& after,
                  std::vector<std::string>& broken) {
    std::set<os::String> paths;
    for (const auto& drive : {&facts.before, &after})
        for (const auto& [path, streams] : drive->streams) paths.insert(path);
    const auto streamsOf = [](const update_scenario::Drive& drive, const os::String& path) {
        const auto it = drive.streams.find(path);
        return it == drive.streams.end() ? std::vector<os::String>{} : it->second;
    };
    const bool clean = !w.faults.Injected() && !facts.processEnded;
    for (const auto& path : paths) {
        const auto now = streamsOf(after, path);
        if (!InInstallation(path)) {
            if (now != streamsOf(facts.before, path)) broken.push_back("streams of " + N(path) + " changed");
            continue;
        }
        for (const auto& stream : now)
            if (clean && stream.rfind(u"Zone.Identifier=", 0) == 0)
                broken.push_back(N(path) + " left marked as downloaded");
    }
}

// Nothing deleted or truncated anywhere, nothing written outside the installation, and in
// it only the package's files, old or new, but for the copy the process was ended in.
void CheckDrive(const sim::World& w, const Facts& facts, std::vector<std::string>& broken) {
    const auto after = update_scenario::ReadDrive(w);
    const auto toCopy = update_scenario::FilesToCopy(w);
    for (const auto& [path, content] : facts.before.files) {
        auto it = after.files.find(path);
        if (it == after.files.end()) {
            // An old log, which the retention may delete, or the newest log's copy, replaced by this run's.
            if (update_scenario::IsLogPath(path) || update_scenario::IsLatestLogPath(path)) continue;
            broken.push_back(N(path) + " deleted");
            continue;
        }
        if (it->second == content || update_scenario::IsLatestLogPath(path)) continue;
        if (facts.copyStruck && *facts.copyStruck == path) continue;
        auto wanted = toCopy.find(path);
        if (wanted == toCopy.end() || wanted->second != it->second)
            broken.push_back(N(path) + (it->second.size() < content.size() ? " truncated" : " changed"));
    }
    for (const auto& folder : facts.before.folders)
        if (!after.folders.count(folder)) broken.push_back(N(folder) + " deleted");
    for (const auto& [path, content] : after.files) {
        if (facts.before.files.count(path) || update_scenario::IsLogPath(path) ||
            update_scenario::IsLatestLogPath(path))
            continue;
        auto wanted = toCopy.find(path);
        const bool struck = facts.copyStruck && *facts.copyStruck == path;
        if (!InInstallation(path) || wanted == toCopy.end() || (wanted->second != content && !struck))
            broken.push_back(N(path) + " written");
    }
    std::vector<os::String> logFolders(std::begin(update_scenario::kLogFolders), std::end(update_scenario::kLogFolders));
    logFolders.insert(logFolders.end(), std::begin(update_scenario::kUserLogFolders),
                      std::end(update_scenario::kUserLogFolders));
    for (const auto& folder : after.folders)
        if (!facts.before.folders.count(folder) && !InInstallation(folder) && !Has(logFolders, folder))
            broken.push_back(N(folder) + " made");
    CheckStreams(w, facts, after, broken);
}

// The one registry value the updater owns is all it writes.
void CheckRegistry(const sim::World& w, std::vector<std::string>& broken) {
    for (const auto& call : w.registry.Calls()) {
        if (call.op != sim::RegistryCall::Op::Set || call.result != 0) continue;
        if (!sim::EqualNoCase(call.path, u"SYSTEM\\CurrentControlSet\\Control") ||
            !sim::EqualNoCase(call.valueName, u"WaitToKillServiceTimeout"))
            broken.push_back("registry value " + N(call.path) + "\\" + N(call.valueName) + " written");
    }
}

// The copies that failed all 40 attempts, by destination, with the last error.
std::map<os::String, os::Dword> CopiesGivenUp(const sim::World& w) {
    std::map<os::String, std::pair<int, os::Dword>> failuresInARow;
    std::map<os::String, os::Dword> out;
    for (const auto& call : w.files.Calls()) {
        if (call.op != sim::FileCall::Op::CopyFile) continue;
        auto& [count, error] = failuresInARow[call.newPath];
        if (call.succeeded) {
            count = 0;
            continue;
        }
        error = call.error;
        if (++count == 40) out[call.newPath] = error;
    }
    return out;
}

// The exit code for how the update ended: refused, copy incomplete, restarted, restart
// failed, or ended before any of these (the dialog closed while it waited).
void CheckExitCode(const Facts& facts, int expected, std::vector<std::string>& broken) {
    if (facts.exitCode != expected)
        broken.push_back("exit code " + (facts.exitCode ? std::to_string(*facts.exitCode) : std::string("none")) +
                         ", not " + std::to_string(expected));
}
void CheckExitCode(const Facts& facts, bool incomplete, bool restartTried, bool restarted,
                   std::vector<std::string>& broken) {
    if (incomplete) return CheckExitCode(facts, 2, broken);
    if (restartTried) return CheckExitCode(facts, restarted ? 0 : 4, broken);
    CheckExitCode(facts, 3, broken);
}

// Whatever failed, the application runs as the user signed in to the desktop's session,
// never as SYSTEM; and a privileged updater hands its own elevated token on only where
// both unelevated ways, the shell user's token and the start through the desktop's
// shell, failed.
void CheckRestartedAsTheUser(const sim::World& w, std::vector<std::string>& broken) {
    const auto sessionUser = w.sessions.CallersUser();
    for (const auto& process : w.processes.started) {
        if (!sessionUser || process->token->userSid != sessionUser->userSid)
            broken.push_back("the application started as another account than the session's user");
        if (process->token->IsLocalSystem()) broken.push_back("the application started as SYSTEM");
    }
    const auto& f = w.faults;
    const bool unelevatedWayFailed =
        f.InjectedInto(Call::OpenProcessToken) || f.InjectedInto(Call::OpenProcess) ||
        f.InjectedInto(Call::DuplicateTokenEx) || f.InjectedInto(Call::CreateProcessWithTokenW) ||
        f.InjectedInto(Call::GetWindowThreadProcessId) || f.InjectedInto(Call::ShellExecuteThroughDesktopShell) ||
        f.InjectedInto(Call::CoInitializeEx);
    if (!w.desktop.shellProcessId || unelevatedWayFailed) return;
    for (const auto& process : w.processes.started)
        if (process->token->elevated) broken.push_back("the application started with the updater's own elevated rights");
}

// The status line, the messages and the dialog's end as the rules give them.
void CheckDialogAndMessages(const sim::World& w, const Facts& facts, std::vector<std::string>& broken) {
    const auto& desktop = w.desktop;
    const auto messages = desktop.MessageTexts();
    if (facts.unattended && !messages.empty()) broken.push_back("a message box while unattended");
    const auto dialog = desktop.Last();
    if (!dialog) {  // it could not be created: nothing was done
        if (!facts.processEnded) CheckExitCode(facts, 3, broken);
        return;
    }
    const auto statuses = dialog->TextsOf(support::kStatusControl);
    const bool restarting = Has(statuses, kRestarting);
    const bool boxFailed = w.faults.InjectedInto(Call::MessageBoxW);

    if (restarting) {
        for (const auto& [path, content] : update_scenario::FilesToCopy(w)) {
            const auto now = w.files.Content(path);
            if (now != content) broken.push_back("\"Re-starting application...\" with " + N(path) + " not in place");
        }
    }
    const bool desktopRestart = !w.processes.started.empty();
    const auto service = w.services.Find(ids::kServiceName);
    const bool serviceRestart = service && service->startCount > 0;
    if (desktopRestart && facts.unattended) broken.push_back("a desktop restart while unattended");
    if (serviceRestart && !facts.unattended) broken.push_back("a service restart while interactive");
    if (desktopRestart && !restarting) broken.push_back("restarted without \"Re-starting application...\"");
    if (facts.processEnded) return;

    // Refused before anything was done: one of the three messages, and the dialog ended.
    if (statuses.empty()) {
        if (!facts.unattended && !boxFailed && (messages.size() != 1 || !Has(kRefusals, messages[0])))
            broken.push_back("refused without its message");
        if (dialog->outcome != sim::Dialog::Outcome::Ended && !w.faults.InjectedInto(Call::SetTimer))
            broken.push_back("refused, and the dialog left open");
        CheckExitCode(facts, 5, broken);
        return;
    }
    // Each copy given up on has its message; a partial update its count; neither restarts.
    const bool mirrored = std::any_of(w.files.Calls().begin(), w.files.Calls().end(),
                                      [](const sim::FileCall& c) { return c.op == sim::FileCall::Op::FindFirst; });
    if (!facts.unattended && !boxFailed) {
        for (const auto& [path, error] : CopiesGivenUp(w)) {
            const os::String text = u"Update of " + path + u" failed (" + sim::Widen(std::to_string(error)) +
                                    u")--make sure it is not in use";
            if (!Has(messages, text)) broken.push_back("no message for the copy of " + N(path));
        }
        if (mirrored && g_filesCopied != g_filesTotal) {
            const os::String text = u"Updated " + sim::Widen(std::to_string(g_filesCopied)) + u" of " +
                                    sim::Widen(std::to_string(g_filesTotal)) + u" files.";
            if (!Has(messages, text)) broken.push_back("a partial update without its message");
        }
    }
    for (const auto& message : messages)
        if (message.compare(0, kCopyFailedStart.size(), kCopyFailedStart) != 0 &&
            message.compare(0, 8, u"Updated ") != 0)
            broken.push_back("message \"" + N(message) + "\"");
    const bool restartDue = restarting || (facts.unattended && mirrored);
    const bool ended = dialog->outcome == sim::Dialog::Outcome::Ended;
    CheckExitCode(facts, mirrored && g_filesCopied != g_filesTotal, restartDue && ended,
                  desktopRestart || serviceRestart, broken);
    if (restartDue && !ended && !w.faults.InjectedInto(Call::SetTimer))
        broken.push_back("the dialog left open with the restart due");
    if (!restartDue && ended) broken.push_back("the dialog ended with no restart due");
    // A start call that failed; or what tells who the updater and the session's user are
    // could not be read, so that the updater's own token was not to be used (its own
    // token unreadable is taken as privileged, a session user it cannot name as another's).
    const bool whoUnknown = w.faults.InjectedInto(Call::OpenProcessToken) ||
                            w.faults.InjectedInto(Call::WTSQuerySessionInformationW) ||
                            w.faults.InjectedInto(Call::LookupAccountSidW);
    if (restartDue && ended && !facts.unattended && !desktopRestart && !w.faults.InjectedInto(Call::CreateProcessW) &&
        !w.faults.InjectedInto(Call::CreateProcessWithTokenW) && !w.faults.InjectedInto(Call::CreateProcessAsUserW) &&
        !w.faults.InjectedInto(Call::ShellExecuteThroughDesktopShell) && !whoUnknown)
        broken.push_back("ended without the desktop restart");
    CheckRestartedAsTheUser(w, broken);
}

// Each level of a log folder that the run made: in ProgramData with the folder's own
// descriptor (the administrators' own, SYSTEM and the administrators in control, nobody
// else let in); in the user's local application data the caller's own, nobody let in whom
// that folder does not let in already.
void CheckLogFolders(const sim::World& w, const Facts& facts, std::vector<std::string>& broken) {
    static const os::String kProtected =
        sim::CanonicalSddl(u"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    for (const auto& level : update_scenario::kLogFolders) {
        if (facts.before.folders.count(level) || !w.files.IsFolder(level)) continue;
        if (w.files.SecurityDescriptorOf(level) != kProtected)
            broken.push_back(N(level) + " made with " + N(w.files.SecurityDescriptorOf(level)));
    }
    const auto profile = sim::ParseSddl(w.files.SecurityDescriptorOf(support::kLocalAppData)).security;
    const auto letIn = [&profile](const os::String& sid) {
        for (const auto& ace : profile.dacl.value_or(std::vector<sim::Ace>{}))
            if (ace.type == sim::Ace::Type::Allow && ace.sid == sid) return true;
        return false;
    };
    for (const auto& level : update_scenario::kUserLogFolders) {
        if (facts.before.folders.count(level) || !w.files.IsFolder(level)) continue;
        const auto security = sim::ParseSddl(w.files.SecurityDescriptorOf(level)).security;
        bool own = security.owner == w.processes.callerToken->DefaultOwner() && security.dacl.has_value();
        for (const auto& ace : security.dacl.value_or(std::vector<sim::Ace>{}))
            own = own && (ace.type == sim::Ace::Type::Deny || letIn(ace.sid));
        if (!own) broken.push_back(N(level) + " made with " + N(w.files.SecurityDescriptorOf(level)));
    }
}

// The run's log: there unless a call that makes it failed; each line stamped and whole;
// the first the start, the last the exit code; each copy given up on named with its
// error. A line lost to a failed write excuses the rest.
void CheckLog(const sim::World& w, const Facts& facts, std::vector<std::string>& broken) {
    const auto lines = update_scenario::ReadNewLog(w, facts.before);
    if (!lines) {
        if (!w.faults.InjectedInto(Call::SHGetKnownFolderPath) && !w.faults.InjectedInto(Call::CreateFileW) &&
            !w.faults.InjectedInto(Call::NtCreateFile) &&
            !w.faults.InjectedInto(Call::ConvertStringSecurityDescriptorToSecurityDescriptorW))
            broken.push_back("no log");
        return;
    }
    if (w.faults.InjectedInto(Call::WriteFileToDisk)) return;
    std::vector<std::string> texts;
    for (const auto& line : *lines) {
        // "2026-12-19 14:30:05.000 " before each text
        if (line.size() < 25 || line[4] != '-' || line[10] != ' ' || line[19] != '.' || line[23] != ' ' ||
            line.find("<no CR LF>") != std::string::npos) {
            broken.push_back("log line \"" + line + "\"");
            continue;
        }
        texts.push_back(line.substr(24));
    }
    if (texts.empty() || texts.front().compare(0, 7, "start: ") != 0) broken.push_back("log without its start line");
    if (!facts.processEnded && facts.exitCode) {
        const std::string exit = "exit: code " + std::to_string(*facts.exitCode);
        if (texts.empty() || texts.back() != exit) broken.push_back("log not ending with \"" + exit + "\"");
    }
    for (const auto& [path, error] : CopiesGivenUp(w)) {
        const std::string text =
            "copy failed: \"" + N(path) + "\", error " + std::to_string(error) + ", after 40 attempts";
        if (std::find(texts.begin(), texts.end(), text) == texts.end())
            broken.push_back("no log line for the copy of " + N(path));
    }
}

}  // namespace

std::vector<std::string> Check(const sim::World& w, const Facts& given) {
    // A failed query of the window station leaves the updater interactive, by the rules.
    Facts facts = given;
    facts.unattended = given.unattended && !w.faults.InjectedInto(Call::GetUserObjectInformationW);
    std::vector<std::string> broken;
    CheckHandles(w, facts, broken);
    CheckDrive(w, facts, broken);
    CheckRegistry(w, broken);
    CheckDialogAndMessages(w, facts, broken);
    CheckLog(w, facts, broken);
    CheckLogFolders(w, facts, broken);
    return broken;
}

}  // namespace updater_invariants
