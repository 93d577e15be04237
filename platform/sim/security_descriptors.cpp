#include "platform/sim/security_descriptors.h"

#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {

os::Dword CheckSddl(const os::String& text) { return ParseSddl(text).error; }

std::shared_ptr<SecurityDescriptor> DescriptorOf(const void* memory) {
    return world().handles.Get<SecurityDescriptor>(memory, Kind::LocalMemory);
}

}  // namespace sim

namespace os {

Bool ConvertStringSecurityDescriptorToSecurityDescriptorW(const Char* stringSecurityDescriptor, Dword revision,
                                                          void** securityDescriptor, Dword* size) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto fail = [](Dword error) {
        sim::SetLastError(error);
        return kFalse;
    };
    if (const auto error = w.faults.Next(sim::Call::ConvertStringSecurityDescriptorToSecurityDescriptorW))
        return fail(*error);
    // The size asked for is not modelled: refused, so that a new use shows up here first.
    if (!stringSecurityDescriptor || !securityDescriptor || size) return fail(kErrorInvalidParameter);
    if (revision != kSddlRevision1) return fail(kErrorUnknownRevision);
    const String text(stringSecurityDescriptor);
    sim::ParsedSddl parsed = sim::ParseSddl(text);
    if (parsed.error) return fail(parsed.error);
    auto descriptor = std::make_shared<sim::SecurityDescriptor>();
    descriptor->sddl = text;
    descriptor->security = std::move(parsed.security);
    *securityDescriptor = w.handles.Add(sim::Kind::LocalMemory, descriptor);
    return kTrue;
}

void* LocalFree(void* memory) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (!memory) return nullptr;
    if (!sim::DescriptorOf(memory)) {
        sim::SetLastError(kErrorInvalidHandle);
        return memory;
    }
    w.handles.Close(memory);
    return nullptr;
}

}  // namespace os
