// An injected failure is the platform's own failure of that call: its failure value, a
// last error from the call's table, and nothing changed: no handle, no write, no object.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>

#include "platform/os.h"
#include "platform/sim/text.h"
#include "sim_fixture.h"

namespace {

using sim::Call;

// Everything a call could change, as text.
std::string Snapshot() {
    auto lock = sim::Lock();
    const auto& w = sim::world();
    std::ostringstream out;
    for (const auto& line : w.handles.Describe()) out << line << ';';
    out << " views " << w.named.OpenViews();
    for (const auto& entry : w.files.Tree(u"C:\\")) out << ' ' << sim::Narrow(entry);
    out << " attributes " << w.files.FindAbsolute(u"C:\\Dest\\a.txt")->attributes;
    for (const auto& stream : w.files.Streams(u"C:\\Dest\\a.txt")) out << " :" << sim::Narrow(stream);
    const auto value = w.registry.Value(u"SOFTWARE\\Test", u"v");
    out << " v=" << (value ? sim::Narrow(value->AsString()) : "-") << " made=" << w.registry.KeyExists(u"SOFTWARE\\Made");
    const auto slot = w.named.FindMailslot(u"\\\\.\\mailslot\\test");
    const auto event = w.named.FindEvent(u"Global\\test");
    const auto mapping = w.named.FindMapping(u"Global\\testmap");
    out << " messages " << slot->messages.size() << " set " << event->setCount << " word " << mapping->FirstWord();
    out << " objects " << w.named.ObjectCount() << " namespaces " << w.named.Namespaces().size();
    out << " started " << w.processes.started.size();
    for (const auto& p : w.processes.started) out << (p->exited ? " gone" : " running");
    const auto service = w.services.Find(u"Test");
    out << " service " << service->state << '/' << service->startCount;
    int reported = 0;
    for (const auto& r : w.dispatcher.reports) reported += r.succeeded;
    out << " reported " << reported << " handler " << (w.dispatcher.handler != nullptr);
    out << " apartments " << w.com.apartments.size()
        << " session texts " << w.sessions.sessionTexts.size() << " environments "
        << w.sessions.environmentBlocks.size();
    out << " dialogs " << w.desktop.dialogs.size() << " boxes " << w.desktop.messageBoxes.size() << " icons "
        << w.desktop.iconsLoaded.size() << " timers " << (w.desktop.open ? w.desktop.open->timers.size() : 0);
    return out.str();
}

// Handles the cases call with, opened before the fault is armed.
struct Open {
    os::Key key = nullptr;
    os::ScHandle manager = nullptr, service = nullptr;
    os::Handle process = nullptr, thread = nullptr, event = nullptr, mailslot = nullptr, mapping = nullptr;
    os::Handle find = nullptr;
    os::Handle file = nullptr;  // a disk file open for writing, for the cases that prepare it
    os::Handle token = nullptr;  // the caller's own token, for the cases that prepare it
    os::StatusHandle status = nullptr;
    os::Hwnd dialog = nullptr;  // while a case runs inside the dialog
    os::Handle mutex = nullptr, boundary = nullptr, space = nullptr;  // for the cases that prepare them
};

// S-1-1-0, which the caller's token holds enabled.
constexpr os::Byte kEveryoneSid[] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
constexpr os::Byte kMediumLabel[] = {1, 1, 0, 0, 0, 0, 0, 16, 0x00, 0x20, 0, 0};
void Bounded(Open& o) {
    o.boundary = os::CreateBoundaryDescriptorW(u"test", 0);
    os::AddSIDToBoundaryDescriptor(&o.boundary, kEveryoneSid);
}

struct FaultCase {
    Call call;
    bool inDialog;  // the call is made from the open dialog's WM_INITDIALOG
    // Makes the call where it would succeed; true when it returned the failure value.
    std::function<bool(Open&)> failed;
    void (*prepare)(Open&) = nullptr;  // set-up of its own, before the snapshot
};

// The registry calls return their error instead of setting the last error.
os::Long g_returned = 0;
bool Returned(os::Long result) {
    g_returned = result;
    return result != 0;
}
void PrintTo(const FaultCase& c, std::ostream* out) { *out << sim::CallName(c.call); }

void HandlerStub(os::Dword) {}
os::IntPtr DialogStub(os::Hwnd, os::Uint, os::WParam, os::LParam) { return 0; }

const FaultCase kCases[] = {
    {Call::RegCreateKeyExW, false,
     [](Open&) {
         os::Key made = reinterpret_cast<os::Key>(1);
         const bool failed =
             Returned(os::RegCreateKeyExW(os::HKeyLocalMachine(), u"SOFTWARE\\Made", 0, os::kMaximumAllowed, &made));
         return failed && made == nullptr;
     }},
    {Call::RegOpenKeyExW, false,
     [](Open&) {
         os::Key opened = reinterpret_cast<os::Key>(1);
         const bool failed =
             Returned(os::RegOpenKeyExW(os::HKeyLocalMachine(), u"SOFTWARE\\Test", 0, os::kKeyRead, &opened));
         return failed && opened == nullptr;
     }},
    {Call::RegQueryValueExW, false,
     [](Open& o) {
         os::Char buffer[16] = {u'k', u'e', u'p', u't', 0};
         os::Dword size = sizeof buffer;
         const bool failed = Returned(os::RegQueryValueExW(o.key, u"v", nullptr, buffer, &size));
         return failed && os::String(buffer) == u"kept" && size == sizeof buffer;
     }},
    {Call::RegSetValueExW, false,
     [](Open& o) {
         const os::Dword value = 7;
         return Returned(os::RegSetValueExW(o.key, u"v", os::kRegDword, &value, sizeof value));
     }},
    {Call::StartServiceCtrlDispatcherW, false,
     [](Open&) {
         const os::ServiceTableEntry table[] = {{u"Test", [](os::Dword, os::Char**) {}}, {nullptr, nullptr}};
         return os::StartServiceCtrlDispatcherW(table) == os::kFalse;
     }},
    {Call::RegisterServiceCtrlHandlerW, false,
     [](Open&) { return os::RegisterServiceCtrlHandlerW(u"Test", &HandlerStub) == nullptr; }},
    {Call::SetServiceStatus, false,
     [](Open& o) {
         const os::ServiceStatus status{0x30, os::kServiceRunning, 5, 0, 0, 0, 0};
         return os::SetServiceStatus(o.status, &status) == os::kFalse;
     },
     [](Open& o) { o.status = os::RegisterServiceCtrlHandlerW(u"Test", &HandlerStub); }},
    {Call::OpenSCManagerW, false,
     [](Open&) { return os::OpenSCManagerW(nullptr, nullptr, os::kScManagerAllAccess) == nullptr; }},
    {Call::OpenServiceW, false,
     [](Open& o) { return os::OpenServiceW(o.manager, u"Test", os::kStandardRightsRequired) == nullptr; }},
    {Call::QueryServiceStatus, false,
     [](Open& o) {
         os::ServiceStatus status{};
         return os::QueryServiceStatus(o.service, &status) == os::kFalse;
     }},
    {Call::ControlService, false,
     [](Open& o) {
         os::ServiceStatus status{};
         return os::ControlService(o.service, os::kServiceControlStop, &status) == os::kFalse;
     }},
    {Call::StartServiceW, false,
     [](Open& o) { return os::StartServiceW(o.service, 0, nullptr) == os::kFalse; },
     [](Open&) { sim::world().services.Find(u"Test")->state = os::kServiceStopped; }},
    {Call::CreateProcessW, false,
     [](Open&) {
         os::Char commandLine[] = u"\"C:\\App\\a.exe\"";
         os::StartupInfo startup{};
         startup.cb = sizeof startup;
         os::ProcessInformation info{};
         const bool failed =
             os::CreateProcessW(nullptr, commandLine, os::kFalse, 0, nullptr, nullptr, &startup, &info) == os::kFalse;
         return failed && info.process == nullptr && info.thread == nullptr;
     }},
    {Call::WaitForSingleObject, false,
     [](Open& o) { return os::WaitForSingleObject(o.process, 0) == os::kWaitFailed; }},
    {Call::TerminateProcess, false, [](Open& o) { return os::TerminateProcess(o.process, 1) == os::kFalse; }},
    {Call::GetModuleFileNameW, false,
     [](Open&) {
         os::Char buffer[64] = {};
         return os::GetModuleFileNameW(nullptr, buffer, 64) == 0;
     }},
    {Call::GetCurrentDirectoryW, false,
     [](Open&) {
         os::Char buffer[64] = {};
         return os::GetCurrentDirectoryW(64, buffer) == 0;
     }},
    {Call::CreateEventW, false, [](Open&) { return os::CreateEventW(os::kTrue, os::kFalse) == nullptr; }},
    {Call::OpenEventW, false,
     [](Open&) { return os::OpenEventW(os::kEventAllAccess, os::kFalse, u"Global\\test") == nullptr; }},
    {Call::SetEvent, false, [](Open& o) { return os::SetEvent(o.event) == os::kFalse; }},
    {Call::CreateFileW, false,
     [](Open&) {
         return os::CreateFileW(u"C:\\Dest\\probe.tmp", os::kGenericWrite, 0, os::kCreateNew,
                                os::kFileAttributeNormal) == os::InvalidHandle();
     }},
    {Call::CreateFileWOnMailslot, false,
     [](Open&) {
         return os::CreateFileW(u"\\\\.\\mailslot\\test", os::kGenericWrite, os::kFileShareRead, os::kOpenExisting,
                                os::kFileAttributeNormal) == os::InvalidHandle();
     }},
    {Call::WriteFile, false,
     [](Open& o) {
         os::Dword written = 99;
         const bool failed = os::WriteFile(o.mailslot, "abcd", 4, &written) == os::kFalse;
         return failed && written == 0;
     }},
    {Call::OpenFileMappingW, false,
     [](Open&) { return os::OpenFileMappingW(os::kFileMapWrite, os::kFalse, u"Global\\testmap") == nullptr; }},
    {Call::MapViewOfFile, false,
     [](Open& o) { return os::MapViewOfFile(o.mapping, os::kFileMapWrite, 0, 0, 16) == nullptr; }},
    {Call::FindFirstFileW, false,
     [](Open&) {
         os::FindData data{};
         return os::FindFirstFileW(u"C:\\Pkg\\*.*", &data) == os::InvalidHandle();
     }},
    {Call::FindNextFileW, false,
     [](Open& o) {
         os::FindData data{};
         return os::FindNextFileW(o.find, &data) == os::kFalse;
     }},
    {Call::CreateDirectoryW, false, [](Open&) { return os::CreateDirectoryW(u"C:\\Dest\\new") == os::kFalse; }},
    {Call::CopyFileW, false,
     [](Open&) { return os::CopyFileW(u"C:\\Pkg\\a.txt", u"C:\\Dest\\a.txt", os::kFalse) == os::kFalse; }},
    {Call::GetFileAttributesW, false,
     [](Open&) { return os::GetFileAttributesW(u"C:\\Pkg\\a.txt") == os::kInvalidFileAttributes; }},
    {Call::SetFileAttributesW, false,
     [](Open&) { return os::SetFileAttributesW(u"C:\\Dest\\a.txt", os::kFileAttributeReadonly) == os::kFalse; }},
    {Call::DeleteFileW, false,
     [](Open&) { return os::DeleteFileW(u"C:\\Dest\\a.txt:Zone.Identifier") == os::kFalse; }},
    {Call::GetUserObjectInformationW, false,
     [](Open&) {
         os::UserObjectFlags flags{};
         os::Dword needed = 0;
         return os::GetUserObjectInformationW(os::GetProcessWindowStation(), os::kUoiFlags, &flags, sizeof flags,
                                              &needed) == os::kFalse;
     }},
    {Call::LoadIconW, false,
     [](Open&) { return os::LoadIconW(os::GetModuleHandleW(nullptr), os::MakeIntResource(128)) == nullptr; }},
    {Call::DialogBoxParamW, false,
     [](Open&) {
         return os::DialogBoxParamW(os::GetModuleHandleW(nullptr), os::MakeIntResource(102), nullptr, &DialogStub,
                                    0) == -1;
     }},
    {Call::SetTimer, true, [](Open& o) { return os::SetTimer(o.dialog, 1, 1000) == 0; }},
    {Call::MessageBoxW, true, [](Open& o) { return os::MessageBoxW(o.dialog, u"text", u"caption", 0) == 0; }},
    {Call::SHGetKnownFolderPath, false,
     [](Open&) {
         os::Char* path = reinterpret_cast<os::Char*>(1);
         const bool failed = Returned(os::SHGetKnownFolderPath(os::kFolderIdProgramData, 0, nullptr, &path));
         os::CoTaskMemFree(path);
         return failed && path == nullptr;
     }},
    {Call::GetUserNameW, false,
     [](Open&) {
         os::Char buffer[os::kUnlen + 1] = {};
         os::Dword size = os::kUnlen + 1;
         return os::GetUserNameW(buffer, &size) == os::kFalse;
     }},
    {Call::WriteFileToDisk, false,
     [](Open& o) {
         os::Dword written = 99;
         const bool failed = os::WriteFile(o.file, "abcd", 4, &written) == os::kFalse;
         return failed && written == 0;
     },
     [](Open& o) { o.file = os::CreateFileW(u"C:\\Dest\\log.txt", os::kGenericWrite, 0, os::kCreateNew, 0); }},
    {Call::FlushFileBuffers, false, [](Open& o) { return os::FlushFileBuffers(o.file) == os::kFalse; },
     [](Open& o) { o.file = os::CreateFileW(u"C:\\Dest\\log.txt", os::kGenericWrite, 0, os::kCreateNew, 0); }},
    {Call::CreateMutexW, false, [](Open&) { return os::CreateMutexW(nullptr, os::kTrue, u"Global\\testmutex") == nullptr; }},
    {Call::OpenMutexW, false,
     [](Open&) { return os::OpenMutexW(os::kSynchronize, os::kFalse, u"Global\\testmutex2") == nullptr; },
     [](Open& o) { o.mutex = os::CreateMutexW(nullptr, os::kFalse, u"Global\\testmutex2"); }},
    {Call::CreateBoundaryDescriptorW, false, [](Open&) { return os::CreateBoundaryDescriptorW(u"test", 0) == nullptr; }},
    {Call::AddSIDToBoundaryDescriptor, false,
     [](Open& o) { return os::AddSIDToBoundaryDescriptor(&o.boundary, kEveryoneSid) == os::kFalse; },
     [](Open& o) { o.boundary = os::CreateBoundaryDescriptorW(u"test", 0); }},
    {Call::AddIntegrityLabelToBoundaryDescriptor, false,
     [](Open& o) { return os::AddIntegrityLabelToBoundaryDescriptor(&o.boundary, kMediumLabel) == os::kFalse; },
     Bounded},
    {Call::CreatePrivateNamespaceW, false,
     [](Open& o) { return os::CreatePrivateNamespaceW(nullptr, o.boundary, u"test") == nullptr; }, Bounded},
    {Call::OpenPrivateNamespaceW, false, [](Open& o) { return os::OpenPrivateNamespaceW(o.boundary, u"test") == nullptr; },
     [](Open& o) {
         Bounded(o);
         o.space = os::CreatePrivateNamespaceW(nullptr, o.boundary, u"test");
     }},
    {Call::WTSQueryUserToken, false,
     [](Open&) {
         os::Handle token = nullptr;
         return os::WTSQueryUserToken(1, &token) == os::kFalse;
     },
     [](Open&) { sim::world().processes.callerToken = std::make_shared<sim::Token>(sim::Token::LocalSystem()); }},
    {Call::WTSQuerySessionInformationW, false,
     [](Open&) {
         os::Char* text = nullptr;
         os::Dword bytes = 0;
         return os::WTSQuerySessionInformationW(os::kWtsCurrentServerHandle, 1, os::kWtsUserName, &text, &bytes) ==
                    os::kFalse &&
                text == nullptr;
     }},
    {Call::LookupAccountSidW, false,
     [](Open&) {
         const auto sid = sim::Token::StandardUser().SidBytes();
         os::Char name[64] = {};
         os::Char domain[64] = {};
         os::Dword nameLength = 64;
         os::Dword domainLength = 64;
         int use = 0;
         return os::LookupAccountSidW(nullptr, sid.data(), name, &nameLength, domain, &domainLength, &use) ==
                    os::kFalse &&
                name[0] == 0;
     }},
    {Call::CreateEnvironmentBlock, false,
     [](Open& o) {
         void* block = nullptr;
         return os::CreateEnvironmentBlock(&block, o.token, os::kFalse) == os::kFalse && block == nullptr;
     },
     [](Open& o) { os::OpenProcessToken(os::GetCurrentProcess(), os::kTokenQuery, &o.token); }},
    {Call::CreateProcessAsUserW, false,
     [](Open& o) {
         os::Char commandLine[] = u"\"C:\\App\\child.exe\"";
         os::StartupInfo startup{};
         startup.cb = sizeof startup;
         os::ProcessInformation info{};
         return os::CreateProcessAsUserW(o.token, nullptr, commandLine, os::kFalse, 0, nullptr, nullptr, &startup,
                                         &info) == os::kFalse;
     },
     [](Open& o) {
         sim::world().processes.callerToken = std::make_shared<sim::Token>(sim::Token::LocalSystem());
         os::OpenProcessToken(os::GetCurrentProcess(),
                              os::kTokenQuery | os::kTokenDuplicate | os::kTokenAssignPrimary, &o.token);
     }},
    {Call::CoInitializeEx, false, [](Open&) { return Returned(os::CoInitializeEx(nullptr, os::kCoInitApartmentThreaded)); }},
    {Call::ShellExecuteThroughDesktopShell, false,
     [](Open&) { return Returned(os::ShellExecuteThroughDesktopShell(u"C:\\App\\child.exe", u"C:\\App")); },
     [](Open&) {
         os::CoInitializeEx(nullptr, os::kCoInitApartmentThreaded);
         auto& w = sim::world();
         w.desktop.shellProcessId = w.processes.AddRunning(u"C:\\Windows\\explorer.exe", sim::Token::StandardUser())->processId;
     }},
};

class InjectedFailure : public SimTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override {
        SimTest::SetUp();
        auto& w = world();
        w.registry.SetString(u"SOFTWARE\\Test", u"v", u"old");
        w.services.Add(u"Test", os::kServiceRunning);
        w.named.AddMailslot(u"\\\\.\\mailslot\\test");
        w.named.AddEvent(u"Global\\test");
        w.named.AddMapping(u"Global\\testmap");
        w.files.AddFile(u"C:\\Pkg\\a.txt", "new");
        w.files.AddFile(u"C:\\Dest\\a.txt", "old");
        w.files.AddStream(u"C:\\Dest\\a.txt", u"Zone.Identifier", "[ZoneTransfer]");
        w.desktop.dialogTemplates.push_back(sim::DialogTemplate{102, u"Test", {{1, u"OK", true}}});
        w.desktop.icons = {128};

        ASSERT_EQ(os::RegOpenKeyExW(os::HKeyLocalMachine(), u"SOFTWARE\\Test", 0, os::kMaximumAllowed, &open_.key), 0);
        open_.manager = os::OpenSCManagerW(nullptr, nullptr, os::kScManagerAllAccess);
        open_.service = os::OpenServiceW(open_.manager, u"Test", os::kServiceStart | os::kServiceStop | os::kServiceQueryStatus);
        os::Char commandLine[] = u"\"C:\\App\\child.exe\"";
        os::StartupInfo startup{};
        startup.cb = sizeof startup;
        os::ProcessInformation info{};
        ASSERT_TRUE(os::CreateProcessW(nullptr, commandLine, os::kFalse, 0, nullptr, nullptr, &startup, &info));
        open_.process = info.process;
        open_.thread = info.thread;
        open_.event = os::OpenEventW(os::kEventAllAccess, os::kFalse, u"Global\\test");
        open_.mailslot = os::CreateFileW(u"\\\\.\\mailslot\\test", os::kGenericWrite, os::kFileShareRead,
                                         os::kOpenExisting, os::kFileAttributeNormal);
        open_.mapping = os::OpenFileMappingW(os::kFileMapWrite, os::kFalse, u"Global\\testmap");
        os::FindData data{};
        open_.find = os::FindFirstFileW(u"C:\\Pkg\\*.*", &data);
        ASSERT_TRUE(open_.service && open_.event && open_.mapping && open_.find != os::InvalidHandle());
    }
    void TearDown() override {
        os::RegCloseKey(open_.key);
        os::CloseServiceHandle(open_.service);
        os::CloseServiceHandle(open_.manager);
        os::TerminateProcess(open_.process, 1);
        for (os::Handle h : {open_.process, open_.thread, open_.event, open_.mailslot, open_.mapping}) os::CloseHandle(h);
        if (open_.file && open_.file != os::InvalidHandle()) os::CloseHandle(open_.file);
        if (open_.token) os::CloseHandle(open_.token);
        os::FindClose(open_.find);
        if (open_.mutex) os::CloseHandle(open_.mutex);
        if (open_.space) os::ClosePrivateNamespace(open_.space, 0);
        if (open_.boundary) os::DeleteBoundaryDescriptor(open_.boundary);
        SimTest::TearDown();
    }
    Open open_;
};

struct Observed {
    bool failed = false;
    os::Dword lastError = 0;
    std::string before, after;
};

// The registry calls, SHGetKnownFolderPath and the COM calls return their error.
bool IsRegistryCall(Call call) {
    return call == Call::RegCreateKeyExW || call == Call::RegOpenKeyExW || call == Call::RegQueryValueExW ||
           call == Call::RegSetValueExW || call == Call::SHGetKnownFolderPath || call == Call::CoInitializeEx ||
           call == Call::ShellExecuteThroughDesktopShell;
}

// Each of the call's errors in turn, in one world: an injected failure leaves it as it was.
TEST_P(InjectedFailure, FailsAsThePlatformDoesAndChangesNothing) {
    const FaultCase& c = GetParam();
    if (c.prepare) c.prepare(open_);
    for (const os::Dword error : sim::RealErrors(c.call)) {
        SCOPED_TRACE("error " + std::to_string(error));
        world().faults.FailKind(c.call, world().faults.CountOf(c.call) + 1, error);

        Observed seen;
        auto probe = [&](Open& open) {
            seen.before = Snapshot();
            sim::SetLastError(0);
            g_returned = 0;
            seen.failed = c.failed(open);
            seen.lastError = IsRegistryCall(c.call) ? static_cast<os::Dword>(g_returned) : os::GetLastError();
            seen.after = Snapshot();
        };
        if (!c.inDialog) {
            probe(open_);
        } else {
            static std::function<void(os::Hwnd)> s_inDialog;
            s_inDialog = [&](os::Hwnd dialog) {
                open_.dialog = dialog;
                probe(open_);
                os::EndDialog(dialog, 0);
            };
            const auto proc = [](os::Hwnd window, os::Uint message, os::WParam, os::LParam) -> os::IntPtr {
                if (message == os::kWmInitDialog) s_inDialog(window);
                return 0;
            };
            ASSERT_EQ(os::DialogBoxParamW(os::GetModuleHandleW(nullptr), os::MakeIntResource(102), nullptr, proc, 0),
                      0);
        }

        EXPECT_TRUE(seen.failed) << "the call's own failure value";
        EXPECT_EQ(seen.lastError, error);
        EXPECT_EQ(seen.after, seen.before) << "an injected failure changes nothing";
        ASSERT_TRUE(world().faults.Injected());
        EXPECT_EQ(world().faults.Injected()->call, c.call);
        EXPECT_EQ(world().faults.Injected()->error, error);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, InjectedFailure, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = sim::CallName(info.param.call);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(SimTest, CallsAreCountedInOrderAndTheChosenOneFails) {
    auto& faults = world().faults;
    faults.FailCall(3, 1);  // the second of RegOpenKeyExW's errors: access denied
    os::Key key = nullptr;
    EXPECT_EQ(os::RegCreateKeyExW(os::HKeyLocalMachine(), u"SOFTWARE\\A", 0, os::kMaximumAllowed, &key), 0);
    os::RegCloseKey(key);  // not counted: closing cannot fail
    EXPECT_EQ(os::RegOpenKeyExW(os::HKeyLocalMachine(), u"SOFTWARE\\A", 0, os::kKeyRead, &key), 0);
    os::RegCloseKey(key);
    EXPECT_EQ(os::RegOpenKeyExW(os::HKeyLocalMachine(), u"SOFTWARE\\A", 0, os::kKeyRead, &key),
              static_cast<os::Long>(os::kErrorAccessDenied));
    EXPECT_EQ(os::RegOpenKeyExW(os::HKeyLocalMachine(), u"SOFTWARE\\A", 0, os::kKeyRead, &key), 0) << "only once";
    os::RegCloseKey(key);

    EXPECT_EQ(faults.Made(), (std::vector<Call>{Call::RegCreateKeyExW, Call::RegOpenKeyExW, Call::RegOpenKeyExW,
                                                Call::RegOpenKeyExW}));
    ASSERT_TRUE(faults.Injected());
    EXPECT_EQ(faults.Injected()->callNumber, 3u);
    EXPECT_EQ(faults.LastOf(Call::RegOpenKeyExW), 4u);
    EXPECT_EQ(faults.CountOf(Call::RegCreateKeyExW), 1u);
}

}  // namespace
