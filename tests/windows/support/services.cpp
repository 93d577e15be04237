#include "support/services.h"

#include "support/wait.h"

namespace e2e {
namespace {

OwnedScHandle OpenManager() { return OwnedScHandle(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)); }

}  // namespace

DWORD InstallService(const std::wstring& name, const std::wstring& binaryPath) {
    OwnedScHandle manager = OpenManager();
    if (!manager) return ::GetLastError();
    OwnedScHandle service(::CreateServiceW(manager.get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                           binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    return service ? 0 : ::GetLastError();
}

DWORD StartServiceByName(const std::wstring& name) {
    OwnedScHandle manager = OpenManager();
    if (!manager) return ::GetLastError();
    OwnedScHandle service(::OpenServiceW(manager.get(), name.c_str(), SERVICE_START));
    if (!service) return ::GetLastError();
    return ::StartServiceW(service.get(), 0, nullptr) ? 0 : ::GetLastError();
}

DWORD StartServiceWhenUnlocked(const std::wstring& name, std::chrono::milliseconds bound) {
    DWORD error = 0;
    WaitUntil([&] { return (error = StartServiceByName(name)) != ERROR_SERVICE_DATABASE_LOCKED; }, bound,
              std::chrono::milliseconds(250));
    return error;
}

ControlResult ControlServiceByName(const std::wstring& name, DWORD control) {
    ControlResult result;
    OwnedScHandle manager = OpenManager();
    if (!manager) {
        result.error = ::GetLastError();
        return result;
    }
    OwnedScHandle service(::OpenServiceW(manager.get(), name.c_str(), SERVICE_ALL_ACCESS));
    if (!service) {
        result.error = ::GetLastError();
        return result;
    }
    if (!::ControlService(service.get(), control, &result.status)) result.error = ::GetLastError();
    return result;
}

std::optional<SERVICE_STATUS> QueryServiceByName(const std::wstring& name) {
    OwnedScHandle manager = OpenManager();
    if (!manager) return std::nullopt;
    OwnedScHandle service(::OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
    if (!service) return std::nullopt;
    SERVICE_STATUS status{};
    if (!::QueryServiceStatus(service.get(), &status)) return std::nullopt;
    return status;
}

std::optional<SERVICE_STATUS_PROCESS> QueryServiceProcessByName(const std::wstring& name) {
    OwnedScHandle manager = OpenManager();
    if (!manager) return std::nullopt;
    OwnedScHandle service(::OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
    if (!service) return std::nullopt;
    return QueryServiceProcess(service.get());
}

std::optional<SERVICE_STATUS_PROCESS> QueryServiceProcess(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                                &needed))
        return std::nullopt;
    return status;
}

bool WaitForServiceState(const std::wstring& name, DWORD state, std::chrono::milliseconds bound) {
    return WaitUntil(
        [&] {
            auto status = QueryServiceByName(name);
            return status && status->dwCurrentState == state;
        },
        bound);
}

DWORD DeleteServiceByName(const std::wstring& name) {
    OwnedScHandle manager = OpenManager();
    if (!manager) return ::GetLastError();
    OwnedScHandle service(::OpenServiceW(manager.get(), name.c_str(), DELETE));
    if (!service) return ::GetLastError();
    return ::DeleteService(service.get()) ? 0 : ::GetLastError();
}

DWORD RemoveService(const std::wstring& name, std::chrono::milliseconds bound) {
    auto status = QueryServiceByName(name);
    if (!status) return DeleteServiceByName(name);
    if (status->dwCurrentState != SERVICE_STOPPED) {
        ControlServiceByName(name, SERVICE_CONTROL_STOP);  // refused while pending; the wait decides
        if (!WaitForServiceState(name, SERVICE_STOPPED, bound)) return ERROR_TIMEOUT;
    }
    return DeleteServiceByName(name);
}

}  // namespace e2e
