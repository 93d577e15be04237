#include "installed_service.h"

#include "support/files.h"
#include "support/process.h"
#include "support/services.h"
#include "support/standin.h"
#include "support/wait.h"

namespace bench {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStartRetryBound{60000};
constexpr milliseconds kStopBound{90000};  // a stand-in that ignores the stop is ended after 33 s

}  // namespace

std::unique_ptr<InstalledService> InstalledService::Install(const std::wstring& folder, DWORD& error) {
    if ((error = e2e::CopyOneFile(e2e::BinFolder() + L"TarnVoskService.exe", folder + L"TarnVoskService.exe"))) return {};
    if ((error = e2e::PlaceStandin(folder))) return {};
    if ((error = e2e::InstallService(kServiceName, e2e::Quoted(folder + L"TarnVoskService.exe")))) return {};
    OwnedScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    OwnedScHandle service(manager ? ::OpenServiceW(manager.get(), kServiceName.c_str(), SERVICE_ALL_ACCESS) : nullptr);
    if (!service) {
        error = ::GetLastError();
        e2e::DeleteServiceByName(kServiceName);
        return {};
    }
    return std::unique_ptr<InstalledService>(new InstalledService(folder, std::move(manager), std::move(service)));
}

InstalledService::InstalledService(std::wstring folder, OwnedScHandle manager, OwnedScHandle service)
    : folder_(std::move(folder)), manager_(std::move(manager)), service_(std::move(service)) {}

InstalledService::~InstalledService() {
    service_.reset();
    manager_.reset();
    e2e::RemoveService(kServiceName, kStopBound);
}

DWORD InstalledService::Configure(const standin::Config& config) const {
    return e2e::WriteStandinConfig(folder_, config);
}

DWORD InstalledService::Start() const {
    DWORD error = 0;
    e2e::WaitUntil(
        [&] {
            error = ::StartServiceW(service_.get(), 0, nullptr) ? 0 : ::GetLastError();
            // Refused while the prefix's own services start, or while the last run's STOPPED
            // is reported but its process has not yet left the manager's books.
            return error != ERROR_SERVICE_DATABASE_LOCKED && error != ERROR_SERVICE_ALREADY_RUNNING;
        },
        kStartRetryBound, milliseconds(50));
    return error;
}

std::optional<SERVICE_STATUS_PROCESS> InstalledService::Query() const {
    return e2e::QueryServiceProcess(service_.get());
}

bool InstalledService::WaitForState(DWORD state, milliseconds bound, milliseconds poll) const {
    return e2e::WaitUntil(
        [&] {
            const auto status = Query();
            return status && status->dwCurrentState == state;
        },
        bound, poll);
}

DWORD InstalledService::Control(DWORD control) const {
    SERVICE_STATUS status{};
    return ::ControlService(service_.get(), control, &status) ? 0 : ::GetLastError();
}

DWORD RemoveLeftoverService() {
    const DWORD error = e2e::RemoveService(kServiceName, kStopBound);
    return error == ERROR_SERVICE_DOES_NOT_EXIST ? 0 : error;
}

}  // namespace bench
