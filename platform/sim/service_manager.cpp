#include "platform/sim/service_manager.h"

#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {

std::shared_ptr<Service> ServiceManager::Add(const os::String& name, os::Dword state) {
    auto service = std::make_shared<Service>();
    service->state = state;
    return services_[name] = service;
}

std::shared_ptr<Service> ServiceManager::Find(const os::String& name) const {
    auto it = services_.find(name);
    return it == services_.end() ? nullptr : it->second;
}

namespace {

void Fill(const Service& service, os::ServiceStatus* status) {
    if (!status) return;
    *status = os::ServiceStatus{};
    status->serviceType = service.serviceType;
    status->currentState = service.state;
    status->controlsAccepted = service.controlsAccepted;
}

}  // namespace
}  // namespace sim

namespace os {

using sim::ScCall;
using sim::ServiceManager;

namespace {

// Records the call, sets the last error on failure and hands back the result.
template <typename T>
T Finish(ScCall& call, Dword error, T result) {
    auto& w = sim::world();
    call.at = w.clock.Now();
    call.error = error;
    call.succeeded = error == kErrorSuccess;
    w.services.Record(call);
    if (error) sim::SetLastError(error);
    return result;
}

}  // namespace

ScHandle OpenSCManagerW(const Char* machineName, const Char* databaseName, Dword access) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    ScCall call{ScCall::Op::OpenManager};
    call.machineNull = machineName == nullptr;
    call.databaseNull = databaseName == nullptr;
    call.access = access;
    if (const auto error = w.faults.Next(sim::Call::OpenSCManagerW)) return Finish<ScHandle>(call, *error, nullptr);
    if (w.services.denyManager) return Finish<ScHandle>(call, kErrorAccessDenied, nullptr);
    auto open = std::make_shared<ServiceManager::OpenManager>(ServiceManager::OpenManager{access});
    return Finish(call, kErrorSuccess, static_cast<ScHandle>(w.handles.Add(sim::Kind::ScManager, open)));
}

ScHandle OpenServiceW(ScHandle manager, const Char* serviceName, Dword access) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    ScCall call{ScCall::Op::OpenService, serviceName ? String(serviceName) : String()};
    call.access = access;
    if (const auto error = w.faults.Next(sim::Call::OpenServiceW)) return Finish<ScHandle>(call, *error, nullptr);
    if (!w.handles.Get<ServiceManager::OpenManager>(manager, sim::Kind::ScManager))
        return Finish<ScHandle>(call, kErrorInvalidHandle, nullptr);
    auto service = w.services.Find(call.name);
    if (!service) return Finish<ScHandle>(call, kErrorServiceDoesNotExist, nullptr);
    if (access & service->deniedRights) return Finish<ScHandle>(call, kErrorAccessDenied, nullptr);
    auto open = std::make_shared<ServiceManager::OpenService>(ServiceManager::OpenService{service, access});
    return Finish(call, kErrorSuccess, static_cast<ScHandle>(w.handles.Add(sim::Kind::Service, open)));
}

Bool QueryServiceStatus(ScHandle handle, ServiceStatus* status) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    ScCall call{ScCall::Op::Query};
    if (const auto error = w.faults.Next(sim::Call::QueryServiceStatus)) return Finish(call, *error, kFalse);
    auto open = w.handles.Get<ServiceManager::OpenService>(handle, sim::Kind::Service);
    if (!open) return Finish(call, kErrorInvalidHandle, kFalse);
    if (!(open->access & kServiceQueryStatus)) return Finish(call, kErrorAccessDenied, kFalse);
    const sim::Service& service = *open->service;
    if (service.queryFailsFrom && w.clock.Now() >= *service.queryFailsFrom)
        return Finish(call, service.queryError, kFalse);
    sim::Fill(service, status);
    call.stateSeen = service.state;
    return Finish(call, kErrorSuccess, kTrue);
}

Bool ControlService(ScHandle handle, Dword control, ServiceStatus* status) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    ScCall call{ScCall::Op::Control};
    call.control = control;
    if (const auto error = w.faults.Next(sim::Call::ControlService)) return Finish(call, *error, kFalse);
    auto open = w.handles.Get<ServiceManager::OpenService>(handle, sim::Kind::Service);
    if (!open) return Finish(call, kErrorInvalidHandle, kFalse);
    // Stop and interrogate are modelled; no other control is sent by a client here.
    if (control != kServiceControlStop && control != kServiceControlInterrogate)
        return Finish(call, kErrorInvalidParameter, kFalse);
    const Dword right = control == kServiceControlStop ? kServiceStop : kServiceInterrogate;
    if (!(open->access & right)) return Finish(call, kErrorAccessDenied, kFalse);
    auto service = open->service;
    if (service->onControl) service->onControl();
    sim::Fill(*service, status);
    // The manager passes no control on while the service is stopped or pending, as Windows.
    if (service->state == kServiceStopped) return Finish(call, kErrorServiceNotActive, kFalse);
    if (service->state != kServiceRunning && service->state != kServicePaused)
        return Finish(call, kErrorServiceCannotAcceptCtrl, kFalse);
    if (control == kServiceControlInterrogate) return Finish(call, kErrorSuccess, kTrue);  // it re-reports
    if (service->stopError) return Finish(call, *service->stopError, kFalse);
    service->state = kServiceStopPending;
    if (service->stopsAfter)
        w.clock.Schedule(w.clock.Now() + *service->stopsAfter, [service] { service->state = kServiceStopped; });
    sim::Fill(*service, status);
    return Finish(call, kErrorSuccess, kTrue);
}

Bool StartServiceW(ScHandle handle, Dword argc, const Char** argv) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    ScCall call{ScCall::Op::Start};
    call.argc = argc;
    call.argvNull = argv == nullptr;
    if (const auto error = w.faults.Next(sim::Call::StartServiceW)) return Finish(call, *error, kFalse);
    auto open = w.handles.Get<ServiceManager::OpenService>(handle, sim::Kind::Service);
    if (!open) return Finish(call, kErrorInvalidHandle, kFalse);
    if (!(open->access & kServiceStart)) return Finish(call, kErrorAccessDenied, kFalse);
    sim::Service& service = *open->service;
    if (service.state != kServiceStopped) return Finish(call, kErrorServiceAlreadyRunning, kFalse);
    if (service.startError) return Finish(call, *service.startError, kFalse);
    service.state = kServiceRunning;
    ++service.startCount;
    return Finish(call, kErrorSuccess, kTrue);
}

Bool CloseServiceHandle(ScHandle handle) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    ScCall call{ScCall::Op::Close};
    const bool open = w.handles.IsOpen(handle) && (w.handles.KindOf(handle) == sim::Kind::ScManager ||
                                                   w.handles.KindOf(handle) == sim::Kind::Service);
    if (!open) return Finish(call, kErrorInvalidHandle, kFalse);
    w.handles.Close(handle);
    return Finish(call, kErrorSuccess, kTrue);
}

}  // namespace os
