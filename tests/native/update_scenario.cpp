#include "update_scenario.h"

#include <functional>

#include "Updater/mirror_folder.h"
#include "Updater/updater_constants.h"
#include "Updater/stop_application.h"
#include "Updater/framework/afx_win_app.h"
#include "Updater/updater_app.h"
#include "log_lines.h"
#include "platform/sim/text.h"
#include "shared/identifiers.h"
#include "support/machine_folders.h"
#include "support/updater_resources.h"

namespace update_scenario {
namespace {

std::string Pattern(std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    for (std::size_t i = 0; text.size() < bytes; ++i) text += static_cast<char>('a' + i % 23);
    return text;
}

bool Contains(const os::String& text, const char16_t* part) { return text.find(part) != os::String::npos; }

}  // namespace

void Arrange(sim::World& w, const Scenario& s) {
    w.processes.modulePath = u"C:\\Package\\updater.exe";
    w.processes.currentDirectory = u"C:\\Package";
    w.registry.SetString(ids::kInstallKey, ids::kInstallPathValue, u"C:\\Apps\\Cam");
    w.registry.CreateKey(ids::kRemotesKey);

    auto& f = w.files;
    f.AddFile(kPackage + u"TarnVosk.exe", "new exe");
    f.AddFile(kPackage + u"updater.exe", "updater");
    f.AddFile(kPackage + u"vcruntime140.dll", "runtime");
    f.AddFile(kPackage + u"big.bin", Pattern(s.largeFileBytes));
    f.AddFile(kPackage + u"data\\a.txt", "new a");
    f.AddFile(kPackage + u"data\\b.txt", "new b");
    f.AddFile(kPackage + u"Plug Ins\\x.dll", "new x");
    f.AddFile(kPackage + u".git\\config", "git");
    if (s.lockedFile) f.AddFile(kPackage + u"data\\locked.dat", "new locked");
    // Unpacked from a downloaded archive: marked as from the internet, and one other stream.
    for (const auto* name : {u"TarnVosk.exe", u"big.bin", u"data\\a.txt", u"Plug Ins\\x.dll"})
        f.AddStream(kPackage + name, u"Zone.Identifier", "[ZoneTransfer]");
    f.AddStream(kPackage + u"Plug Ins\\x.dll", u"Summary", "kept");

    f.AddFile(kInstallation + u"TarnVosk.exe", "old exe");
    f.AddFile(kInstallation + u"big.bin", Pattern(s.largeFileBytes / 2 + 7));
    f.AddFile(kInstallation + u"data\\a.txt", "old a", os::kFileAttributeReadonly | sim::kFileAttributeArchive);
    f.AddFile(kInstallation + u"data\\old.bin", "mine");
    f.AddFile(kInstallation + u"keep.ini", "mine");
    if (s.lockedFile) {
        f.AddFile(kLockedFile, "old locked");
        f.LockFile(kLockedFile);
    }
    f.AddFile(u"C:\\Other\\notes.txt", "not ours");
    support::AddMachineFolders(f);  // as every Windows has them

    if (s.serviceRuns) w.services.Add(ids::kServiceName, os::kServiceRunning)->stopsAfter = 2500;
    // The running main application, on the desktop or under the service.
    w.named.AddMailslot(ids::kCloseMailslot);
    w.named.AddEvent(ids::kCloseEvent);
    support::AddUpdaterResources(w.desktop);
    if (s.unattended) w.desktop.stationFlags = 0;
    if (s.elevated) {
        w.processes.callerToken = std::make_shared<sim::Token>(sim::Token::ElevatedAdministrator());
        w.sessions.list = {{0, nullptr}, {1, std::make_shared<sim::Token>(sim::Token::FilteredAdministrator())}};
        if (!s.withoutShell) {
            auto shell = w.processes.AddRunning(u"C:\\Windows\\explorer.exe", sim::Token::FilteredAdministrator());
            w.desktop.shellProcessId = shell->processId;
            w.desktop.shellThreadId = shell->processId + 1;
        }
    }
    if (s.localSystem) {
        w.processes.callerToken = std::make_shared<sim::Token>(sim::Token::LocalSystem());
        w.processes.userName = u"SYSTEM";
        auto shell = w.processes.AddRunning(u"C:\\Windows\\explorer.exe", sim::Token::StandardUser());
        w.desktop.shellProcessId = shell->processId;
        w.desktop.shellThreadId = shell->processId + 1;
    }
}

Drive ReadDrive(const sim::World& w) {
    Drive drive;
    std::function<void(const sim::FileNode&, const os::String&)> walk = [&](const sim::FileNode& node,
                                                                             const os::String& path) {
        for (const auto& [key, child] : node.children) {
            const os::String full = path + key;  // the entry's own name (a hard link has its own)
            if (child->directory) {
                drive.folders.insert(full + u"\\");
                walk(*child, full + u"\\");
            } else {
                drive.files[full] = child->content;
                if (!child->streams.empty()) drive.streams[full] = w.files.Streams(full);
            }
        }
    };
    if (const sim::FileNode* root = w.files.FindAbsolute(u"C:\\")) walk(*root, u"C:\\");
    return drive;
}

bool IsLatestLogPath(const os::String& path) {
    for (const os::String& folder : {kLogFolder, kUserLogFolder})
        if (sim::EqualNoCase(path, folder + updater::kLatestLogName)) return true;
    return false;
}

bool IsLogPath(const os::String& path) {
    for (const os::String& folder : {kLogFolder, kUserLogFolder}) {
        if (path.size() <= folder.size() || !sim::EqualNoCase(path.substr(0, folder.size()), folder)) continue;
        // updater-YYYYMMDD-HHMMSS-<pid>[-<suffix>].log
        const os::String name = path.substr(folder.size());
        if (name.size() < 29 || name.compare(0, 8, u"updater-") != 0 || name.compare(name.size() - 4, 4, u".log") != 0)
            return false;
        bool suffix = false;  // the one dash that may follow the process id
        for (std::size_t i = 8; i < name.size() - 4; ++i) {
            if (i == 16 || i == 23) {
                if (name[i] != u'-') return false;
            } else if (name[i] == u'-' && i > 24 && !suffix && i + 5 < name.size()) {
                suffix = true;
            } else if (name[i] < u'0' || name[i] > u'9') {
                return false;
            }
        }
        return true;
    }
    return false;
}

std::optional<std::vector<std::string>> ReadNewLog(const sim::World& w, const Drive& before) {
    for (const auto& [path, content] : ReadDrive(w).files) {
        if (!IsLogPath(path) || before.files.count(path)) continue;
        return log_lines::Split(content);
    }
    return std::nullopt;
}

std::map<os::String, std::string> FilesToCopy(const sim::World& w) {
    std::map<os::String, std::string> out;
    for (const auto& [path, content] : ReadDrive(w).files) {
        if (path.compare(0, kPackage.size(), kPackage) != 0) continue;
        const os::String relative = path.substr(kPackage.size());
        const os::String name = relative.substr(relative.find_last_of(u'\\') + 1);
        if (name == u"updater.exe" || Contains(relative, u"mfc140u") || Contains(relative, u"vcruntime140") ||
            Contains(relative, u"msvcp140"))
            continue;
        bool inDotFolder = relative.front() == u'.' && relative.find(u'\\') != os::String::npos;
        for (std::size_t at = relative.find(u"\\."); at != os::String::npos; at = relative.find(u"\\.", at + 1))
            if (relative.find(u'\\', at + 1) != os::String::npos) inDotFolder = true;
        if (inDotFolder) continue;
        out[kInstallation + relative] = content;
    }
    return out;
}

std::optional<int> RunUpdaterProcess() {
    g_filesTotal = 0;
    g_filesCopied = 0;
    // What an earlier process held went with it: forgotten, not closed.
    g_hSCManager.release();
    g_hService.release();
    try {
        CUpdaterApp app;
        return AfxWinMain();
    } catch (const sim::ProcessEnded&) {
        sim::EndProcess();
        g_hSCManager.release();
        g_hService.release();
        return std::nullopt;
    }
}

}  // namespace update_scenario
