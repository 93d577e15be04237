// The update log: what a whole run leaves in it, that it never changes the update,
// and which old logs the next run deletes.
#include <algorithm>
#include <functional>

#include "Updater/update_log.h"
#include "log_lines.h"
#include "updater_fixture.h"
#include "version_info.h"

namespace {

using Lines = std::vector<std::string>;

// The logs in the log folder, by name; each as its lines, CR LF taken off.
std::map<os::String, Lines> Logs() {
    std::map<os::String, Lines> out;
    for (const auto& entry : sim::world().files.Tree(kLogFolder)) {
        const auto eq = entry.find(u'=');
        if (eq == os::String::npos) continue;
        const std::string content = *sim::world().files.Content(kLogFolder + entry.substr(0, eq));
        out[entry.substr(0, eq)] = log_lines::Split(content);
    }
    return out;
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
};
void PrintTo(const NoLogCase& c, std::ostream* out) { *out << c.name; }

class OneFileInUse : public UpdateLogTest {
protected:
    // An interactive update with one file in use, closed by Cancel once it has reported.
    Outcome Run(void (*deny)(sim::World&)) {
        TearDown();
        SetUp();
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
};

TEST_P(WithoutLog, TheUpdateShowsAndDoesTheSame) {
    const Outcome withLog = Run(nullptr);
    ASSERT_EQ(Logs().size(), 1u);
    ASSERT_EQ(withLog.exitCode, 2);
    ASSERT_EQ(withLog.messages.size(), 2u) << "the copy's failure and the count";

    const Outcome without = Run(GetParam().deny);
    EXPECT_EQ(without, withLog);
    EXPECT_EQ(without.statuses, withLog.statuses);
    EXPECT_EQ(without.messages, withLog.messages);
    if (GetParam().noLog) {
        for (const auto& [name, lines] : Logs()) EXPECT_TRUE(lines.empty()) << sim::Narrow(name) << " holds lines";
    } else {
        ASSERT_EQ(Logs().size(), 1u);
        EXPECT_EQ(Logs().begin()->second.back().substr(24), "exit: code 2") << "the lines after it are written";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WithoutLog, ::testing::ValuesIn(kNoLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Twenty logs are kept, this run's among them: the run that makes the 21st deletes
// the oldest, and nothing else in the folder, whatever its name.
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
};

const os::String kLinkLikeALog = u"updater-20200101-000000-8.log";

class Retention : public UpdateLogTest, public ::testing::WithParamInterface<RetentionCase> {};

TEST_P(Retention, DeletesOnlyTheOldestLogsBeyondTwenty) {
    const RetentionCase& c = GetParam();
    auto& files = world().files;
    for (const auto& name : c.logs) files.AddFile(kLogFolder + name, "old log");
    for (const auto& name : kNearMisses) files.AddFile(kLogFolder + name, "not a log");
    files.AddFolder(kLogFolder + u"updater-20200101-000000-7.log");  // a folder, not a log
    // A link (a file symbolic link, as find data show one), older than every log: not a log either.
    files.AddFile(kLogFolder + kLinkLikeALog, "a link",
                  os::kFileAttributeArchive | os::kFileAttributeReparsePoint);
    files.AddJunction(kLogFolder + u"updater-20200101-000000-9.log", u"C:\\Users\\Public");
    const auto before = files.Tree(kLogFolder);

    RunUpdater();

    std::vector<os::String> expected;
    for (const auto& entry : before)
        if (std::find(c.deleted.begin(), c.deleted.end(), entry.substr(0, entry.find(u'='))) == c.deleted.end() ||
            entry.find(u'=') == os::String::npos)
            expected.push_back(entry);
    std::vector<os::String> after;
    for (const auto& entry : files.Tree(kLogFolder))
        if (entry.compare(0, kThisRunsLog.size() + 1, kThisRunsLog + u"=") != 0) after.push_back(entry);
    EXPECT_EQ(after, expected) << "the oldest logs gone, everything else as it was";
    EXPECT_TRUE(files.Exists(kLogFolder + kThisRunsLog));
    std::size_t logs = 0;
    for (const auto& entry : files.Tree(kLogFolder))
        logs += entry.find(u"=") != os::String::npos && entry.substr(0, entry.find(u'=')) != kLinkLikeALog &&
                updater::IsLogFileName(entry.substr(0, entry.find(u'=')));
    EXPECT_EQ(logs, std::min<std::size_t>(c.logs.size() + 1, 20));
}

INSTANTIATE_TEST_SUITE_P(Table, Retention, ::testing::ValuesIn(kRetention),
                         [](const auto& info) { return std::string(info.param.name); });

// The levels the updater makes carry the log folder's own access list, none inherited:
// SYSTEM and the administrators in control, users listing and reading, and in Logs alone
// adding files of their own. A level that was there keeps its own.
constexpr const char16_t* kProtected = u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
constexpr const char16_t* kLogsProtected =
    u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;;0x2;;;BU)(A;OIIO;FA;;;CO)";
const os::String kLogFolders[] = {kProgramData + u"\\Nalvern Software\\", kProgramData + u"\\Nalvern Software\\Tarn Vosk\\",
                                  kLogFolder};

TEST_F(UpdateLogTest, FoldersItMakesLetUsersOnlyRead) {
    RunUpdater();
    for (const auto& folder : kLogFolders)
        EXPECT_EQ(sim::Narrow(world().files.SecurityDescriptorOf(folder)),
                  sim::Narrow(folder == kLogFolder ? kLogsProtected : kProtected))
            << sim::Narrow(folder);
    EXPECT_EQ(RunsLog().back().substr(24), "exit: code 0");
    EXPECT_EQ(world().handles.OpenCount(sim::Kind::LocalMemory), 0u) << "the descriptor freed";
}

TEST_F(UpdateLogTest, FoldersThatWereThereKeepTheirAccessList) {
    world().files.AddFolder(kLogFolders[1]);  // "Nalvern Software\Tarn Vosk\", made by someone else
    RunUpdater();
    EXPECT_EQ(world().files.SecurityDescriptorOf(kLogFolders[0]), u"");
    EXPECT_EQ(world().files.SecurityDescriptorOf(kLogFolders[1]), u"");
    EXPECT_EQ(sim::Narrow(world().files.SecurityDescriptorOf(kLogFolder)), sim::Narrow(kLogsProtected));
    EXPECT_EQ(RunsLog().back().substr(24), "exit: code 0");
}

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
        for (const auto& name : OldLogs(25)) files.AddFile(kTarget + current->logsBelowTarget + name, "old log");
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
        const bool logSide = call.path.rfind(u"C:\\ProgramData\\", 0) == 0;
        if (!logSide) continue;
        EXPECT_FALSE(call.op == sim::FileCall::Op::CreateFile || call.op == sim::FileCall::Op::DeleteFile ||
                     call.op == sim::FileCall::Op::FindFirst)
            << "a call on the log folder: " << sim::Narrow(call.path);
        EXPECT_FALSE(call.op == sim::FileCall::Op::CreateDirectory && call.succeeded) << sim::Narrow(call.path);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JunctionInLogFolder, ::testing::ValuesIn(kJunctions),
                         [](const auto& info) { return std::string(info.param.name); });

// Two runs in the same second keep apart by their process ids; a name already taken
// is never written into.
TEST_F(UpdateLogTest, TwoRunsNeverShareALog) {
    world().files.AddFile(kLogFolder + kThisRunsLog, "another run's");
    RunUpdater();
    EXPECT_EQ(world().files.Content(kLogFolder + kThisRunsLog), "another run's");
    EXPECT_EQ(Logs().size(), 1u) << "no other log made";
}

TEST(UpdateLogText, IsUtf8WithLoneSurrogatesReplaced) {
    EXPECT_EQ(updater::Utf8(u"C:\\Programme\\Kamera \u00e9\u20ac\U0001F600"),
              "C:\\Programme\\Kamera \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(updater::Utf8(os::String{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

}  // namespace
