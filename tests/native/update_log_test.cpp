// The update log: what a whole run leaves in it, that it never changes the update,
// and which old logs the next run deletes.
#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>

#include "Updater/update_log.h"
#include "Updater/updater_constants.h"
#include "platform/sim/file_security.h"
#include "platform/sim/full_path.h"
#include "log_lines.h"
#include "updater_fixture.h"
#include "version_info.h"

namespace {

using Lines = std::vector<std::string>;

// The files in one log folder, by name; each as its lines, CR LF taken off.
std::map<os::String, Lines> LogsIn(const os::String& folder) {
    std::map<os::String, Lines> out;
    for (const auto& entry : sim::world().files.Tree(folder)) {
        const auto eq = entry.find(u'=');
        if (eq == os::String::npos || entry.substr(0, eq).find(u'\\') != os::String::npos) continue;  // in a sub-folder
        if (entry.substr(0, eq) == updater::kLatestLogName) continue;  // the newest log's copy, tested on its own
        const std::string content = *sim::world().files.Content(folder + entry.substr(0, eq));
        out[entry.substr(0, eq)] = log_lines::Split(content);
    }
    return out;
}

// The logs of both folders, a privileged run's and a standard one's.
std::map<os::String, Lines> Logs() {
    auto out = LogsIn(kLogFolder);
    out.merge(LogsIn(kUserLogFolder));
    return out;
}

// An administrator's elevated run on their own desktop, where the restart may use the
// run's own token (there is no shell in these scenes).
void RunElevated(sim::World& w) {
    w.processes.callerToken = std::make_shared<sim::Token>(sim::Token::ElevatedAdministrator());
    w.sessions.list = {{0, nullptr}, {1, std::make_shared<sim::Token>(sim::Token::FilteredAdministrator())}};
}

const std::string kStart = std::string("start: updater ") + TV_VERSION_TEXT;
const os::String kThisRunsLog = u"updater-20261219-143005-4242.log";

class UpdateLogTest : public UpdaterTest {
protected:
    // The one log of the run, with its name checked.
    Lines RunsLog() const {
        const auto logs = Logs();
        EXPECT_EQ(logs.size(), 1u);
        if (logs.empty()) return {};
        EXPECT_EQ(logs.begin()->first, kThisRunsLog) << "the local start time and the process id";
        return logs.begin()->second;
    }
};

struct WholeRunCase {
    const char* name;
    std::function<void(UpdaterTest&, sim::World&)> arrange;
    int exitCode;
    Lines log;  // every line, time stamp included: each is written when it happens
};
void PrintTo(const WholeRunCase& c, std::ostream* out) { *out << c.name; }

class WholeRun : public UpdateLogTest, public ::testing::WithParamInterface<WholeRunCase> {
public:
    using UpdaterTest::AddService;
    using UpdaterTest::StartUnattended;
};

const WholeRunCase kWholeRuns[] = {
    {"complete_interactive_update",
     [](UpdaterTest&, sim::World&) {},
     0,
     {"2026-12-19 14:30:05.000 " + kStart +
          ", package \"C:\\Package\\\", installation \"C:\\Apps\\Cam\\\", interactive, user \"User\", standard rights",
      "2026-12-19 14:30:05.000 stop: no close request could be sent, status \"[3] Updating files...\"",
      "2026-12-19 14:30:06.000 copied: 1 of 1 files tried",
      "2026-12-19 14:30:07.000 restart: as a desktop process, the start call succeeded",
      "2026-12-19 14:30:07.000 exit: code 0"}},
    // Unattended the message is shown to nobody, but the log has it.
    {"refused_unattended",
     [](UpdaterTest& t, sim::World& w) {
         static_cast<WholeRun&>(t).StartUnattended();
         w.processes.userName = u"SYSTEM";
         w.processes.callerToken = std::make_shared<sim::Token>(sim::Token::LocalSystem());
         w.files.Remove({u"C:", u"Package", u"TarnVosk.exe"});
     },
     5,
     {"2026-12-19 14:30:05.000 " + kStart +
          ", package \"C:\\Package\\\", installation unknown, unattended, user \"SYSTEM\", LocalSystem",
      "2026-12-19 14:30:05.000 refused: \"TarnVosk EXE not found in current folder.\"",
      "2026-12-19 14:30:05.000 exit: code 5"}},
    // Two files in use: each failure has its line when its 40th attempt fails, 40 s
    // apart, not once the whole copy is over; successful copies have none.
    {"incomplete_unattended_update",
     [](UpdaterTest& t, sim::World& w) {
         auto service = static_cast<WholeRun&>(t).AddService(os::kServiceRunning);
         service->stopsAfter = 2500;
         static_cast<WholeRun&>(t).StartUnattended();
         w.processes.userName = u"SYSTEM";
         w.processes.callerToken = std::make_shared<sim::Token>(sim::Token::LocalSystem());
         for (const auto* name : {u"data\\a.dat", u"data\\b.dat", u"data\\c.dat"}) {
             w.files.AddFile(kPackage + name, "new");
             w.files.AddFile(kAppFolder + name, "old");
         }
         w.files.LockFile(kAppFolder + u"data\\a.dat");
         w.files.LockFile(kAppFolder + u"data\\c.dat");
     },
     2,
     {"2026-12-19 14:30:05.000 " + kStart +
          ", package \"C:\\Package\\\", installation \"C:\\Apps\\Cam\\\", unattended, user \"SYSTEM\", LocalSystem",
      "2026-12-19 14:30:05.000 stop: the service accepted the stop control, status \"Stopping service...\"",
      "2026-12-19 14:30:08.000 stopped: the service has stopped or can no longer be asked, status \"[4] Updating "
      "files...\"",
      "2026-12-19 14:30:49.000 copy failed: \"C:\\Apps\\Cam\\data\\a.dat\", error 32, after 40 attempts",
      "2026-12-19 14:31:29.000 copy failed: \"C:\\Apps\\Cam\\data\\c.dat\", error 32, after 40 attempts",
      "2026-12-19 14:31:29.000 copied: 2 of 4 files tried",
      "2026-12-19 14:31:30.000 restart: through the service, the start call succeeded",
      "2026-12-19 14:31:30.000 exit: code 2"}},
    {"cancel_while_stopping",
     [](UpdaterTest& t, sim::World& w) {
         static_cast<WholeRun&>(t).AddService(os::kServiceRunning)->stopsAfter = std::nullopt;
         w.desktop.actions = {{10500, sim::UserAction::PressCancel}};
     },
     3,
     {"2026-12-19 14:30:05.000 " + kStart +
          ", package \"C:\\Package\\\", installation \"C:\\Apps\\Cam\\\", interactive, user \"User\", standard rights",
      "2026-12-19 14:30:05.000 stop: the service accepted the stop control, status \"Stopping service...\"",
      "2026-12-19 14:30:15.500 closed: Cancel, Esc or the close box", "2026-12-19 14:30:15.500 exit: code 3"}},
    {"enter_on_the_partial_copy_message",
     [](UpdaterTest&, sim::World& w) {
         w.files.LockFile(kAppFolder + u"TarnVosk.exe");
         w.desktop.actions = {{50000, sim::UserAction::Enter}};
     },
     2,
     {"2026-12-19 14:30:05.000 " + kStart +
          ", package \"C:\\Package\\\", installation \"C:\\Apps\\Cam\\\", interactive, user \"User\", standard rights",
      "2026-12-19 14:30:05.000 stop: no close request could be sent, status \"[3] Updating files...\"",
      "2026-12-19 14:30:46.000 copy failed: \"C:\\Apps\\Cam\\TarnVosk.exe\", error 32, after 40 attempts",
      "2026-12-19 14:30:46.000 copied: 0 of 1 files tried", "2026-12-19 14:30:55.000 closed: Enter (OK)",
      "2026-12-19 14:30:55.000 exit: code 2"}},
};

TEST_P(WholeRun, LeavesEveryStepInTheLog) {
    const WholeRunCase& c = GetParam();
    c.arrange(*this, world());
    EXPECT_EQ(RunUpdater(), c.exitCode);
    EXPECT_EQ(RunsLog(), c.log);
    updater::ReleaseServiceHandles();  // a run cancelled while stopping leaves them to the process's end
}

INSTANTIATE_TEST_SUITE_P(Table, WholeRun, ::testing::ValuesIn(kWholeRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateLogTest, NamesEveryFolderThatCouldNotBeListed) {
    world().files.AddFile(kPackage + u"sub\\x.txt", "x");
    world().files.DenySearch(kPackage + u"sub", os::kErrorAccessDenied);
    StartUnattended();
    EXPECT_EQ(RunUpdater(), 2);
    const Lines log = RunsLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 4].substr(24), "listing failed: \"C:\\Apps\\Cam\\sub\\\", error 5");
    EXPECT_EQ(log[log.size() - 3].substr(24), "copied: 1 of 2 files tried");
}

// What an update shows and does, for comparing a run with its log to one without.
struct Outcome {
    std::vector<std::pair<sim::Millis, os::String>> statuses;
    std::vector<std::pair<sim::Millis, os::String>> messages;
    std::vector<std::pair<sim::Millis, os::String>> copies;
    int exitCode;
    sim::Millis closedAt;
    bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "exit " << o.exitCode << ", closed at " << o.closedAt << ", " << o.statuses.size() << " statuses, "
         << o.messages.size() << " messages, " << o.copies.size() << " copies";
}

struct NoLogCase {
    const char* name;
    void (*deny)(sim::World&);
    bool noLog = true;  // else a log with a line lost
    bool privileged = true;  // run elevated, logging below ProgramData; else with standard rights
    bool noLevelMade = false;  // and no level of the privileged runs' log folder is made
};
void PrintTo(const NoLogCase& c, std::ostream* out) { *out << c.name; }

class OneFileInUse : public UpdateLogTest {
protected:
    // An interactive update with one file in use, closed by Cancel once it has reported.
    Outcome Run(void (*deny)(sim::World&), bool privileged = true) {
        TearDown();
        SetUp();
        if (privileged) RunElevated(world());
        world().files.AddFile(kPackage + u"data\\a.txt", "new a");
        world().files.AddFile(kPackage + u"data\\locked.dat", "new");
        world().files.AddFile(kAppFolder + u"data\\locked.dat", "old");
        world().files.LockFile(kAppFolder + u"data\\locked.dat");
        world().desktop.actions = {{60000, sim::UserAction::PressCancel}};
        if (deny) deny(world());
        Outcome o;
        o.exitCode = RunUpdater();
        o.statuses = TimedStatuses();
        for (const auto& box : world().desktop.messageBoxes) o.messages.push_back({box.at, box.text});
        for (const auto& copy : Copies()) o.copies.push_back({copy.at, copy.newPath});
        o.closedAt = Dialog().closedAt;
        return o;
    }
};

class WithoutLog : public OneFileInUse, public ::testing::WithParamInterface<NoLogCase> {};

const os::String kNalvern = kProgramData + u"\\Nalvern Software";
os::String StandardUser() { return sim::Token::StandardUser().UserSid(); }

const NoLogCase kNoLogCases[] = {
    {"program_data_refuses_new_folders", [](sim::World& w) { w.files.DenyWrite(u"C:\\ProgramData"); }},
    {"log_folder_refuses_new_files",
     [](sim::World& w) {
         w.files.AddFolder(kLogFolder);
         w.files.DenyWrite(kLogFolder);
     }},
    {"log_folder_is_a_file", [](sim::World& w) { w.files.AddFile(u"C:\\ProgramData\\Nalvern Software", "x"); }},
    {"no_program_data_known", [](sim::World& w) { w.knownFolders.paths.clear(); }},
    {"start_line_lost_to_a_full_disk", [](sim::World& w) { w.faults.FailKind(sim::Call::WriteFileToDisk, 1, 112); },
     false},
    {"a_flush_failing", [](sim::World& w) { w.faults.FailKind(sim::Call::FlushFileBuffers, 2, 1117); }, false},
    // Without its descriptor no level is made: one that inherited ProgramData's would let
    // every user in. The update goes on as with a log. (The first descriptor a run builds
    // is its one-update guard's.)
    {"descriptor_cannot_be_built",
     [](sim::World& w) {
         w.faults.FailKind(sim::Call::ConvertStringSecurityDescriptorToSecurityDescriptorW, 2, 8);
     },
     true, true, true},
    // A level a user made and shut the administrators out of, met by a run whose token
    // lacks the backup and restore privileges (taken away by policy): it cannot be taken over.
    {"level_shut_to_a_run_without_the_privileges",
     [](sim::World& w) {
         w.files.AddFolder(kNalvern);
         w.files.SetSecurity(kNalvern, u"O:" + StandardUser() + u"D:P(A;OICI;FA;;;" + StandardUser() + u")");
         for (const os::Dword luid : {sim::kSeTakeOwnershipLuid, sim::kSeBackupLuid, sim::kSeRestoreLuid})
             w.processes.callerToken->RemovePrivilege(luid);
     }},
    // A level held open without sharing by the user who made it: it cannot be opened.
    {"level_held_open_by_its_maker",
     [](sim::World& w) {
         w.files.AddFolder(kNalvern);
         w.files.FindAbsolute(kNalvern)->opened.push_back({os::kFileListDirectory, 0});
     }},
    {"local_app_data_not_known",
     [](sim::World& w) { w.knownFolders.paths = {{os::kFolderIdProgramData, u"C:\\ProgramData"}}; }, true, false},
    {"own_log_folder_is_a_file",
     [](sim::World& w) { w.files.AddFile(u"C:\\Users\\User\\AppData\\Local\\Nalvern Software", "x"); }, true, false},
};

TEST_P(WithoutLog, TheUpdateShowsAndDoesTheSame) {
    const NoLogCase& c = GetParam();
    const Outcome withLog = Run(nullptr, c.privileged);
    ASSERT_EQ(Logs().size(), 1u);
    ASSERT_EQ(withLog.exitCode, 2);
    ASSERT_EQ(withLog.messages.size(), 2u) << "the copy's failure and the count";

    const Outcome without = Run(c.deny, c.privileged);
    EXPECT_EQ(without, withLog);
    EXPECT_EQ(without.statuses, withLog.statuses);
    EXPECT_EQ(without.messages, withLog.messages);
    if (c.noLog) {
        for (const auto& [name, lines] : Logs()) EXPECT_TRUE(lines.empty()) << sim::Narrow(name) << " holds lines";
    } else {
        ASSERT_EQ(Logs().size(), 1u);
        EXPECT_EQ(Logs().begin()->second.back().substr(24), "exit: code 2") << "the lines after it are written";
    }
    if (c.noLevelMade) {
        EXPECT_FALSE(world().files.Exists(kNalvern));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WithoutLog, ::testing::ValuesIn(kNoLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Twenty logs are kept, this run's among them: the run that makes the 21st deletes
// the oldest, and nothing else in the folder, whatever its name. The same in both
// folders: ProgramData's, where the old logs are the administrators' own, and the
// user's own, for a run with standard rights.
struct RetentionCase {
    const char* name;
    std::vector<os::String> logs;     // there before the run
    std::vector<os::String> deleted;  // by the run
};
void PrintTo(const RetentionCase& c, std::ostream* out) { *out << c.name; }

std::vector<os::String> OldLogs(int count) {
    std::vector<os::String> out;
    for (int day = 1; day <= count; ++day)
        out.push_back(updater::LogFileName({2026, 11, 0, static_cast<os::Word>(day), 9, 0, 0, 0}, 100u + day));
    return out;
}

const os::String kNearMisses[] = {
    u"updater-20200101-000000-1.log.bak", u"updater-20200101-000000-.log", u"updater-2020010-000000-1.log",
    u"updater-20200101-0000000-1.log",    u"Updater-20200101-000000-1.log", u"updater-20200101-000000-1.txt",
    u"updater-20200101_000000-1.log",     u"old-updater-20200101-000000-1.log", u"notes.txt",
    // Suffixes the updater never gives: the first try has none, and none starts with 0.
    u"updater-20200101-000000-1-1.log",   u"updater-20200101-000000-1-02.log", u"updater-20200101-000000-1-.log",
    u"updater-20200101-000000-1-2-3.log", u"updater-20200101-000000-1-x.log",
};

const RetentionCase kRetention[] = {
    {"nineteen_before_keeps_all", OldLogs(19), {}},
    {"twenty_before_deletes_the_oldest", OldLogs(20), {u"updater-20261101-090000-101.log"}},
    {"twenty_five_before_deletes_six", OldLogs(25),
     {u"updater-20261101-090000-101.log", u"updater-20261102-090000-102.log", u"updater-20261103-090000-103.log",
      u"updater-20261104-090000-104.log", u"updater-20261105-090000-105.log", u"updater-20261106-090000-106.log"}},
    // Within one second the smaller process id goes first, by number, not by text.
    {"same_second_ordered_by_process_id",
     [] {
         auto logs = OldLogs(18);
         logs.push_back(u"updater-20261001-120000-999.log");
         logs.push_back(u"updater-20261001-120000-1000.log");
         return logs;
     }(),
     {u"updater-20261001-120000-999.log"}},
    // A name that was taken got a suffix: it came after the one without, suffixes by number.
    {"suffixed_names_count_and_follow_their_first_try",
     [] {
         auto logs = OldLogs(17);
         logs.push_back(u"updater-20261001-120000-7-10.log");
         logs.push_back(u"updater-20261001-120000-7-9.log");
         logs.push_back(u"updater-20261001-120000-7.log");
         return logs;
     }(),
     {u"updater-20261001-120000-7.log"}},
};

const os::String kLinkLikeALog = u"updater-20200101-000000-8.log";

class Retention : public UpdateLogTest, public ::testing::WithParamInterface<std::tuple<RetentionCase, bool>> {};

TEST_P(Retention, DeletesOnlyTheOldestLogsBeyondTwenty) {
    const auto& [c, privileged] = GetParam();
    const os::String folder = privileged ? kLogFolder : kUserLogFolder;
    auto& files = world().files;
    if (privileged) RunElevated(world());
    // An earlier run's: the administrators' or SYSTEM's below ProgramData, the user's own in theirs.
    const os::String owner = privileged ? os::String(u"SY") : StandardUser();
    for (const auto& name : c.logs) {
        files.AddFile(folder + name, "old log");
        files.SetSecurity(folder + name, u"O:" + owner + u"D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + owner + u")");
    }
    for (const auto& name : kNearMisses) files.AddFile(folder + name, "not a log");
    files.AddFolder(folder + u"updater-20200101-000000-7.log");  // a folder, not a log
    // A link (a file symbolic link, as find data show one), older than every log: not a log either.
    files.AddFile(folder + kLinkLikeALog, "a link", os::kFileAttributeArchive | os::kFileAttributeReparsePoint);
    files.AddJunction(folder + u"updater-20200101-000000-9.log", u"C:\\Users\\Public");
    const auto before = files.Tree(folder);

    RunUpdater();

    std::vector<os::String> expected;
    for (const auto& entry : before)
        if (std::find(c.deleted.begin(), c.deleted.end(), entry.substr(0, entry.find(u'='))) == c.deleted.end() ||
            entry.find(u'=') == os::String::npos)
            expected.push_back(entry);
    std::vector<os::String> after;
    for (const auto& entry : files.Tree(folder))
        if (entry.compare(0, kThisRunsLog.size() + 1, kThisRunsLog + u"=") != 0 &&
            entry.substr(0, entry.find(u'=')) != updater::kLatestLogName)
            after.push_back(entry);
    EXPECT_EQ(after, expected) << "the oldest logs gone, everything else as it was";
    EXPECT_TRUE(files.Exists(folder + kThisRunsLog));
    std::size_t logs = 0;
    for (const auto& entry : files.Tree(folder))
        logs += entry.find(u"=") != os::String::npos && entry.substr(0, entry.find(u'=')) != kLinkLikeALog &&
                updater::IsLogFileName(entry.substr(0, entry.find(u'=')));
    EXPECT_EQ(logs, std::min<std::size_t>(c.logs.size() + 1, 20));
}

INSTANTIATE_TEST_SUITE_P(Table, Retention, ::testing::Combine(::testing::ValuesIn(kRetention), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_elevated" : "_standard_rights");
                         });

// The privileged runs' folder, as every level of it must be, made or found: owned by the
// administrators, SYSTEM and the administrators in control, nobody else let in, nothing
// inherited from ProgramData (which lets every user add files and folders).
const os::String kProtected = sim::CanonicalSddl(u"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
const os::String kLogFolders[] = {kProgramData + u"\\Nalvern Software\\", kProgramData + u"\\Nalvern Software\\Tarn Vosk\\",
                                  kLogFolder};

// Whether the standard user could add a file to the folder.
bool UserMayAddTo(const os::String& folder) {
    const sim::FileNode* node = sim::world().files.FindAbsolute(folder);
    return node && sim::MayAdd(sim::Token::StandardUser(), *node, false, false);
}

// Every level carries the privileged runs' descriptor and lets no user add to it, and the
// run's log ends with a complete update.
void ExpectProtectedLevelsAndACompleteLog(const Lines& log) {
    for (const auto& folder : kLogFolders) {
        EXPECT_EQ(sim::Narrow(sim::world().files.SecurityDescriptorOf(folder)), sim::Narrow(kProtected))
            << sim::Narrow(folder);
        EXPECT_FALSE(UserMayAddTo(folder)) << sim::Narrow(folder);
    }
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().substr(24), "exit: code 0");
}

TEST_F(UpdateLogTest, FoldersItMakesLetUsersOnlyRead) {
    RunElevated(world());
    RunUpdater();
    ExpectProtectedLevelsAndACompleteLog(RunsLog());
    if (HasFatalFailure()) return;
    EXPECT_EQ(sim::Narrow(world().files.SecurityDescriptorOf(kLogFolder + kThisRunsLog)),
              sim::Narrow(sim::CanonicalSddl(
                  u"O:BAD:(A;ID;FA;;;SY)(A;ID;FA;;;BA)")))
        << "the log the administrators' own, its list inherited from Logs";
    EXPECT_EQ(world().handles.OpenCount(sim::Kind::LocalMemory), 0u) << "the descriptors freed";
}

// Runs with standard rights never touch ProgramData's folder: their log goes in the
// user's own local application data, whose levels inherit the user's own list.
TEST_F(UpdateLogTest, StandardRightsLogInTheUsersOwnFolder) {
    RunUpdater();
    EXPECT_EQ(LogsIn(kUserLogFolder).size(), 1u);
    EXPECT_FALSE(world().files.Exists(kNalvern));
    for (const auto& call : world().files.Calls())
        EXPECT_NE(call.path.rfind(kNalvern, 0), 0u) << "a call on " << sim::Narrow(call.path);
    const auto own = sim::ParseSddl(world().files.SecurityDescriptorOf(kUserLogFolder)).security;
    EXPECT_EQ(own.owner, StandardUser());
}

// A level that was there, whoever made it and whatever list it has, is taken over: its
// owner and list become the folder's own, through the handle the run holds. A user who
// made it first (ProgramData lets every user make folders) would own it, and an owner
// may change its list at any time.
struct TakeOverCase {
    const char* name;
    const char16_t* level;  // below ProgramData
    std::function<os::String()> sddl;  // what it has; empty: what it inherits from ProgramData as its maker's
};
void PrintTo(const TakeOverCase& c, std::ostream* out) { *out << c.name; }

const TakeOverCase kTakeOvers[] = {
    {"made_in_advance_by_a_standard_user", u"Nalvern Software", nullptr},
    {"logs_made_in_advance_by_a_standard_user", u"Nalvern Software\\Tarn Vosk\\Logs", nullptr},
    {"owned_by_a_user_who_shut_the_administrators_out", u"Nalvern Software\\Tarn Vosk",
     [] { return u"O:" + StandardUser() + u"D:P(A;OICI;FA;;;" + StandardUser() + u")(D;OICI;FA;;;BA)"; }},
    {"owned_by_the_administrators_but_everyone_may_write", u"Nalvern Software\\Tarn Vosk\\Logs",
     [] { return os::String(u"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"); }},
    {"owned_by_system_and_users_may_add", u"Nalvern Software",
     [] { return os::String(u"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;;0x2;;;BU)"); }},
};

class TakenOver : public UpdateLogTest, public ::testing::WithParamInterface<TakeOverCase> {};

TEST_P(TakenOver, LevelFoundGetsTheFoldersOwnerAndList) {
    const TakeOverCase& c = GetParam();
    // Made by a standard user's run before this one, as the updater itself once made it.
    const auto made = std::make_shared<sim::Token>(sim::Token::StandardUser());
    world().processes.callerToken = made;
    os::String path = kProgramData;
    for (const char16_t* part : {u"Nalvern Software", u"Tarn Vosk", u"Logs"}) {
        path += os::String(u"\\") + part;
        ASSERT_TRUE(os::CreateDirectoryW(path.c_str())) << sim::Narrow(path);
        if (path == kProgramData + u"\\" + c.level) break;
    }
    if (c.sddl) world().files.SetSecurity(kProgramData + u"\\" + c.level, c.sddl());
    ASSERT_NE(world().files.SecurityDescriptorOf(kProgramData + u"\\" + c.level), kProtected);

    RunElevated(world());
    std::vector<bool> enabledBefore;
    for (const auto& privilege : world().processes.callerToken->privileges) enabledBefore.push_back(privilege.enabled);
    EXPECT_EQ(RunUpdater(), 0);
    ExpectProtectedLevelsAndACompleteLog(RunsLog());
    if (HasFatalFailure()) return;
    // The backup, restore and take-ownership privileges enabled for the takeover are
    // disabled again: every privilege is left as the run found it.
    const auto& after = world().processes.callerToken->privileges;
    ASSERT_EQ(after.size(), enabledBefore.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].enabled, enabledBefore[i]) << "privilege " << after[i].luid << " left changed";
}

INSTANTIATE_TEST_SUITE_P(Table, TakenOver, ::testing::ValuesIn(kTakeOvers),
                         [](const auto& info) { return std::string(info.param.name); });

// A junction a user put at a level of the log folder (ProgramData lets users make
// folders) would take the log's creation and the retention's deletions elsewhere. The
// run writes no log then, makes and deletes nothing in the junction's target (which holds
// 25 logs the retention would thin out), and shows and does what it does with a log.
const os::String kTarget = u"C:\\Users\\Public\\Target\\";

struct JunctionCase {
    const char* name;
    const char16_t* level;            // the junction's place, below ProgramData
    const char16_t* logsBelowTarget;  // where the log folder would be, through the junction
};
void PrintTo(const JunctionCase& c, std::ostream* out) { *out << c.name; }

const JunctionCase kJunctions[] = {
    {"at_nalvern_software", u"Nalvern Software", u"Tarn Vosk\\Logs\\"},
    {"at_tarn_vosk", u"Nalvern Software\\Tarn Vosk", u"Logs\\"},
    {"at_logs", u"Nalvern Software\\Tarn Vosk\\Logs", u""},
};

class JunctionInLogFolder : public OneFileInUse, public ::testing::WithParamInterface<JunctionCase> {
protected:
    static const JunctionCase* current;
    static void Arrange(sim::FileSystem& files) {
        files.AddJunction(os::String(u"C:\\ProgramData\\") + current->level, kTarget);
        for (const auto& name : OldLogs(25)) {
            files.AddFile(kTarget + current->logsBelowTarget + name, "old log");
            files.SetSecurity(kTarget + current->logsBelowTarget + name, u"O:SY");
        }
    }
};
const JunctionCase* JunctionInLogFolder::current = nullptr;

TEST_P(JunctionInLogFolder, NoLogAndNothingMadeOrDeletedThrough) {
    current = &GetParam();
    const Outcome withLog = Run(nullptr);
    ASSERT_EQ(Logs().size(), 1u);
    ASSERT_EQ(withLog.messages.size(), 2u) << "the copy's failure and the count";

    const Outcome without = Run([](sim::World& w) { Arrange(w.files); });
    EXPECT_EQ(without, withLog);
    EXPECT_EQ(without.statuses, withLog.statuses);
    EXPECT_EQ(without.messages, withLog.messages);

    sim::FileSystem arranged;
    Arrange(arranged);
    EXPECT_EQ(world().files.Tree(kTarget), arranged.Tree(kTarget)) << "the target as it was";
    EXPECT_EQ(world().files.Tree(u"C:\\ProgramData\\"), arranged.Tree(u"C:\\ProgramData\\"));
    for (const auto& call : world().files.Calls()) {
        const bool logSide = call.path.rfind(u"C:\\ProgramData\\", 0) == 0 || call.path.rfind(kTarget, 0) == 0;
        if (!logSide) continue;
        // Opening ProgramData itself, to hold it, is all the run may do there by path.
        EXPECT_FALSE((call.op == sim::FileCall::Op::CreateFile && call.disposition != os::kOpenExisting) ||
                     (call.op == sim::FileCall::Op::NtCreateFile && call.disposition == os::kFileCreate) ||
                     call.op == sim::FileCall::Op::DeleteFile || call.op == sim::FileCall::Op::DeleteByHandle ||
                     call.op == sim::FileCall::Op::FindFirst)
            << "a call on the log folder: " << sim::Narrow(call.path);
        EXPECT_FALSE(call.op == sim::FileCall::Op::CreateDirectory && call.succeeded) << sim::Narrow(call.path);
        EXPECT_FALSE(call.op == sim::FileCall::Op::SetSecurity && call.path.find(u"Target") != os::String::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JunctionInLogFolder, ::testing::ValuesIn(kJunctions),
                         [](const auto& info) { return std::string(info.param.name); });

// A level swapped for a junction after it was checked, between two of the run's calls,
// by a user who made it. Renamed away: refused while the run holds it without sharing
// delete. Made a mount point itself, through a handle the user opened before the run
// took the level over (a handle keeps the access it was opened with): the log is still
// made in the folder the run holds, which is no longer reached by its path, and nothing
// goes through the junction.
struct SwapCase {
    const char* name;
    const char16_t* level;  // below ProgramData
    bool inPlace;           // the held folder made a mount point, rather than renamed away
};
void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }

const SwapCase kSwaps[] = {
    {"tarn_vosk_renamed_away", u"Nalvern Software\\Tarn Vosk", false},
    {"logs_renamed_away", u"Nalvern Software\\Tarn Vosk\\Logs", false},
    {"logs_made_a_mount_point", u"Nalvern Software\\Tarn Vosk\\Logs", true},
};

class SwappedAfterTheCheck : public UpdateLogTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwappedAfterTheCheck, NothingGoesThroughTheJunction) {
    const SwapCase& c = GetParam();
    const os::String level = kProgramData + u"\\" + c.level;
    world().files.AddFolder(kLogFolder);  // made by a user before: the run takes it over
    for (const auto& name : OldLogs(25)) {
        world().files.AddFile(kTarget + name, "old log");
        world().files.SetSecurity(kTarget + name, u"O:SY");
    }
    const auto targetBefore = world().files.Tree(kTarget);
    std::optional<os::Dword> swapped;
    // Once the last level has been checked and taken over, as the run goes on to make its log.
    world().files.afterCall = [&](sim::FileSystem& files, const sim::FileCall& call) {
        if (swapped || call.op != sim::FileCall::Op::SetSecurity || !call.succeeded ||
            !sim::EqualNoCase(call.path + u"\\", kLogFolder))
            return;
        if (!c.inPlace) {
            swapped = files.SwapForJunction(level, kTarget);
            return;
        }
        sim::FileNode* held = files.Find(sim::SplitPath(level), false);
        held->junctionTarget = kTarget;
        held->attributes |= os::kFileAttributeReparsePoint;
        swapped = os::kErrorSuccess;
    };
    RunElevated(world());
    EXPECT_EQ(RunUpdater(), 0);
    world().files.afterCall = nullptr;

    ASSERT_TRUE(swapped.has_value()) << "the swap was tried";
    if (!c.inPlace) {
        EXPECT_EQ(*swapped, os::kErrorSharingViolation) << "renamed while the run held it";
    }
    const sim::FileNode* held = world().files.Find(sim::SplitPath(kLogFolder), false);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->children.count(kThisRunsLog)) << "the log made in the folder the run held";
    EXPECT_EQ(world().files.Tree(kTarget), targetBefore) << "nothing made or deleted through the junction";
    for (const auto& call : world().files.Calls())
        EXPECT_NE(call.path.rfind(kTarget, 0), 0u) << "a call on the target: " << sim::Narrow(call.path);
}

INSTANTIATE_TEST_SUITE_P(Table, SwappedAfterTheCheck, ::testing::ValuesIn(kSwaps),
                         [](const auto& info) { return std::string(info.param.name); });

// Twenty files named like logs from the far future, put in a level a user made before the
// privileged runs took it over, would be the newest twenty and have every real log
// deleted. They are the user's, not the folder's own: they neither count nor go. Nor does
// a hard link a user made to a file of SYSTEM's (owned by SYSTEM, but with two names).
TEST_F(UpdateLogTest, PlantedFutureLogsNeitherCountNorGo) {
    auto& files = world().files;
    // A standard user's run made the levels, as the updater itself once did, and the
    // user then put the files in (each inheriting ProgramData's lists: its maker in full
    // control, SYSTEM and the administrators too).
    for (const auto& level : kLogFolders) ASSERT_TRUE(os::CreateDirectoryW(level.c_str())) << sim::Narrow(level);
    std::vector<os::String> planted;
    for (int i = 1; i <= 20; ++i) {
        planted.push_back(u"updater-99991231-235959-" + sim::Widen(std::to_string(i)) + u".log");
        os::UniqueFile file(os::CreateFileW((kLogFolder + planted.back()).c_str(), os::kGenericWrite, 0, os::kCreateNew,
                                            os::kFileAttributeNormal));
        ASSERT_TRUE(file) << sim::Narrow(planted.back());
    }
    // And a second name for a file of SYSTEM's that the administrators may change.
    files.AddFile(u"C:\\Windows\\System32\\config\\state.dat", "system's");
    files.SetSecurity(u"C:\\Windows\\System32\\config\\state.dat", u"O:SYD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)");
    files.AddHardLink(kLogFolder + u"updater-99991231-235959-99.log", u"C:\\Windows\\System32\\config\\state.dat");
    const auto real = OldLogs(25);
    for (const auto& name : real) {
        files.AddFile(kLogFolder + name, "old log");
        files.SetSecurity(kLogFolder + name, u"O:SYD:(A;;FA;;;SY)(A;;FA;;;BA)");
    }
    RunElevated(world());
    RunUpdater();
    for (const auto& name : planted) EXPECT_TRUE(files.Exists(kLogFolder + name)) << sim::Narrow(name);
    EXPECT_EQ(files.Content(u"C:\\Windows\\System32\\config\\state.dat"), "system's");
    EXPECT_TRUE(files.Exists(kLogFolder + u"updater-99991231-235959-99.log"));
    for (std::size_t i = 0; i < real.size(); ++i)
        EXPECT_EQ(files.Exists(kLogFolder + real[i]), i >= 6) << sim::Narrow(real[i]) << ": the newest 19 kept";
    EXPECT_TRUE(files.Exists(kLogFolder + kThisRunsLog));
}

// A user who could open a level could hold it open without sharing, and so keep every
// privileged run from opening it and from logging, for as long as they like. Once a
// privileged run has made or taken over the levels, no standard user can open one.
TEST_F(UpdateLogTest, NoUserCanHoldALevelOpen) {
    RunElevated(world());
    ASSERT_EQ(RunUpdater(), 0);
    world().processes.callerToken = std::make_shared<sim::Token>(sim::Token::StandardUser());
    std::vector<os::UniqueFile> held;
    for (const auto& level : kLogFolders) {
        held.emplace_back(os::CreateFileW(level.c_str(), os::kFileListDirectory, 0, os::kOpenExisting,
                                          os::kFileFlagBackupSemantics));
        const os::Dword error = held.back() ? os::kErrorSuccess : os::GetLastError();
        EXPECT_EQ(error, os::kErrorAccessDenied) << sim::Narrow(level) << " held open by a standard user";
    }
    world().files.Remove(sim::SplitPath(kLogFolder + kThisRunsLog));
    RunElevated(world());
    ASSERT_EQ(RunUpdater(), 0);
    EXPECT_EQ(LogsIn(kLogFolder).size(), 1u) << "the next privileged run logs";
}

// A name already taken (two runs of one second and one process id, or a file made in
// advance with the name the next run will use: its start second and process id can be
// guessed) is never opened: the run takes the next free name.
TEST_F(UpdateLogTest, TakenNameGetsTheNextFreeOne) {
    world().files.AddFile(kUserLogFolder + kThisRunsLog, "another run's");
    world().files.AddFile(kUserLogFolder + u"updater-20261219-143005-4242-2.log", "and another's");
    RunUpdater();
    EXPECT_EQ(world().files.Content(kUserLogFolder + kThisRunsLog), "another run's");
    EXPECT_EQ(world().files.Content(kUserLogFolder + u"updater-20261219-143005-4242-2.log"), "and another's");
    const auto logs = LogsIn(kUserLogFolder);
    ASSERT_TRUE(logs.count(u"updater-20261219-143005-4242-3.log"));
    EXPECT_EQ(logs.at(u"updater-20261219-143005-4242-3.log").back().substr(24), "exit: code 0");
}

// The newest run's log also stands under one fixed name, for tools that collect a file
// only by its full path: made anew by each run (never the previous one written into), in
// either folder. One that is not the folder's own (a user's, left from before the
// privileged runs took the folder over) is neither deleted nor written; the run's own log
// is still made.
TEST_F(UpdateLogTest, NewestLogAlsoStandsUnderItsFixedName) {
    auto& files = world().files;
    for (const bool privileged : {false, true}) {
        SCOPED_TRACE(privileged ? "privileged" : "standard rights");
        if (privileged) RunElevated(world());
        const os::String folder = privileged ? kLogFolder : kUserLogFolder;
        std::vector<os::String> own;  // each run's own log, in turn
        for (int run = 0; run < 2; ++run) {
            const auto before = LogsIn(folder);
            ASSERT_EQ(RunUpdater(), 0);
            for (const auto& [name, lines] : LogsIn(folder))
                if (!before.count(name)) own.push_back(name);
            ASSERT_EQ(own.size(), static_cast<std::size_t>(run + 1)) << "one new log a run";
            EXPECT_EQ(files.Content(folder + updater::kLatestLogName), files.Content(folder + own.back()))
                << "the newest run's lines, and only those";
        }
        EXPECT_TRUE(files.Exists(folder + own.front())) << "the first run's own log kept";
    }
}

TEST_F(UpdateLogTest, FixedNameThatIsNotTheFoldersOwnIsLeftAlone) {
    for (const auto& level : kLogFolders) ASSERT_TRUE(os::CreateDirectoryW(level.c_str())) << sim::Narrow(level);
    {
        os::UniqueFile file(os::CreateFileW((kLogFolder + updater::kLatestLogName).c_str(), os::kGenericWrite, 0,
                                            os::kCreateNew, os::kFileAttributeNormal));
        ASSERT_TRUE(file) << "made by the standard user who made the levels";
        os::Dword written = 0;
        ASSERT_TRUE(os::WriteFile(file.get(), "the user's", 10, &written));
    }
    RunElevated(world());
    ASSERT_EQ(RunUpdater(), 0);
    EXPECT_EQ(world().files.Content(kLogFolder + updater::kLatestLogName), "the user's");
    EXPECT_EQ(RunsLog().back().substr(24), "exit: code 0");
}

TEST(UpdateLogText, IsUtf8WithLoneSurrogatesReplaced) {
    EXPECT_EQ(updater::Utf8(u"C:\\Programme\\Kamera \u00e9\u20ac\U0001F600"),
              "C:\\Programme\\Kamera \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(updater::Utf8(os::String{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

}  // namespace
