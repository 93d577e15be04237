// Security descriptors made from SDDL text, as the platform's self-relative ones in
// memory from the local heap: kept in the handle table, so one never freed shows as
// left open. Each keeps its text and its parts (access_check.h), which the objects
// made with it are checked against. A file or folder made with one keeps it as its
// own, with what it inherits (file_security.h); DenyWrite and DenyChanges stand for
// what an installation folder's list refuses, whose lists are not modelled.
#pragma once

#include <memory>
#include <vector>

#include "platform/os_types.h"
#include "platform/sim/access_check.h"

namespace sim {

struct Token;

inline constexpr os::Dword kErrorInvalidSecurityDescr = 1338;

struct SecurityDescriptor {
    os::String sddl;
    ObjectSecurity security;
    std::vector<os::Byte> ownerSid;  // where GetSecurityInfo's owner points, when it hands one out
};

// The descriptor behind memory that ConvertStringSecurityDescriptorToSecurityDescriptorW
// handed out and nobody has freed yet; null for anything else. Under the world's lock.
std::shared_ptr<SecurityDescriptor> DescriptorOf(const void* memory);

// The owner and DACL of an object made with these attributes (null: none) by a process
// with this token: what the descriptor names, and the token's default owner and DACL
// for what it leaves out. Under the world's lock.
ObjectSecurity SecurityOfNewObject(const os::SecurityAttributes* attributes, const Token& creator);

// Whether the text is SDDL the platform takes, and if not the error it gives:
// an ACE it cannot read is ERROR_INVALID_ACL, an account name it does not know
// ERROR_NONE_MAPPED, anything else ERROR_INVALID_PARAMETER.
os::Dword CheckSddl(const os::String& text);

}  // namespace sim
