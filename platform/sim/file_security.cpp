#include "platform/sim/file_security.h"

#include <cstdio>
#include <string>

namespace sim {
namespace {

constexpr os::Dword kFileListDirectory = 0x1;
constexpr os::Dword kFileAddFile = 0x2;
constexpr os::Dword kFileAddSubdirectory = 0x4;
constexpr os::Dword kFileTraverse = 0x20;
constexpr os::Dword kFileDeleteChild = 0x40;
constexpr os::Dword kDelete = 0x00010000;
constexpr os::Dword kInheritance = kObjectInheritAce | kContainerInheritAce;

os::String Hex(os::Dword value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return os::String(text, text + std::char_traits<char>::length(text));
}

os::String AceFlags(os::Dword flags) {
    os::String out;
    if (flags & kObjectInheritAce) out += u"OI";
    if (flags & kContainerInheritAce) out += u"CI";
    if (flags & kNoPropagateInheritAce) out += u"NP";
    if (flags & kInheritOnlyAce) out += u"IO";
    if (flags & kInheritedAce) out += u"ID";
    return out;
}

// What folder's ACEs pass on to a new file or folder owned by owner.
std::vector<Ace> Inherited(const std::vector<Ace>& parent, bool directory, const os::String& owner) {
    std::vector<Ace> out;
    const auto add = [&out](const Ace& from, os::Dword flags, const os::String& sid) {
        out.push_back({from.type, flags | kInheritedAce, from.mask, sid});
    };
    for (const Ace& ace : parent) {
        const bool creator = ace.sid == sid::kCreatorOwner;
        const os::String effective = creator ? owner : ace.sid;
        const bool noPropagate = ace.flags & kNoPropagateInheritAce;
        if (!directory) {
            if (ace.flags & kObjectInheritAce) add(ace, 0, effective);
        } else if (ace.flags & kContainerInheritAce) {
            if (noPropagate) {
                add(ace, 0, effective);
            } else if (creator) {
                add(ace, 0, owner);
                add(ace, (ace.flags & kInheritance) | kInheritOnlyAce, ace.sid);
            } else {
                add(ace, ace.flags & kInheritance, ace.sid);
            }
        } else if ((ace.flags & kObjectInheritAce) && !noPropagate) {
            add(ace, kObjectInheritAce | kInheritOnlyAce, ace.sid);
        }
    }
    return out;
}

bool Allows(const Token& token, const FileNode& node, os::Dword rights) {
    const auto security = SecurityOf(node);
    return !security || AccessCheck(token, *security, rights, kFileMapping).allowed;
}

}  // namespace

std::optional<ObjectSecurity> SecurityOf(const FileNode& node) {
    if (node.securityDescriptor.empty()) return std::nullopt;
    return ParseSddl(node.securityDescriptor).security;
}

os::String ToSddl(const ObjectSecurity& s) {
    os::String out;
    if (s.owner) out += u"O:" + *s.owner;
    if (s.group) out += u"G:" + *s.group;
    if (!s.daclPresent) return out;
    out += u"D:";
    if (s.daclProtected) out += u"P";
    if (s.daclAutoInherited) out += u"AI";
    if (!s.dacl) return out + u"NO_ACCESS_CONTROL";
    for (const Ace& ace : *s.dacl)
        out += os::String(u"(") + (ace.type == Ace::Type::Allow ? u"A" : u"D") + u";" + AceFlags(ace.flags) + u";" +
               Hex(ace.mask) + u";;;" + ace.sid + u")";
    return out;
}

os::String CanonicalSddl(const os::String& sddl) { return sddl.empty() ? sddl : ToSddl(ParseSddl(sddl).security); }

bool MayOwn(const Token& token, const os::String& sid) {
    if (sid == token.UserSid() || token.PrivilegeEnabled(kSeRestoreLuid)) return true;
    for (const TokenGroup& group : token.groups)
        if (group.sid == sid && group.Enabled() && (group.attributes & kSeGroupOwner)) return true;
    return false;
}

os::String NewEntrySecurity(const FileNode& folder, bool directory, const Token& token,
                            const ObjectSecurity* requested, os::Dword& error) {
    error = 0;
    const auto parent = SecurityOf(folder);
    if (!parent && !requested) return {};
    ObjectSecurity made;
    made.owner = requested && requested->owner ? *requested->owner : token.DefaultOwner();
    if (!MayOwn(token, *made.owner)) {
        error = kErrorInvalidOwner;
        return {};
    }
    const std::vector<Ace> inherited =
        parent && parent->dacl ? Inherited(*parent->dacl, directory, *made.owner) : std::vector<Ace>{};
    made.daclPresent = true;
    if (requested && requested->daclPresent) {
        made.dacl = requested->dacl;
        made.daclProtected = requested->daclProtected;
        if (made.dacl && !made.daclProtected) made.dacl->insert(made.dacl->end(), inherited.begin(), inherited.end());
    } else if (!parent) {
        made.daclPresent = false;  // nothing modelled to take it from: grants everything
    } else if (!parent->dacl) {
        made.dacl.reset();  // a folder without a DACL passes none on
    } else {
        made.dacl = inherited.empty() ? token.defaultDacl : inherited;
    }
    return ToSddl(made);
}

bool MayAdd(const Token& token, const FileNode& folder, bool directory, bool backupIntent) {
    if (backupIntent && token.PrivilegeEnabled(kSeRestoreLuid)) return true;
    return Allows(token, folder, directory ? kFileAddSubdirectory : kFileAddFile);
}

AccessResult FileAccess(const Token& token, const FileNode& node, const FileNode* folder, os::Dword desired,
                        bool backupIntent) {
    const os::Dword wanted = MapGenericMask(desired, kFileMapping);
    os::Dword rest = wanted;
    if (backupIntent && token.PrivilegeEnabled(kSeBackupLuid))
        rest &= ~(kReadControl | kAccessSystemSecurity | kFileMapping.read | kFileTraverse);
    if (backupIntent && token.PrivilegeEnabled(kSeRestoreLuid))
        rest &= ~(kWriteDac | kWriteOwner | kAccessSystemSecurity | kFileMapping.write | kFileAddFile |
                  kFileAddSubdirectory | kDelete);
    if ((rest & kDelete) && folder && Allows(token, *folder, kFileDeleteChild)) rest &= ~kDelete;
    if (rest && !Allows(token, node, rest)) return {false, 0};
    return {true, wanted};
}

std::vector<os::Byte> SidBytes(const os::String& sid) {
    // "S-1-<authority>-<sub>-<sub>...": revision 1, the count, the authority in six
    // bytes big-endian, each sub-authority in four little-endian.
    std::vector<unsigned long long> numbers;
    unsigned long long value = 0;
    bool inNumber = false;
    for (std::size_t at = 2; at <= sid.size(); ++at) {
        if (at == sid.size() || sid[at] == u'-') {
            if (inNumber) numbers.push_back(value);
            value = 0;
            inNumber = false;
            continue;
        }
        value = value * 10 + static_cast<unsigned>(sid[at] - u'0');
        inNumber = true;
    }
    if (numbers.size() < 2) return {};
    std::vector<os::Byte> bytes = {static_cast<os::Byte>(numbers[0]), static_cast<os::Byte>(numbers.size() - 2)};
    for (int shift = 40; shift >= 0; shift -= 8) bytes.push_back(static_cast<os::Byte>(numbers[1] >> shift));
    for (std::size_t i = 2; i < numbers.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<os::Byte>(numbers[i] >> shift));
    return bytes;
}

}  // namespace sim
