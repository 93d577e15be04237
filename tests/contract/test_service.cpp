#include "tests/contract/test_service.h"

#include <mutex>
#include <string>

#include "platform/unique_handle.h"
#include "tests/windows/seam_test_names.h"

namespace test_service {
namespace {

std::mutex g_reportLock;
os::ServiceStatus g_status{};
os::StatusHandle g_statusHandle = nullptr;
os::Handle g_stopRequested = nullptr;
os::String g_controls;  // "4,1": every control, in order

void Record(const os::Char* name, const void* data, os::Dword type, os::Dword size) {
    os::UniqueKey key;
    if (os::RegCreateKeyExW(os::HKeyLocalMachine(), seam_test::kServiceKey, 0,
                            os::kMaximumAllowed | os::kKeyWow64_64Key, key.put()) != 0)
        return;  // nothing to record into; the test sees the value missing
    os::RegSetValueExW(key.get(), name, type, data, size);
}
void Record(const os::Char* name, os::Dword value) { Record(name, &value, os::kRegDword, sizeof value); }
void Record(const os::Char* name, const os::String& text) {
    Record(name, text.c_str(), os::kRegSz, static_cast<os::Dword>(2 * (text.size() + 1)));
}

os::Dword Recorded(const os::Char* name) {
    os::UniqueKey key;
    if (os::RegOpenKeyExW(os::HKeyLocalMachine(), seam_test::kServiceKey, 0, os::kKeyRead | os::kKeyWow64_64Key,
                          key.put()) != 0)
        return 0;
    os::Dword value = 0, type = 0, size = sizeof value;
    if (os::RegQueryValueExW(key.get(), name, &type, &value, &size) != 0 || type != os::kRegDword) return 0;
    return value;
}

void Report(os::Dword state) {
    std::lock_guard<std::mutex> lock(g_reportLock);
    g_status.serviceType = os::kServiceWin32OwnProcess;
    g_status.currentState = state;
    g_status.controlsAccepted =
        state == os::kServiceStartPending ? 0 : os::kServiceAcceptStop | os::kServiceAcceptShutdown;
    os::SetServiceStatus(g_statusHandle, &g_status);
}

os::Dword CurrentState() {
    std::lock_guard<std::mutex> lock(g_reportLock);
    return g_status.currentState;
}

void Handler(os::Dword control) {
    if (!g_controls.empty()) g_controls += u',';
    for (char c : std::to_string(control)) g_controls += static_cast<os::Char>(c);
    Record(u"controls", g_controls);
    if (control == os::kServiceControlStop || control == os::kServiceControlShutdown) {
        Report(os::kServiceStopPending);
        os::SetEvent(g_stopRequested);
        return;
    }
    Report(CurrentState());
}

void ServiceMain(os::Dword argc, os::Char** argv) {
    Record(u"argc", argc);
    Record(u"argv0", os::String(argc ? argv[0] : u""));
    const bool holdStopPending = Recorded(kHoldValue) == 1;
    g_statusHandle = os::RegisterServiceCtrlHandlerW(seam_test::kServiceName, &Handler);
    Record(u"registered", g_statusHandle ? 1u : 0u);
    if (!g_statusHandle) return;
    Report(os::kServiceStartPending);

    os::UserObjectFlags flags{};
    os::Dword needed = 0;
    const os::Bool queried =
        os::GetUserObjectInformationW(os::GetProcessWindowStation(), os::kUoiFlags, &flags, sizeof flags, &needed);
    Record(u"stationQueried", queried ? 1u : 0u);
    Record(u"stationFlags", flags.flags);

    Report(os::kServiceRunning);
    os::WaitForSingleObject(g_stopRequested, os::kInfinite);
    while (holdStopPending && Recorded(kReleaseValue) != 1) os::Sleep(20);
    Report(os::kServiceStopped);
}

}  // namespace

int Run() {
    g_status = {};
    g_statusHandle = nullptr;
    g_controls.clear();
    os::UniqueEvent stop(os::CreateEventW(os::kTrue, os::kFalse));
    g_stopRequested = stop.get();
    const os::ServiceTableEntry table[] = {{seam_test::kServiceName, &ServiceMain}, {nullptr, nullptr}};
    if (!os::StartServiceCtrlDispatcherW(table)) {
        const os::Dword error = os::GetLastError();
        Record(u"dispatcherError", error);
        return 1;
    }
    Record(u"dispatcherReturned", 1u);
    return 0;
}

}  // namespace test_service
