// The service-side table's arrangements on the real platform: the seam's test service
// installed and started through Wine's service manager, its controls sent with
// ControlService, or its program run by hand.
#include <windows.h>

#include <algorithm>

#include "support/files.h"
#include "support/process.h"
#include "support/registry.h"
#include "support/services.h"
#include "support/wait.h"
#include "tests/contract/service_side_arrange.h"
#include "tests/windows/seam_test_names.h"

namespace contract {
namespace {

std::wstring Wide(const os::Char* text) { return reinterpret_cast<const wchar_t*>(text); }

const std::wstring kName = Wide(seam_test::kServiceName);
const std::wstring kKey = Wide(seam_test::kServiceKey);

std::wstring CommandLine() { return e2e::Quoted(e2e::BinFolder() + L"seam_test_service.exe"); }

// How many controls the handler has recorded so far.
std::size_t ControlsSeen() {
    const std::wstring controls = e2e::ReadHklmString(kKey, L"controls").value_or(L"");
    return controls.empty() ? 0 : 1 + std::count(controls.begin(), controls.end(), L',');
}

class RealServiceSideArranger : public ServiceSideArranger {
public:
    RealServiceSideArranger() { Clear(); }
    ~RealServiceSideArranger() override { Clear(); }

    std::optional<os::ServiceStatus> RunStarted(const std::vector<os::Dword>& controls) override {
        if (e2e::InstallService(kName, CommandLine()) != 0) return std::nullopt;
        if (e2e::StartServiceWhenUnlocked(kName, e2e::kStartBound) != 0) return std::nullopt;
        if (!e2e::WaitForServiceState(kName, SERVICE_RUNNING, e2e::kStartBound)) return std::nullopt;
        const auto status = e2e::QueryServiceByName(kName);
        std::size_t sent = 0;
        for (os::Dword control : controls) {
            e2e::ControlServiceByName(kName, control);
            ++sent;
            e2e::WaitUntil([&] { return ControlsSeen() >= sent; }, e2e::kExitBound);
        }
        e2e::WaitUntil([] { return e2e::ReadHklmDword(kKey, L"dispatcherReturned").has_value(); }, e2e::kExitBound);
        if (!status) return std::nullopt;
        return os::ServiceStatus{status->dwServiceType, status->dwCurrentState, status->dwControlsAccepted};
    }
    std::optional<os::Dword> RunFromConsole() override {
        return e2e::RunProcess(CommandLine(), {}, e2e::kExitBound).exitCode;
    }

private:
    static void Clear() {
        e2e::RemoveService(kName, e2e::kExitBound);
        e2e::DeleteHklmTree(kKey);
    }
};

}  // namespace

std::unique_ptr<ServiceSideArranger> MakeServiceSideArranger() { return std::make_unique<RealServiceSideArranger>(); }

}  // namespace contract
