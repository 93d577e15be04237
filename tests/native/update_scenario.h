// Whole updates on the simulated machine: an installation in C:\Apps\Cam, a package in
// C:\Package (the updater's working folder) with files the rules copy and files they
// skip, and the updater run as its own process.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/world.h"

namespace update_scenario {

struct Scenario {
    const char* name;
    bool serviceRuns = false;  // installed as the service, running; else a desktop installation
    bool unattended = false;   // started where no desktop is visible
    bool lockedFile = false;   // one installed file stays in use: the copy is partial
    bool elevated = false;     // run elevated by an administrator whose shell runs on the desktop
    bool withoutShell = false;  // elevated, with no shell on the desktop (as under Wine)
    bool localSystem = false;   // run as LocalSystem on a signed-in standard user's desktop, with that user's shell
    std::size_t largeFileBytes = 64 * 1024;
};
inline void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

inline const os::String kPackage = u"C:\\Package\\";
inline const os::String kInstallation = u"C:\\Apps\\Cam\\";
inline const os::String kLockedFile = u"C:\\Apps\\Cam\\data\\locked.dat";
// Where a privileged run leaves its log and one with standard rights, and the folders the
// first run of each makes for it.
inline const os::String kLogFolder = u"C:\\ProgramData\\Nalvern Software\\Tarn Vosk\\Logs\\";
inline const os::String kUserLogFolder = u"C:\\Users\\User\\AppData\\Local\\Nalvern Software\\Tarn Vosk\\Logs\\";
inline const os::String kLogFolders[] = {u"C:\\ProgramData\\Nalvern Software\\",
                                         u"C:\\ProgramData\\Nalvern Software\\Tarn Vosk\\", kLogFolder};
inline const os::String kUserLogFolders[] = {u"C:\\Users\\User\\AppData\\Local\\Nalvern Software\\",
                                             u"C:\\Users\\User\\AppData\\Local\\Nalvern Software\\Tarn Vosk\\",
                                             kUserLogFolder};

// The name of an update log in either log folder:
// updater-<date>-<time>-<process id>[-<suffix>].log.
bool IsLogPath(const os::String& path);
// The newest run's log under its fixed name, in either log folder: made anew by each run.
bool IsLatestLogPath(const os::String& path);
struct Drive;
// The lines of the run's log (the one new log in either folder), CR LF taken off; none
// when there is no new log.
std::optional<std::vector<std::string>> ReadNewLog(const sim::World& w, const Drive& before);

void Arrange(sim::World& w, const Scenario& scenario);

// Every file and folder of the drive: full path -> content, and the folders.
struct Drive {
    std::map<os::String, std::string> files;
    std::set<os::String> folders;
    std::map<os::String, std::vector<os::String>> streams;  // files with named streams: "name=content"
};
Drive ReadDrive(const sim::World& w);

// The package's files the rules copy, as the installation's paths -> content.
std::map<os::String, std::string> FilesToCopy(const sim::World& w);

// The updater's process from entry to end, its process-wide state fresh: its exit code,
// or none when the process was ended from outside (sim::ProcessEnded); the system has
// then closed what it held.
std::optional<int> RunUpdaterProcess();

}  // namespace update_scenario
