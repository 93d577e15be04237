// Whole updates over odd "AppPath4" values and odd package contents: each ends as it
// should, shows what it should, and deletes or truncates nothing anywhere on the drive.
#include <algorithm>
#include <map>

#include "updater_fixture.h"

namespace {

const os::String kNoPath = u"Application path not found--please run the software before attempting to update it.";
const std::vector<os::String> kRefused = {};
const std::vector<os::String> kPartial = {u"[3] Updating files..."};
const std::vector<os::String> kComplete = {u"[3] Updating files...", u"Re-starting application..."};

os::String CopyFailed(const os::String& path, int error) {
    return u"Update of " + path + u" failed (" + sim::Widen(std::to_string(error)) + u")--make sure it is not in use";
}
os::String Partial(int copied, int tried) {
    return u"Updated " + sim::Widen(std::to_string(copied)) + u" of " + sim::Widen(std::to_string(tried)) + u" files.";
}

std::vector<std::uint8_t> OddLength(const os::String& text) {
    auto bytes = sim::Bytes(text);
    bytes.push_back(u'x');
    return bytes;
}

// A folder of `length` characters under C:\Apps, in parts a file system can hold.
os::String FolderOfLength(std::size_t length) {
    os::String folder = u"C:\\Apps";
    while (folder.size() < length)
        folder += u"\\" + os::String(std::min<std::size_t>(100, length - folder.size() - 1), u'x');
    return folder;
}
const os::String k259 = FolderOfLength(259);  // with its NUL, the 520 bytes the updater reads
const os::String k260 = FolderOfLength(260);
const os::String k261 = FolderOfLength(261);

// Package folder whose copy in C:\Apps\Cam\ is 247 characters long, the longest folder
// that can be created; a file name of 11 characters below it makes a 259-character path.
const os::String kDeep = os::String(247 - 12, u'd');

struct BadInputCase {
    const char* name;
    std::optional<sim::RegValue> appPath;   // nullopt: C:\Apps\Cam as the fixture has it
    os::String installFolder = kAppFolder;  // where the installation sits
    std::vector<std::pair<os::String, std::string>> packageFiles = {};  // besides TarnVosk.exe and updater.exe
    std::vector<os::String> packageFolders = {};
    std::vector<os::String> statuses;
    std::vector<os::String> messages = {};
    std::uint32_t tried = 0, copied = 0;
    // The installation's entries that the update adds or overwrites, as Tree shows them.
    std::vector<os::String> changes = {};
    int exitCode;  // 0 complete, 5 refused, 2 incomplete
};
void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

std::vector<BadInputCase> Cases() {
    const std::vector<os::String> appCopied = {u"TarnVosk.exe=new"};
    return {
        {.name = "app_path_a_number",
         .appPath = sim::RegValue{os::kRegDword, {0x43, 0, 0x3A, 0}},
         .statuses = kRefused,
         .messages = {kNoPath},
         .exitCode = 5},
        {.name = "app_path_unexpanded",
         .appPath = sim::RegValue{os::kRegExpandSz, sim::BytesWithNul(u"%ProgramFiles%\\TV")},
         .statuses = kRefused,
         .messages = {kNoPath},
         .exitCode = 5},
        {.name = "app_path_empty", .appPath = Sz(u""), .statuses = kRefused, .messages = {kNoPath},
         .exitCode = 5},
        {.name = "app_path_without_nul",
         .appPath = SzWithoutNul(u"C:\\Apps\\Cam"),
         .statuses = kComplete,
         .tried = 1,
         .copied = 1,
         .changes = appCopied,
         .exitCode = 0},
        {.name = "app_path_of_odd_byte_length",  // the half character is left out
         .appPath = sim::RegValue{os::kRegSz, OddLength(u"C:\\Apps\\Cam")},
         .statuses = kComplete,
         .tried = 1,
         .copied = 1,
         .changes = appCopied,
         .exitCode = 0},
        // Fits the buffer, but every path into it is past the limit: tried, not copied.
        {.name = "app_path_of_259_characters",
         .appPath = Sz(k259),
         .installFolder = k259 + u"\\",
         .statuses = kPartial,
         .messages = {CopyFailed(k259 + u"\\TarnVosk.exe", 3), Partial(0, 1)},
         .tried = 1,
         .exitCode = 2},
        {.name = "app_path_of_260_characters", .appPath = Sz(k260), .installFolder = k260 + u"\\",
         .statuses = kRefused, .messages = {kNoPath},
         .exitCode = 5},
        // Read in full, but the folder lies past the path limit: out of reach, as if not there.
        {.name = "app_path_of_260_characters_without_nul",
         .appPath = SzWithoutNul(k260),
         .installFolder = k260 + u"\\",
         .statuses = kRefused,
         .messages = {kNoPath},
         .exitCode = 5},
        {.name = "app_path_of_261_characters", .appPath = Sz(k261), .installFolder = k261 + u"\\",
         .statuses = kRefused, .messages = {kNoPath},
         .exitCode = 5},
        {.name = "non_ascii_names",
         .packageFiles = {{u"Grüße.txt", "pkg"}, {u"日本語\\データ.bin", "pkg"}},
         .statuses = kComplete,
         .tried = 3,
         .copied = 3,
         .changes = {u"TarnVosk.exe=new", u"Grüße.txt=pkg", u"日本語\\", u"日本語\\データ.bin=pkg"},
         .exitCode = 0},
        {.name = "names_with_spaces",
         .packageFiles = {{u"read me.txt", "pkg"}, {u"Plug Ins\\a b.dll", "pkg"}},
         .statuses = kComplete,
         .tried = 3,
         .copied = 3,
         .changes = {u"TarnVosk.exe=new", u"read me.txt=pkg", u"Plug Ins\\", u"Plug Ins\\a b.dll=pkg"},
         .exitCode = 0},
        {.name = "dot_file_copied_dot_folder_not_entered",
         .packageFiles = {{u".env", "pkg"}, {u".cache\\x.txt", "pkg"}, {u"sub\\.git\\config", "pkg"}},
         .statuses = kComplete,
         .tried = 2,
         .copied = 2,
         .changes = {u"TarnVosk.exe=new", u".env=pkg", u"sub\\"},
         .exitCode = 0},
        {.name = "empty_folders_created_empty_files_copied",
         .packageFiles = {{u"empty.dat", ""}, {u"data\\empty.bin", ""}},
         .packageFolders = {u"logs", u"a\\b\\c"},
         .statuses = kComplete,
         .tried = 3,
         .copied = 3,
         .changes = {u"TarnVosk.exe=new", u"empty.dat=", u"data\\empty.bin=", u"logs\\", u"a\\", u"a\\b\\",
                     u"a\\b\\c\\"},
         .exitCode = 0},
        {.name = "updater_deep_in_a_sub_folder",
         .packageFiles = {{u"tools\\bin\\updater.exe", "pkg"}, {u"tools\\bin\\helper.exe", "pkg"}},
         .statuses = kComplete,
         .tried = 2,
         .copied = 2,
         .changes = {u"TarnVosk.exe=new", u"tools\\", u"tools\\bin\\", u"tools\\bin\\helper.exe=pkg"},
         .exitCode = 0},
        // 259 characters are copied; 260 are tried and fail with 3; a folder past 247
        // cannot be made, so the file below it fails with 3 too.
        {.name = "nesting_to_the_path_length_limit",
         .packageFiles = {{kDeep + u"\\eleven.char", "pkg"}, {kDeep + u"\\twelve.chars", "pkg"},
                          {kDeep + u"\\s\\x.txt", "pkg"}},
         .statuses = kPartial,
         .messages = {CopyFailed(kAppFolder + kDeep + u"\\s\\x.txt", 3),
                      CopyFailed(kAppFolder + kDeep + u"\\twelve.chars", 3), Partial(2, 4)},
         .tried = 4,
         .copied = 2,
         .changes = {u"TarnVosk.exe=new", kDeep + u"\\", kDeep + u"\\eleven.char=pkg"},
         .exitCode = 2},
    };
}

class BadInput : public UpdaterTest, public ::testing::WithParamInterface<BadInputCase> {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        const BadInputCase& c = GetParam();
        auto& w = world();
        if (c.appPath) w.registry.SetValue(ids::kInstallKey, ids::kInstallPathValue, c.appPath->type, c.appPath->data);
        w.files.AddFile(c.installFolder + u"TarnVosk.exe", "old");
        w.files.AddFile(c.installFolder + u"keep.ini", "mine");
        w.files.AddFile(c.installFolder + u"data\\old.bin", "mine");
        for (const auto& [path, content] : c.packageFiles) w.files.AddFile(kPackage + path, content);
        for (const auto& folder : c.packageFolders) w.files.AddFolder(kPackage + folder);
    }

    // The drive as it was, with the changes made over the installation.
    static std::vector<os::String> Expected(const std::vector<os::String>& before, const BadInputCase& c) {
        auto key = [](const os::String& entry) { return entry.substr(0, entry.find(u'=')); };
        std::map<os::String, os::String> entries;
        for (const auto& entry : before) entries[key(entry)] = entry;
        const os::String prefix = c.installFolder.substr(3);  // Tree's paths leave out "C:\"
        for (const auto& change : c.changes) entries[key(prefix + change)] = prefix + change;
        std::vector<os::String> out;
        for (const auto& [k, entry] : entries) out.push_back(entry);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_P(BadInput, WholeUpdateEndsAsItShouldAndLosesNothing) {
    const BadInputCase& c = GetParam();
    const auto before = DriveTree();

    EXPECT_EQ(RunUpdater(), c.exitCode);

    EXPECT_EQ(Statuses(), c.statuses);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(g_filesTotal, c.tried);
    EXPECT_EQ(g_filesCopied, c.copied);
    auto after = DriveTree();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, Expected(before, c)) << "nothing deleted or truncated, only the copies added";

    const bool complete = c.statuses == kComplete;
    EXPECT_EQ(Dialog().outcome, complete || c.statuses == kRefused ? sim::Dialog::Outcome::Ended
                                                                    : sim::Dialog::Outcome::LeftOpen);
    ASSERT_EQ(world().processes.started.size(), complete ? 1u : 0u);
    if (complete) {
        EXPECT_EQ(world().processes.Last()->currentDirectory, c.installFolder);
    }
    for (const auto& call : world().registry.Calls()) EXPECT_NE(call.op, sim::RegistryCall::Op::Set);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
