#include "shared/close_request.h"

#include <cstdint>
#include <cstring>

#include "platform/unique_handle.h"
#include "shared/identifiers.h"

namespace shared {
namespace {

// "close" and its terminating NUL in UTF-16LE: one 12-byte message.
constexpr std::uint8_t kCloseMessage[12] = {0x63, 0x00, 0x6C, 0x00, 0x6F, 0x00,
                                             0x73, 0x00, 0x65, 0x00, 0x00, 0x00};
constexpr std::size_t kKeepRunningViewBytes = 16;

bool SendByMailslot() {
    os::UniqueFile mailslot(os::CreateFileW(ids::kCloseMailslot, os::kGenericWrite,
                                            os::kFileShareRead, os::kOpenExisting,
                                            os::kFileAttributeNormal));
    if (!mailslot) return false;
    os::Dword written = 0;
    if (!os::WriteFile(mailslot.get(), kCloseMessage, sizeof kCloseMessage, &written))
        return false;
    // A message nobody is woken for does not count; the keep-running word is tried as well.
    os::UniqueEvent wake(os::OpenEventW(os::kEventAllAccess, os::kTrue, ids::kCloseEvent));
    if (!wake) return false;
    os::SetEvent(wake.get());  // the message is written; a failed wake-up is not retried
    return true;
}

bool SendByFileMap() {
    os::UniqueMapping mapping(
        os::OpenFileMappingW(os::kFileMapRead | os::kFileMapWrite, os::kFalse, ids::kKeepRunningMap));
    if (!mapping) return false;
    os::UniqueView view(os::MapViewOfFile(mapping.get(), os::kFileMapWrite, 0, 0, kKeepRunningViewBytes));
    // Without a view nothing was written, so nobody was asked to close.
    if (!view) return false;
    const std::uint32_t stop = 0;
    std::memcpy(view.get(), &stop, sizeof stop);  // only the first word; bytes 4..15 untouched
    return true;
}

}  // namespace

CloseRequestResult SendCloseRequest() {
    if (SendByMailslot()) return CloseRequestResult::SentByMailslot;
    if (SendByFileMap()) return CloseRequestResult::SentByFileMap;
    return CloseRequestResult::NotSent;
}

}  // namespace shared
