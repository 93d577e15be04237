#include "Updater/process_rights.h"

#include <cstring>

#include "platform/os.h"
#include "platform/unique_handle.h"

namespace updater {
namespace {

// S-1-5-18 as the platform lays a SID out: revision 1, one sub-authority, the NT
// authority (5), then 18 little-endian.
constexpr os::Byte kLocalSystemSid[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};

// A TOKEN_USER and the largest SID (68 bytes) behind it, aligned for the record.
union TokenUserBuffer {
    os::TokenUser user;
    os::Byte bytes[sizeof(os::TokenUser) + 68];
};

bool IsLocalSystem(os::Handle token) {
    TokenUserBuffer buffer{};
    os::Dword length = 0;
    if (!os::GetTokenInformation(token, os::kTokenUserClass, &buffer, sizeof buffer, &length)) return false;
    const auto* sid = static_cast<const os::Byte*>(buffer.user.user.sid);
    return sid && std::memcmp(sid, kLocalSystemSid, sizeof kLocalSystemSid) == 0;
}

bool IsElevated(os::Handle token) {
    os::TokenElevation elevation{};
    os::Dword length = 0;
    if (!os::GetTokenInformation(token, os::kTokenElevationClass, &elevation, sizeof elevation, &length)) return false;
    return elevation.tokenIsElevated != 0;
}

}  // namespace

RunningAs CurrentRights() {
    os::UniqueToken token;
    if (!os::OpenProcessToken(os::GetCurrentProcess(), os::kTokenQuery, token.put())) return RunningAs::Standard;
    // LocalSystem's token is elevated too: asked first.
    if (IsLocalSystem(token.get())) return RunningAs::LocalSystem;
    return IsElevated(token.get()) ? RunningAs::Elevated : RunningAs::Standard;
}

}  // namespace updater
