// Private namespaces and their boundary descriptors (Object Namespaces, learn.microsoft.com):
// "The caller must be within the specified boundary for the create operation to
// succeed"; "Each namespace is uniquely identified by its name and boundaries"; "a
// process can open an existing namespace, even if it is not within the boundary,
// unless the creator restricts access to the namespace using the
// lpPrivateNamespaceAttributes parameter"; a creator may name only an integrity level
// "equal to or lower than the current integrity level of the process"
// (AddIntegrityLabelToBoundaryDescriptor). A boundary's SIDs count as held when they
// are the token's user or an enabled group of it; the documentation says "within" and
// no more. A namespace ends for openers with its creator's handle (named_objects.h).
// The errors of a refused creation or open, and of an open that finds nothing, are not
// documented: 5 and 2 here.
#include <algorithm>

#include "platform/os.h"
#include "platform/sim/named_objects.h"
#include "platform/sim/security_descriptors.h"
#include "platform/sim/world.h"

namespace os {
namespace {

constexpr Byte kMandatoryLabelAuthority = 16;

std::shared_ptr<sim::BoundaryDescriptor> BoundaryOf(Handle handle) {
    return sim::world().handles.Get<sim::BoundaryDescriptor>(handle, sim::Kind::Boundary);
}

Bool Fail(Dword error) {
    sim::SetLastError(error);
    return kFalse;
}

}  // namespace

Handle CreateBoundaryDescriptorW(const Char* name, Dword flags) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (const auto error = w.faults.Next(sim::Call::CreateBoundaryDescriptorW)) {
        sim::SetLastError(*error);
        return nullptr;
    }
    if (!name || flags != 0) {  // the app-container flag is not modelled
        sim::SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    auto boundary = std::make_shared<sim::BoundaryDescriptor>();
    boundary->name = name;
    return w.handles.Add(sim::Kind::Boundary, boundary);
}

Bool AddSIDToBoundaryDescriptor(Handle* boundaryDescriptor, const void* requiredSid) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto boundary = boundaryDescriptor ? BoundaryOf(*boundaryDescriptor) : nullptr;
    if (!boundary || !requiredSid) return Fail(kErrorInvalidParameter);
    if (const auto error = w.faults.Next(sim::Call::AddSIDToBoundaryDescriptor)) return Fail(*error);
    boundary->sids.push_back(sim::SidTextOf(requiredSid));
    return kTrue;
}

Bool AddIntegrityLabelToBoundaryDescriptor(Handle* boundaryDescriptor, const void* integrityLabel) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto boundary = boundaryDescriptor ? BoundaryOf(*boundaryDescriptor) : nullptr;
    const auto* label = static_cast<const Byte*>(integrityLabel);
    // S-1-16-x: one sub-authority under the mandatory label authority.
    if (!boundary || !label || label[1] != 1 || label[7] != kMandatoryLabelAuthority) return Fail(kErrorInvalidParameter);
    if (const auto error = w.faults.Next(sim::Call::AddIntegrityLabelToBoundaryDescriptor)) return Fail(*error);
    boundary->integrityLabel = static_cast<Dword>(label[8] | label[9] << 8 | label[10] << 16 | label[11] << 24);
    return kTrue;
}

void DeleteBoundaryDescriptor(Handle boundaryDescriptor) {
    auto lock = sim::Lock();
    if (BoundaryOf(boundaryDescriptor)) sim::world().handles.Close(boundaryDescriptor);
}

namespace {

// A handle of the program's to the namespace: made by this call or opened.
Handle HandOut(sim::World& w, std::shared_ptr<sim::PrivateNamespace> space, bool created, sim::NamedObjectCall& call) {
    auto handle = std::make_shared<sim::NamespaceHandle>(sim::NamespaceHandle{std::move(space), created});
    const Handle result = w.handles.Add(sim::Kind::Namespace, handle);
    w.named.programNamespaces.emplace_back(result, handle);
    sim::SetLastError(kErrorSuccess);
    call.succeeded = true;
    return result;
}

}  // namespace

Handle CreatePrivateNamespaceW(const SecurityAttributes* privateNamespaceAttributes, Handle boundaryDescriptor,
                               const Char* aliasPrefix) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    sim::NamedObjectCall call{sim::NamedObjectCall::Op::CreatePrivateNamespace,
                              aliasPrefix ? String(aliasPrefix) : String()};
    Handle result = nullptr;
    const auto boundary = BoundaryOf(boundaryDescriptor);
    const sim::Token& caller = *w.processes.callerToken;
    const bool within =
        boundary &&
        std::all_of(boundary->sids.begin(), boundary->sids.end(),
                    [&](const String& sid) { return sim::TokenHasEnabledSid(caller, sid); }) &&
        (!boundary->integrityLabel || *boundary->integrityLabel <= static_cast<Dword>(caller.integrity));
    if (const auto error = w.faults.Next(sim::Call::CreatePrivateNamespaceW)) {
        sim::SetLastError(*error);
    } else if (!boundary || !aliasPrefix || boundary->sids.empty()) {
        // "A new boundary descriptor must have at least one security identifier (SID)" (CreateBoundaryDescriptorW).
        sim::SetLastError(kErrorInvalidParameter);
    } else if (!within) {
        sim::SetLastError(kErrorAccessDenied);
    } else if (w.named.FindNamespace(call.name, *boundary)) {
        sim::SetLastError(kErrorAlreadyExists);
    } else {
        auto space = w.named.NewNamespace(call.name, *boundary,
                                          sim::SecurityOfNewObject(privateNamespaceAttributes, caller), nullptr);
        result = HandOut(w, space, true, call);
    }
    w.named.Record(std::move(call));
    return result;
}

Handle OpenPrivateNamespaceW(Handle boundaryDescriptor, const Char* aliasPrefix) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    sim::NamedObjectCall call{sim::NamedObjectCall::Op::OpenPrivateNamespace,
                              aliasPrefix ? String(aliasPrefix) : String()};
    Handle result = nullptr;
    const auto boundary = BoundaryOf(boundaryDescriptor);
    const auto space = boundary && aliasPrefix ? w.named.FindNamespace(call.name, *boundary) : nullptr;
    if (const auto error = w.faults.Next(sim::Call::OpenPrivateNamespaceW)) {
        sim::SetLastError(*error);
    } else if (!boundary || !aliasPrefix) {
        sim::SetLastError(kErrorInvalidParameter);
    } else if (!space) {
        sim::SetLastError(kErrorFileNotFound);
    } else if (!sim::AccessCheck(*w.processes.callerToken, space->security, kMaximumAllowed, sim::kDirectoryMapping)
                    .allowed) {
        sim::SetLastError(kErrorAccessDenied);
    } else {
        result = HandOut(w, space, false, call);
    }
    w.named.Record(std::move(call));
    return result;
}

Bool ClosePrivateNamespace(Handle handle, Dword flags) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto opened = w.handles.Get<sim::NamespaceHandle>(handle, sim::Kind::Namespace);
    if (!opened) return Fail(kErrorInvalidHandle);
    // The creator's handle takes the namespace with it; PRIVATE_NAMESPACE_FLAG_DESTROY any handle.
    if (opened->creator || (flags & kPrivateNamespaceFlagDestroy)) opened->space->findable = false;
    auto& list = w.named.programNamespaces;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == handle; }),
               list.end());
    w.handles.Close(handle);
    return kTrue;
}

}  // namespace os
