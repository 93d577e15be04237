// A simulated machine with an installation in C:\Apps\Cam and an update package in
// C:\Package (the updater's working folder), the updater's resources in its module,
// every child it starts playing the main application, the updater's process-wide
// state cleared, and helpers to run the updater and read what it showed.
#pragma once

#include "Updater/updater_constants.h"

#include <optional>
#include <string>
#include <vector>

#include "Updater/mirror_folder.h"
#include "Updater/stop_application.h"
#include "Updater/updater_app.h"
#include "platform/sim/text.h"
#include "shared/identifiers.h"
#include "sim_fixture.h"
#include "support/machine_folders.h"
#include "support/sim_main_application.h"
#include "support/updater_resources.h"

inline const os::String kPackage = u"C:\\Package\\";
inline const os::String kAppFolder = u"C:\\Apps\\Cam\\";
inline const os::String kProgramData = support::kProgramData;
inline const os::String kLogFolder = support::kLogFolder;          // a privileged run's
inline const os::String kUserLogFolder = support::kUserLogFolder;  // a run's with standard rights

// "AppPath4" as the main application writes it, and without its NUL.
inline sim::RegValue Sz(const os::String& text) { return {os::kRegSz, sim::BytesWithNul(text)}; }
inline sim::RegValue SzWithoutNul(const os::String& text) { return {os::kRegSz, sim::Bytes(text)}; }

class UpdaterTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        g_filesTotal = 0;
        g_filesCopied = 0;
        // An earlier test's machine is gone, and its handles with it: forgotten, not closed.
        g_hSCManager.release();
        g_hService.release();
        auto& w = world();
        w.processes.modulePath = u"C:\\Package\\updater.exe";
        w.processes.currentDirectory = u"C:\\Package";
        w.files.AddFile(kPackage + u"TarnVosk.exe", "new");
        w.files.AddFile(kPackage + u"updater.exe", "updater");
        w.files.AddFile(kAppFolder + u"TarnVosk.exe", "old");
        support::AddMachineFolders(w.files);  // as every Windows has them
        w.registry.SetString(ids::kInstallKey, ids::kInstallPathValue, u"C:\\Apps\\Cam");
        w.registry.CreateKey(ids::kRemotesKey);
        support::AddUpdaterResources(w.desktop);
        mainApp_.emplace();
    }

    void StartUnattended() { world().desktop.stationFlags = 0; }

    // Runs the updater's application object as the process entry does; the process's
    // exit code.
    int RunUpdater() {
        WatchedApp app;
        exitCode_ = AfxWinMain();
        EXPECT_EQ(app.initInstanceResult, os::kFalse);
        unattended_ = app.m_unattended;
        return exitCode_;
    }

    // The service as the service host reports it while it runs.
    std::shared_ptr<sim::Service> AddService(os::Dword state) {
        auto service = world().services.Add(ids::kServiceName, state);
        service->serviceType = os::kServiceWin32OwnProcess | os::kServiceWin32ShareProcess;
        service->controlsAccepted = os::kServiceAcceptStop | os::kServiceAcceptShutdown;
        return service;
    }

    const sim::Dialog& Dialog() const {
        static const sim::Dialog none;
        auto last = sim::world().desktop.Last();
        return last ? *last : none;
    }
    std::vector<os::String> Statuses() const { return Dialog().TextsOf(support::kStatusControl); }
    std::vector<std::pair<sim::Millis, os::String>> TimedStatuses() const {
        return Dialog().TimedTextsOf(support::kStatusControl);
    }
    std::vector<os::String> Messages() const { return sim::world().desktop.MessageTexts(); }

    std::vector<sim::ScCall::Op> ScOps() const {
        std::vector<sim::ScCall::Op> ops;
        for (const auto& call : sim::world().services.Calls()) ops.push_back(call.op);
        return ops;
    }
    // The texts of the run's log (the only one in the two log folders), each without its
    // time stamp and CR LF.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> out;
        for (const auto& folder : {kLogFolder, kUserLogFolder}) {
            for (const auto& entry : sim::world().files.Tree(folder)) {
                const auto eq = entry.find(u'=');
                // The newest log's copy under its fixed name holds the same lines.
                if (eq == os::String::npos || entry.substr(0, eq) == updater::kLatestLogName) continue;
                const std::string content = *sim::world().files.Content(folder + entry.substr(0, eq));
                for (std::size_t at = 0; at < content.size();) {
                    const std::size_t end = std::min(content.find("\r\n", at), content.size());
                    out.push_back(content.substr(std::min(at + 24, end), end - std::min(at + 24, end)));
                    at = end + 2;
                }
            }
        }
        return out;
    }
    // The file-system calls of the update itself, the log's left out.
    std::vector<sim::FileCall> UpdateCalls() const {
        std::vector<sim::FileCall> out;
        bool inLogListing = false;  // FindNextFileW records name no path: they go with the search before them
        for (const auto& call : sim::world().files.Calls()) {
            const bool next = call.op == sim::FileCall::Op::FindNext;
            const bool log = sim::EqualNoCase(call.path.substr(0, kProgramData.size()), kProgramData) ||
                             sim::EqualNoCase(call.path.substr(0, support::kLocalAppData.size()), support::kLocalAppData);
            if (!next) inLogListing = log && call.op == sim::FileCall::Op::FindFirst;
            if (!log && !(next && inLogListing)) out.push_back(call);
        }
        return out;
    }
    // Every entry of drive C: as FileSystem::Tree gives it, the log folders left out.
    std::vector<os::String> DriveTree() const {
        static const os::String kOurs = u"ProgramData\\Nalvern Software\\";
        static const os::String kUsers = u"Users\\User\\AppData\\Local\\Nalvern Software\\";
        std::vector<os::String> out;
        for (auto& entry : sim::world().files.Tree(u"C:\\"))
            if (entry.compare(0, kOurs.size(), kOurs) != 0 && entry.compare(0, kUsers.size(), kUsers) != 0)
                out.push_back(std::move(entry));
        return out;
    }
    // The named-object calls of a close request: every one but the update mutex's.
    std::vector<sim::NamedObjectCall> CloseRequestCalls() const {
        std::vector<sim::NamedObjectCall> out;
        for (const auto& call : sim::world().named.Calls())
            if (call.op != sim::NamedObjectCall::Op::CreateMutex) out.push_back(call);
        return out;
    }
    std::vector<sim::FileCall> Copies() const {
        std::vector<sim::FileCall> out;
        for (const auto& call : sim::world().files.Calls())
            if (call.op == sim::FileCall::Op::CopyFile) out.push_back(call);
        return out;
    }

    bool unattended_ = false;
    int exitCode_ = -1;

private:
    // The application as it ships, with what its InitInstance returned.
    class WatchedApp : public CUpdaterApp {
    public:
        os::Bool InitInstance() override { return initInstanceResult = CUpdaterApp::InitInstance(); }
        os::Bool initInstanceResult = -1;
    };

    std::optional<support::SimMainApplication> mainApp_;
};
