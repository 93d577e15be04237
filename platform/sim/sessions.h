// Sessions and the users signed in to them, the names of accounts, and the user
// environment blocks handed out: who the desktop the program runs on belongs to.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/tokens.h"

namespace sim {

struct Session {
    os::Dword id = 1;
    // The signed-in user's primary token; null: nobody is signed in (session 0, a
    // sign-in screen).
    std::shared_ptr<Token> user;
};

struct Account {
    std::vector<os::Dword> sid;  // sub-authorities under the NT authority
    os::String name;
    os::String domain;
};

class Sessions {
public:
    // Set-up. The calling program runs in callerSession; by default the standard user
    // is signed in to it.
    os::Dword callerSession = 1;
    std::vector<Session> list = {{0, nullptr}, {1, std::make_shared<Token>(Token::StandardUser())}};
    // The accounts LookupAccountSidW knows; by default those of Token's kinds of sign-in.
    std::vector<Account> accounts;
    // The secondary logon service's start type is Disabled (as security baselines set
    // it): CreateProcessWithTokenW, which runs through it, fails with 1058.
    bool secondaryLogonDisabled = false;

    Sessions();
    // The signed-in user of the caller's session; null when nobody is.
    std::shared_ptr<Token> CallersUser() const;
    const Session* Find(os::Dword id) const;
    const Account* AccountOf(const std::vector<os::Dword>& sid) const;

    // Inspection: blocks handed out by WTSQuerySessionInformationW and
    // CreateEnvironmentBlock and not yet freed; each environment block's user.
    std::set<const void*> sessionTexts;
    std::map<const void*, std::vector<os::Dword>> environmentBlocks;
};

}  // namespace sim
