// Client side of the service control manager: open, query, control, start, close.
#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

SC_HANDLE Native(ScHandle handle) { return reinterpret_cast<SC_HANDLE>(handle); }
ScHandle FromNative(SC_HANDLE handle) { return reinterpret_cast<ScHandle>(handle); }
SERVICE_STATUS* Native(ServiceStatus* status) { return reinterpret_cast<SERVICE_STATUS*>(status); }

static_assert(sizeof(ServiceStatus) == sizeof(SERVICE_STATUS), "layout checked field by field in service_control");

}  // namespace

ScHandle OpenSCManagerW(const Char* machineName, const Char* databaseName, Dword access) {
    return FromNative(::OpenSCManagerW(win32::W(machineName), win32::W(databaseName), access));
}

ScHandle OpenServiceW(ScHandle manager, const Char* serviceName, Dword access) {
    return FromNative(::OpenServiceW(Native(manager), win32::W(serviceName), access));
}

Bool QueryServiceStatus(ScHandle service, ServiceStatus* status) {
    return ::QueryServiceStatus(Native(service), Native(status));
}

Bool ControlService(ScHandle service, Dword control, ServiceStatus* status) {
    // The platform refuses a null status record; callers that do not want it may pass null.
    ServiceStatus ignored{};
    return ::ControlService(Native(service), control, Native(status ? status : &ignored));
}

Bool StartServiceW(ScHandle service, Dword argc, const Char** argv) {
    return ::StartServiceW(Native(service), argc, reinterpret_cast<const wchar_t**>(argv));
}

Bool CloseServiceHandle(ScHandle handle) { return ::CloseServiceHandle(Native(handle)); }

}  // namespace os
