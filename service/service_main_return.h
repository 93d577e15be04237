// Lets main wait until ServiceMain has returned. The dispatcher returns as soon as
// STOPPED is out, while ServiceMain still writes its last trace codes; without the
// wait main's final code could land before them and the process could end mid-way.
#pragma once

#include "platform/unique_handle.h"

namespace service {

// main's side: owns the event ServiceMain sets as its last step.
class ServiceMainReturnWatch {
public:
    ServiceMainReturnWatch();
    ~ServiceMainReturnWatch();
    ServiceMainReturnWatch(const ServiceMainReturnWatch&) = delete;
    ServiceMainReturnWatch& operator=(const ServiceMainReturnWatch&) = delete;

    // True once ServiceMain has returned, false when it had not within milliseconds.
    // Without a usable event it looks at a flag every few milliseconds instead.
    bool Wait(os::Dword milliseconds) const;

private:
    os::UniqueEvent returned_;
};

// ServiceMain's side: signals the watch, if main set one up and still holds it.
void SignalServiceMainReturned();

}  // namespace service
