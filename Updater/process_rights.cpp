#include "Updater/process_rights.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/os.h"
#include "platform/unique_handle.h"

namespace updater {
namespace {

// S-1-5-18 as the platform lays a SID out: revision 1, one sub-authority, the NT
// authority (5), then 18 little-endian.
constexpr os::Byte kLocalSystemSid[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
constexpr std::size_t kSidHeader = 8;  // revision, count, six bytes of authority

// A TOKEN_USER and the largest SID (68 bytes) behind it, aligned for the record.
union TokenUserBuffer {
    os::TokenUser user;
    os::Byte bytes[sizeof(os::TokenUser) + 68];
};

std::optional<bool> IsElevated(os::Handle token) {
    os::TokenElevation elevation{};
    os::Dword length = 0;
    if (!os::GetTokenInformation(token, os::kTokenElevationClass, &elevation, sizeof elevation, &length))
        return std::nullopt;
    return elevation.tokenIsElevated != 0;
}

}  // namespace

std::vector<os::Byte> UserSidOf(os::Handle token) {
    TokenUserBuffer buffer{};
    os::Dword length = 0;
    if (!os::GetTokenInformation(token, os::kTokenUserClass, &buffer, sizeof buffer, &length)) return {};
    const auto* sid = static_cast<const os::Byte*>(buffer.user.user.sid);
    const auto* end = buffer.bytes + sizeof buffer.bytes;
    if (!sid || sid < buffer.bytes || sid + kSidHeader > end) return {};
    const std::size_t size = kSidHeader + 4u * sid[1];
    if (sid + size > end) return {};
    return std::vector<os::Byte>(sid, sid + size);
}

std::vector<os::Byte> OwnUserSid() {
    os::UniqueToken token;
    if (!os::OpenProcessToken(os::GetCurrentProcess(), os::kTokenQuery, token.put())) return {};
    return UserSidOf(token.get());
}

bool IsLocalSystemSid(const std::vector<os::Byte>& sid) {
    return std::equal(sid.begin(), sid.end(), std::begin(kLocalSystemSid), std::end(kLocalSystemSid));
}

RunningAs CurrentRights() {
    os::UniqueToken token;
    if (!os::OpenProcessToken(os::GetCurrentProcess(), os::kTokenQuery, token.put())) return RunningAs::Unknown;
    const std::vector<os::Byte> sid = UserSidOf(token.get());
    if (sid.empty()) return RunningAs::Unknown;
    // LocalSystem's token is elevated too: asked first.
    if (IsLocalSystemSid(sid)) return RunningAs::LocalSystem;
    const std::optional<bool> elevated = IsElevated(token.get());
    if (!elevated) return RunningAs::Unknown;
    return *elevated ? RunningAs::Elevated : RunningAs::Standard;
}

}  // namespace updater
