// The service-manager client table's arrangements on the real platform: the seam's test
// service installed through Wine's service manager and driven into the state with the
// manager's own calls; its stops are held at STOP_PENDING until the row lets them go on.
#include <windows.h>

#include "support/files.h"
#include "support/process.h"
#include "support/registry.h"
#include "support/services.h"
#include "support/wait.h"
#include "tests/contract/service_client_arrange.h"
#include "tests/contract/test_service.h"
#include "tests/windows/seam_test_names.h"

namespace contract {
namespace {

std::wstring Wide(const os::Char* text) { return reinterpret_cast<const wchar_t*>(text); }

const std::wstring kName = Wide(seam_test::kServiceName);
const std::wstring kKey = Wide(seam_test::kServiceKey);

class RealServiceClientArranger : public ServiceClientArranger {
public:
    RealServiceClientArranger() { Clear(); }
    ~RealServiceClientArranger() override { Clear(); }

    const os::Char* Name() const override { return seam_test::kServiceName; }
    bool Install(os::Dword state) override {
        if (state != SERVICE_STOPPED && e2e::WriteHklmDword(kKey, Wide(test_service::kHoldValue), 1) != 0) return false;
        if (e2e::InstallService(kName, e2e::Quoted(e2e::BinFolder() + L"seam_test_service.exe")) != 0) return false;
        if (state == SERVICE_STOPPED) return true;
        if (e2e::StartServiceWhenUnlocked(kName, e2e::kStartBound) != 0) return false;
        if (!e2e::WaitForServiceState(kName, SERVICE_RUNNING, e2e::kStartBound)) return false;
        if (state == SERVICE_RUNNING) return true;
        return e2e::ControlServiceByName(kName, SERVICE_CONTROL_STOP).error == 0 &&
               e2e::WaitForServiceState(kName, state, e2e::kStartBound);
    }
    void AsStandardUser() override {}  // Wine has no other kind of user
    bool AwaitState(os::Dword state) override {
        if (state == SERVICE_STOPPED) e2e::WriteHklmDword(kKey, Wide(test_service::kReleaseValue), 1);
        return e2e::WaitForServiceState(kName, state, e2e::kExitBound);
    }

private:
    // What an earlier row or an aborted run left: the service let go, stopped and deleted.
    static void Clear() {
        e2e::WriteHklmDword(kKey, Wide(test_service::kReleaseValue), 1);
        e2e::RemoveService(kName, e2e::kExitBound);
        e2e::DeleteHklmTree(kKey);
    }
};

}  // namespace

std::unique_ptr<ServiceClientArranger> MakeServiceClientArranger() {
    return std::make_unique<RealServiceClientArranger>();
}

}  // namespace contract
