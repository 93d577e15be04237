// The registry calls the programs make, as Windows answers them: the service host's
// trace (create with MAXIMUM_ALLOWED, a DWORD and a string counted without its NUL),
// the updater's reads (open for reading, a query into a fixed buffer) and its one write.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/unique_handle.h"
#include "tests/contract/registry_arrange.h"
#include "tests/contract/row_check.h"

namespace contract {
namespace {

constexpr os::Dword kRead = os::kKeyRead | os::kKeyWow64_64Key;         // the updater's, 0x20119
constexpr os::Dword kWrite = os::kMaximumAllowed | os::kKeyWow64_64Key;  // the trace's and the updater's
constexpr os::Long kMoreData = static_cast<os::Long>(os::kErrorMoreData);

os::String Below(const os::String& path) { return os::String(kRegistryScratch) + u"\\" + path; }

std::vector<std::uint8_t> Text(const os::String& text, bool withNul) {
    std::vector<std::uint8_t> bytes;
    for (const os::Char c : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8)});
    if (withNul) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}
std::vector<std::uint8_t> Dword(os::Dword value) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// "type 1, 24 bytes: C:\Apps\Cam\0": strings as text (a NUL as \0), anything else as hex.
std::string Describe(os::Dword type, const std::uint8_t* data, std::size_t size, bool withData = true) {
    std::string out = "type " + std::to_string(type) + ", " + std::to_string(size) + " bytes";
    if (!withData) return out;
    out += ":";
    if (type == os::kRegSz || type == os::kRegExpandSz) {
        out += " ";
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            const unsigned c = data[i] | (data[i + 1] << 8);
            out += c == 0 ? std::string("\\0") : c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string("?");
        }
        if (size % 2) out += " (odd byte)";
    } else {
        char hex[4];
        for (std::size_t i = 0; i < size; ++i) {
            std::snprintf(hex, sizeof hex, " %02x", data[i]);
            out += hex;
        }
    }
    return out;
}
std::string Describe(const std::optional<StoredValue>& value) {
    return value ? Describe(value->type, value->data.data(), value->data.size()) : "no value";
}

Outcome Status(os::Long status) { return {status, 0, false}; }  // registry calls return their error

// A query as the updater makes it: the key opened for reading, `bufferBytes` of room
// (none: the size alone is asked for), the type asked for.
Outcome Query(const os::Char* key, const os::Char* value, std::size_t bufferBytes, std::string& returned,
              os::Dword access = kRead) {
    os::UniqueKey opened;
    const os::Long open = os::RegOpenKeyExW(os::HKeyLocalMachine(), Below(key).c_str(), 0, access, opened.put());
    if (open != 0) return Status(open);
    std::vector<std::uint8_t> buffer(bufferBytes + 8, 0xEE);
    os::Dword type = 0xEEEE;
    os::Dword size = static_cast<os::Dword>(bufferBytes);
    const os::Long status =
        os::RegQueryValueExW(opened.get(), value, &type, bufferBytes ? buffer.data() : nullptr, &size);
    if (status == 0) returned = Describe(type, buffer.data(), size, bufferBytes != 0);
    if (status == kMoreData) returned = "type " + std::to_string(type) + ", " + std::to_string(size) + " bytes needed";
    return Status(status);
}

// A write as the trace makes it: create the key with MAXIMUM_ALLOWED, set, close.
Outcome Set(const os::Char* key, const os::Char* value, os::Dword type, const void* data, os::Dword bytes) {
    os::UniqueKey created;
    const os::Long create = os::RegCreateKeyExW(os::HKeyLocalMachine(), Below(key).c_str(), 0, kWrite, created.put());
    if (create != 0) return Status(create);
    return Status(os::RegSetValueExW(created.get(), value, type, data, bytes));
}

Outcome OpenOrCreate(bool create, const os::Char* key, os::Dword access, std::string& returned) {
    os::Key opened = nullptr;
    const os::Long status = create ? os::RegCreateKeyExW(os::HKeyLocalMachine(), Below(key).c_str(), 0, access, &opened)
                                   : os::RegOpenKeyExW(os::HKeyLocalMachine(), Below(key).c_str(), 0, access, &opened);
    returned = opened ? "a key" : "no key";
    os::UniqueKey owner(opened);
    return Status(status);
}

const os::String kAppPath = u"C:\\Apps\\Cam";  // 11 characters: 22 bytes, 24 with the NUL

struct Row {
    const char* name;
    void (*arrange)(RegistryArrange&) = nullptr;
    Outcome (*call)(std::string& returned);
    Outcome windows;
    const char* returned = "";  // what the call handed back besides its result
    std::string (*effect)(const RegistryArrange&) = nullptr;  // read back by the world's own means
    const char* effectOnWindows = "";
    WineDiffers wine{};
    const char* returnedUnderWine = nullptr;  // null: as on Windows
    const char* effectUnderWine = nullptr;
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void ArrangeAppPath(RegistryArrange& r) { r.SetValue(u"Install", u"AppPath4", os::kRegSz, Text(kAppPath, true)); }
std::string StoredPath(const RegistryArrange& r) { return Describe(r.Value(u"Trace", u"servicePath")); }

const Row kRows[] = {
    // RegCreateKeyExW, as the trace and the updater's one write open their keys.
    {.name = "create_makes_the_key_and_its_parents",
     .call = [](std::string& r) { return OpenOrCreate(true, u"Made\\Below", kWrite, r); },
     .windows = Status(0), .returned = "a key",
     .effect = [](const RegistryArrange& r) { return std::string(r.KeyExists(u"Made\\Below") ? "there" : "missing"); },
     .effectOnWindows = "there"},
    {.name = "create_opens_an_existing_key_and_keeps_its_values",
     .arrange = [](RegistryArrange& r) { r.SetValue(u"Kept", u"v", os::kRegDword, Dword(5)); },
     .call = [](std::string& r) { return OpenOrCreate(true, u"KEPT", kWrite, r); },
     .windows = Status(0), .returned = "a key",
     .effect = [](const RegistryArrange& r) { return Describe(r.Value(u"Kept", u"v")); },
     .effectOnWindows = "type 4, 4 bytes: 05 00 00 00"},

    // RegOpenKeyExW, as the updater opens "Install" and looks for "remotes".
    {.name = "open_an_existing_key_for_reading",
     .arrange = [](RegistryArrange& r) { r.CreateKey(u"Install"); },
     .call = [](std::string& r) { return OpenOrCreate(false, u"Install", kRead, r); },
     .windows = Status(0), .returned = "a key"},
    {.name = "open_ignores_case",
     .arrange = [](RegistryArrange& r) { r.CreateKey(u"remotes"); },
     .call = [](std::string& r) { return OpenOrCreate(false, u"REMOTES", kRead, r); },
     .windows = Status(0), .returned = "a key"},
    {.name = "open_a_missing_key",
     .call = [](std::string& r) { return OpenOrCreate(false, u"remotes", kRead, r); },
     .windows = Status(os::kErrorFileNotFound), .returned = "no key"},
    {.name = "open_below_a_missing_key",
     .call = [](std::string& r) { return OpenOrCreate(false, u"None\\Install", kRead, r); },
     .windows = Status(os::kErrorFileNotFound), .returned = "no key",
     .effect = [](const RegistryArrange& r) { return std::string(r.KeyExists(u"None") ? "made" : "not made"); },
     .effectOnWindows = "not made"},

    // RegQueryValueExW, as the updater reads "AppPath4" into 520 bytes.
    {.name = "query_a_string_with_its_nul", .arrange = ArrangeAppPath,
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 520, r); },
     .windows = Status(0), .returned = "type 1, 24 bytes: C:\\Apps\\Cam\\0"},
    {.name = "query_names_ignore_case", .arrange = ArrangeAppPath,
     .call = [](std::string& r) { return Query(u"INSTALL", u"apppath4", 520, r); },
     .windows = Status(0), .returned = "type 1, 24 bytes: C:\\Apps\\Cam\\0"},
    {.name = "query_a_string_stored_without_its_nul",
     .arrange = [](RegistryArrange& r) { r.SetValue(u"Install", u"AppPath4", os::kRegSz, Text(kAppPath, false)); },
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 520, r); },
     .windows = Status(0), .returned = "type 1, 22 bytes: C:\\Apps\\Cam"},
    {.name = "query_without_room_for_the_nul", .arrange = ArrangeAppPath,
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 22, r); },
     .windows = Status(kMoreData), .returned = "type 1, 24 bytes needed"},
    {.name = "query_into_a_small_buffer", .arrange = ArrangeAppPath,
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 8, r); },
     .windows = Status(kMoreData), .returned = "type 1, 24 bytes needed"},
    {.name = "query_the_size_alone", .arrange = ArrangeAppPath,
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 0, r); },
     .windows = Status(0), .returned = "type 1, 24 bytes"},
    {.name = "query_an_empty_string_of_no_bytes",
     .arrange = [](RegistryArrange& r) { r.SetValue(u"Install", u"AppPath4", os::kRegSz, {}); },
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 520, r); },
     .windows = Status(0), .returned = "type 1, 0 bytes: "},
    {.name = "query_an_expandable_string_unexpanded",
     .arrange = [](RegistryArrange& r) { r.SetValue(u"Install", u"AppPath4", os::kRegExpandSz, Text(u"%SystemDrive%\\Cam", true)); },
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 520, r); },
     .windows = Status(0), .returned = "type 2, 36 bytes: %SystemDrive%\\Cam\\0"},
    {.name = "query_a_dword",
     .arrange = [](RegistryArrange& r) { r.SetValue(u"Install", u"AppPath4", os::kRegDword, Dword(36000)); },
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 520, r); },
     .windows = Status(0), .returned = "type 4, 4 bytes: a0 8c 00 00"},
    {.name = "query_binary_data",
     .arrange = [](RegistryArrange& r) { r.SetValue(u"Install", u"AppPath4", os::kRegBinary, {0x43, 0x00, 0x3a}); },
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 520, r); },
     .windows = Status(0), .returned = "type 3, 3 bytes: 43 00 3a"},
    {.name = "query_a_missing_value",
     .arrange = [](RegistryArrange& r) { r.CreateKey(u"Install"); },
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 520, r); },
     .windows = Status(os::kErrorFileNotFound)},
    {.name = "query_through_a_key_opened_to_write_only", .arrange = ArrangeAppPath,
     .call = [](std::string& r) { return Query(u"Install", u"AppPath4", 520, r, os::kKeySetValue | os::kKeyWow64_64Key); },
     .windows = Status(os::kErrorAccessDenied)},

    // RegSetValueExW, as the trace and the updater write.
    {.name = "set_a_dword_of_four_bytes",
     .call = [](std::string&) {
         const os::Dword value = 36000;
         return Set(u"Control", u"WaitToKillServiceTimeout", os::kRegDword, &value, sizeof value);
     },
     .windows = Status(0),
     .effect = [](const RegistryArrange& r) { return Describe(r.Value(u"Control", u"WaitToKillServiceTimeout")); },
     .effectOnWindows = "type 4, 4 bytes: a0 8c 00 00"},
    {.name = "set_a_dword_over_a_string",
     .arrange = [](RegistryArrange& r) { r.SetValue(u"Control", u"WaitToKillServiceTimeout", os::kRegSz, Text(u"20000", true)); },
     .call = [](std::string&) {
         const os::Dword value = 36000;
         return Set(u"Control", u"WaitToKillServiceTimeout", os::kRegDword, &value, sizeof value);
     },
     .windows = Status(0),
     .effect = [](const RegistryArrange& r) { return Describe(r.Value(u"Control", u"WaitToKillServiceTimeout")); },
     .effectOnWindows = "type 4, 4 bytes: a0 8c 00 00"},
    {.name = "set_a_string_counted_without_its_nul",
     .call = [](std::string&) {
         static const os::Char text[] = u"C:\\Apps\\CamX";  // no NUL right after the counted text
         return Set(u"Trace", u"servicePath", os::kRegSz, text, 22);
     },
     .windows = Status(0), .effect = StoredPath, .effectOnWindows = "type 1, 22 bytes: C:\\Apps\\Cam"},
    {.name = "set_a_string_counted_without_its_nul_that_follows_it",
     .call = [](std::string&) { return Set(u"Trace", u"servicePath", os::kRegSz, kAppPath.c_str(), 22); },
     .windows = Status(0), .effect = StoredPath, .effectOnWindows = "type 1, 22 bytes: C:\\Apps\\Cam",
     .wine = {.differs = true, .underWine = Status(0),
              .windowsReference = "RegSetValueExW: cbData is \"the size of the information pointed to by the lpData "
                                  "parameter, in bytes\"; RegQueryValueExW: a string \"may not have been stored with "
                                  "the proper terminating null characters\" (what Windows stores for a count without "
                                  "the NUL is not said in so many words)"},
     .effectUnderWine = "type 1, 24 bytes: C:\\Apps\\Cam\\0"},
    {.name = "set_an_empty_string_of_no_bytes",
     .call = [](std::string&) { return Set(u"Trace", u"servicePath", os::kRegSz, u"", 0); },
     .windows = Status(0), .effect = StoredPath, .effectOnWindows = "type 1, 0 bytes: "},
    {.name = "set_through_a_key_opened_for_reading",
     .arrange = [](RegistryArrange& r) { r.CreateKey(u"Install"); },
     .call = [](std::string&) {
         os::UniqueKey key;
         const os::Long open = os::RegOpenKeyExW(os::HKeyLocalMachine(), Below(u"Install").c_str(), 0, kRead, key.put());
         if (open != 0) return Status(open);
         const os::Dword value = 1;
         return Status(os::RegSetValueExW(key.get(), u"v", os::kRegDword, &value, sizeof value));
     },
     .windows = Status(os::kErrorAccessDenied),
     .effect = [](const RegistryArrange& r) { return Describe(r.Value(u"Install", u"v")); },
     .effectOnWindows = "no value"},

    // RegCloseKey, on every key the programs open.
    {.name = "close_an_open_key",
     .arrange = [](RegistryArrange& r) { r.CreateKey(u"Install"); },
     .call = [](std::string&) {
         os::Key key = nullptr;
         const os::Long open = os::RegOpenKeyExW(os::HKeyLocalMachine(), Below(u"Install").c_str(), 0, kRead, &key);
         if (open != 0) return Status(open);
         return Status(os::RegCloseKey(key));
     },
     .windows = Status(0)},
};

class ContractRegistry : public ::testing::TestWithParam<Row> {};

TEST_P(ContractRegistry, AnswersAsWindowsDoes) {
    const Row& row = GetParam();
    auto arranged = MakeRegistryArrange();
    if (row.arrange) row.arrange(*arranged);
    std::string returned;
    const Outcome got = row.call(returned);
    ExpectOutcome(got, row.windows, row.wine);
    ExpectText(returned, row.returned, row.wine, row.returnedUnderWine, "what the call handed back");
    if (row.effect) {
        ExpectText(row.effect(*arranged), row.effectOnWindows, row.wine, row.effectUnderWine, "its effect");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ContractRegistry, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
