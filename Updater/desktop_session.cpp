#include "Updater/desktop_session.h"

#include <vector>

#include "Updater/process_rights.h"
#include "platform/os.h"
#include "platform/unique_handle.h"

namespace updater {
namespace {

// The session's user (or domain) name; empty when nobody is signed in or it cannot be had.
os::String SessionUsersName(os::Dword session, int infoClass) {
    os::UniqueSessionText text;
    os::Dword bytes = 0;
    if (!os::WTSQuerySessionInformationW(os::kWtsCurrentServerHandle, session, infoClass, text.put(), &bytes) ||
        !text)
        return {};
    return text.get();
}

struct AccountName {
    os::String name;
    os::String domain;
};

std::optional<AccountName> AccountOf(const std::vector<os::Byte>& sid) {
    os::Char name[os::kUnlen + 1] = {};
    os::Char domain[os::kUnlen + 1] = {};
    os::Dword nameLength = os::kUnlen + 1;
    os::Dword domainLength = os::kUnlen + 1;
    int use = 0;
    if (!os::LookupAccountSidW(nullptr, sid.data(), name, &nameLength, domain, &domainLength, &use)) return std::nullopt;
    return AccountName{name, domain};
}

bool SameName(const os::String& a, const os::String& b) {
    return os::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, os::kTrue) == os::kCstrEqual;
}

}  // namespace

std::optional<os::Dword> OwnSession() {
    os::Dword session = 0;
    if (!os::ProcessIdToSessionId(os::GetCurrentProcessId(), &session)) return std::nullopt;
    return session;
}

bool OwnAccountIsTheSessionsUser() {
    const std::optional<os::Dword> session = OwnSession();
    if (!session) return false;
    const os::String user = SessionUsersName(*session, os::kWtsUserName);
    if (user.empty()) return false;
    const os::String domain = SessionUsersName(*session, os::kWtsDomainName);
    const std::vector<os::Byte> sid = OwnUserSid();
    if (sid.empty()) return false;
    const std::optional<AccountName> own = AccountOf(sid);
    return own && SameName(own->name, user) && SameName(own->domain, domain);
}

}  // namespace updater
