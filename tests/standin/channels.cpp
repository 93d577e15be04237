#include "channels.h"

#include <sddl.h>

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "main_application/behaviour.h"
#include "shared/identifiers.h"

namespace standin {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide text is UTF-16");
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Full access for the local system (the service's account), administrators and
// every signed-in user (whoever runs the updater), and a low integrity label so
// that a sender with a lower integrity level than the creator may write too.
const wchar_t* const kDescriptors[] = {
    L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;AU)S:(ML;;NW;;;LW)",
    L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;AU)",  // where labels are not understood
};

}  // namespace

Channels::Channels() {
    for (const wchar_t* sddl : kDescriptors) {
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_, nullptr)) {
            sddl_ = common::Narrow(sddl);
            return;
        }
    }
    sddl_ = "default";
}

Channels::~Channels() {
    if (view_) ::UnmapViewOfFile(view_);
    if (descriptor_) ::LocalFree(descriptor_);
}

SECURITY_ATTRIBUTES Channels::Attributes() const {
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE};
}

DWORD Channels::CreateMailslot(unsigned maxMessage) {
    SECURITY_ATTRIBUTES attributes = Attributes();
    // A read time-out of 0: reading an empty mailslot returns at once.
    mailslot_ = common::OwnedFile(::CreateMailslotW(Wide(ids::kCloseMailslot), maxMessage, 0, &attributes));
    return mailslot_ ? 0 : ::GetLastError();
}

DWORD Channels::CreateWakeEvent() {
    SECURITY_ATTRIBUTES attributes = Attributes();
    event_ = common::OwnedHandle(::CreateEventW(&attributes, FALSE, FALSE, Wide(ids::kCloseEvent)));
    return event_ ? 0 : ::GetLastError();
}

DWORD Channels::CreateKeepRunningMapping(unsigned size) {
    SECURITY_ATTRIBUTES attributes = Attributes();
    mapping_ = common::OwnedHandle(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, size, Wide(ids::kKeepRunningMap)));
    if (!mapping_) return ::GetLastError();
    view_ = ::MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
    if (!view_) {
        const DWORD error = ::GetLastError();
        mapping_.reset();
        return error;
    }
    viewSize_ = size;
    // The word last, in one store: a sender never sees it half written.
    const std::vector<std::uint8_t> initial = main_app::InitialMapping(size);
    auto* bytes = static_cast<std::uint8_t*>(view_);
    if (size < 4) {
        std::memcpy(bytes, initial.data(), size);
        return 0;
    }
    std::memcpy(bytes + 4, initial.data() + 4, size - 4);
    LONG word = 0;
    std::memcpy(&word, initial.data(), 4);
    ::InterlockedExchange(static_cast<volatile LONG*>(view_), word);
    return 0;
}

std::vector<std::vector<std::uint8_t>> Channels::ReadMessages() {
    std::vector<std::vector<std::uint8_t>> messages;
    if (!mailslot_) return messages;
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(mailslot_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) break;
        messages.emplace_back(buffer.begin(), buffer.begin() + read);
    }
    return messages;
}

bool Channels::KeepRunningCleared() const {
    if (!view_ || viewSize_ < 4) return false;
    return ::InterlockedCompareExchange(static_cast<volatile LONG*>(view_), 0, 0) == 0;
}

std::vector<std::uint8_t> Channels::MappingBytes(std::size_t count) const {
    if (!view_) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(view_);
    return std::vector<std::uint8_t>(bytes, bytes + std::min<std::size_t>(count, viewSize_));
}

}  // namespace standin
