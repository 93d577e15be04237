// Generic mechanisms of the simulated Windows that the product's test support
// builds on: named-object hooks, the service manager fed by the simulated
// service's reports, and dialogs built from the module's templates.
#include <gtest/gtest.h>

#include "platform/os.h"
#include "platform/unique_handle.h"
#include "sim_fixture.h"

namespace {

TEST_F(SimTest, NamedObjectHooksRunAfterTheCallHasTakenEffect) {
    auto& named = world().named;
    auto slot = named.AddMailslot(u"\\\\.\\mailslot\\any");
    auto event = named.AddEvent(u"Local\\any");
    auto mapping = named.AddMapping(u"Local\\map", 8, 5);
    std::vector<std::string> seen;
    slot->onWrite = [&] { seen.push_back("write " + std::to_string(slot->messages.size())); };
    event->onSet = [&] { seen.push_back(std::string("set ") + (event->signalled ? "signalled" : "not signalled")); };
    mapping->onUnmap = [&] { seen.push_back("unmap " + std::to_string(mapping->FirstWord())); };

    os::UniqueFile file(os::CreateFileW(u"\\\\.\\mailslot\\any", 0x40000000, 1, os::kOpenExisting, 0));
    ASSERT_TRUE(file);
    const char message[] = "hi";
    os::Dword written = 0;
    ASSERT_TRUE(os::WriteFile(file.get(), message, sizeof message, &written));
    os::UniqueEvent opened(os::OpenEventW(2, 0, u"Local\\any"));
    ASSERT_TRUE(os::SetEvent(opened.get()));
    os::UniqueMapping view_of(os::OpenFileMappingW(2, 0, u"Local\\map"));
    void* view = os::MapViewOfFile(view_of.get(), 2, 0, 0, 4);
    ASSERT_NE(view, nullptr);
    static_cast<std::uint8_t*>(view)[0] = 0;
    ASSERT_TRUE(os::UnmapViewOfFile(view));

    EXPECT_EQ(seen, (std::vector<std::string>{"write 1", "set signalled", "unmap 0"}));
}

// The simulated service process's reports are what the manager tells its clients.
os::StatusHandle g_status = nullptr;
os::ServiceStatus g_seenWhileRunning{};

void ReportingServiceMain(os::Dword, os::Char**) {
    g_status = os::RegisterServiceCtrlHandlerW(u"Svc", [](os::Dword) {});
    os::ServiceStatus status{os::kServiceWin32OwnProcess, os::kServiceRunning, os::kServiceAcceptStop};
    os::SetServiceStatus(g_status, &status);
    os::UniqueScHandle manager(os::OpenSCManagerW(nullptr, nullptr, 1));
    os::UniqueScHandle service(os::OpenServiceW(manager.get(), u"Svc", os::kServiceQueryStatus));
    os::QueryServiceStatus(service.get(), &g_seenWhileRunning);
    status.currentState = os::kServiceStopped;
    os::SetServiceStatus(g_status, &status);
}

TEST_F(SimTest, ManagerAnswersWithTheServicesOwnReports) {
    auto service = world().services.Add(u"Svc", os::kServiceStartPending);
    service->controlsAccepted = 0xFF;  // what the test set, until the service reports
    g_seenWhileRunning = {};
    const os::ServiceTableEntry table[] = {{u"Svc", &ReportingServiceMain}, {nullptr, nullptr}};
    ASSERT_TRUE(os::StartServiceCtrlDispatcherW(table));
    sim::JoinServiceThread();

    EXPECT_EQ(g_seenWhileRunning.serviceType, os::kServiceWin32OwnProcess);
    EXPECT_EQ(g_seenWhileRunning.currentState, os::kServiceRunning);
    EXPECT_EQ(g_seenWhileRunning.controlsAccepted, os::kServiceAcceptStop);
    EXPECT_EQ(service->state, os::kServiceStopped);
}

// A dialog procedure that records what it was given.
std::vector<std::pair<os::Uint, os::WParam>> g_messages;
os::Hwnd g_window = nullptr;

os::IntPtr RecordingProc(os::Hwnd window, os::Uint message, os::WParam wParam, os::LParam) {
    g_window = window;
    g_messages.emplace_back(message, wParam);
    if (message == os::kWmInitDialog) os::EndDialog(window, 42);
    return os::kTrue;
}

TEST_F(SimTest, DialogIsBuiltFromTheModulesTemplate) {
    world().desktop.dialogTemplates.push_back(
        {9, u"Caption", {{7, u"label", false}, {8, u"first stop", true}, {os::kIdCancel, u"Stop", true}}});
    g_messages.clear();
    EXPECT_EQ(os::DialogBoxParamW(os::GetModuleHandleW(nullptr), os::MakeIntResource(9), nullptr, &RecordingProc, 0),
              42);

    const auto& dialog = *world().desktop.Last();
    EXPECT_EQ(dialog.texts, (std::map<int, os::String>{{0, u"Caption"}, {7, u"label"}, {8, u"first stop"},
                                                       {os::kIdCancel, u"Stop"}}));
    ASSERT_EQ(dialog.controls.size(), 3u);
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages[0].first, os::kWmInitDialog);
    EXPECT_EQ(g_messages[0].second, reinterpret_cast<os::WParam>(dialog.controls.at(8)))
        << "the focus is offered to the first control with a tab stop";
    EXPECT_EQ(os::DialogBoxParamW(os::GetModuleHandleW(nullptr), os::MakeIntResource(10), nullptr, &RecordingProc, 0),
              -1)
        << "no such template in the module";
}

}  // namespace
