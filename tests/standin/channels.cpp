#include "channels.h"

#include <sddl.h>

#include <algorithm>
#include <cstring>

#include "common/text.h"

namespace standin {
namespace {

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
    mailslot_ = common::OwnedHandle(::CreateMailslotW(L"\\\\.\\mailslot\\qmtask", maxMessage, 0, &attributes));
    return mailslot_ ? 0 : ::GetLastError();
}

DWORD Channels::CreateWakeEvent() {
    SECURITY_ATTRIBUTES attributes = Attributes();
    event_ = common::OwnedHandle(::CreateEventW(&attributes, FALSE, FALSE, L"Global\\tarnmail_event"));
    return event_ ? 0 : ::GetLastError();
}

DWORD Channels::CreateKeepRunningMapping(unsigned size) {
    SECURITY_ATTRIBUTES attributes = Attributes();
    mapping_ = common::OwnedHandle(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, size, L"Global\\TarnVoskFileMap"));
    if (!mapping_) return ::GetLastError();
    view_ = ::MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
    if (!view_) {
        const DWORD error = ::GetLastError();
        mapping_.reset();
        return error;
    }
    viewSize_ = size;
    // Word 1 keeps it running; a pattern after it shows whether anything else was written.
    auto* bytes = static_cast<std::uint8_t*>(view_);
    std::memset(bytes, 0xAB, size);
    if (size >= 4) ::InterlockedExchange(static_cast<volatile LONG*>(view_), 1);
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
