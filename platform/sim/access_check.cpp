#include "platform/sim/access_check.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/sim/tokens.h"

namespace sim {
namespace {

struct Code {
    const char16_t* text;
    os::Dword value;
};

// SID Strings (learn.microsoft.com, Security Descriptor String Format).
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 16> kAliases = {{
    {u"SY", sid::kLocalSystem},  {u"BA", sid::kAdministrators}, {u"BU", sid::kUsers},
    {u"AU", sid::kAuthenticatedUsers}, {u"WD", sid::kEveryone}, {u"CO", sid::kCreatorOwner},
    {u"CG", sid::kCreatorGroup}, {u"LS", sid::kLocalService}, {u"NS", sid::kNetworkService},
    {u"PU", sid::kPowerUsers},   {u"IU", sid::kInteractive},    {u"SU", sid::kService},
    {u"AN", sid::kAnonymous},    {u"OW", sid::kOwnerRights},    {u"BG", sid::kGuests},
    {u"NU", sid::kNetwork},
}};

// ACE Strings: the ACE flags and the rights' two-letter codes.
constexpr std::array<Code, 7> kAceFlags = {{{u"OI", kObjectInheritAce},
                                            {u"CI", kContainerInheritAce},
                                            {u"NP", kNoPropagateInheritAce},
                                            {u"IO", kInheritOnlyAce},
                                            {u"ID", kInheritedAce},
                                            {u"SA", 0x40},
                                            {u"FA", 0x80}}};
constexpr std::array<Code, 25> kRights = {{
    {u"GA", kGenericAll},  {u"GR", kGenericRead},  {u"GW", 0x40000000}, {u"GX", kGenericExecute},
    {u"RC", kReadControl}, {u"SD", 0x00010000},    {u"WD", kWriteDac},  {u"WO", kWriteOwner},
    {u"RP", 0x10},         {u"WP", 0x20},          {u"CC", 0x1},        {u"DC", 0x2},
    {u"LC", 0x4},          {u"SW", 0x8},           {u"LO", 0x80},       {u"DT", 0x40},
    {u"CR", 0x100},        {u"FA", 0x1F01FF},      {u"FR", 0x120089},   {u"FW", 0x120116},
    {u"FX", 0x1200A0},     {u"KA", 0xF003F},       {u"KR", 0x20019},    {u"KW", 0x20006},
    {u"KX", 0x20019},
}};

bool IsHexDigit(os::Char c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

std::optional<os::Dword> ParseHex(const os::String& text) {
    if (text.size() < 3 || text.size() > 10 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) return {};
    os::Dword value = 0;
    for (std::size_t at = 2; at < text.size(); ++at) {
        const os::Char c = text[at];
        if (!IsHexDigit(c)) return {};
        const os::Dword digit = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
        value = value * 16 + digit;
    }
    return value;
}

// The text made of two-letter codes, each one of `codes`, or'd together.
template <std::size_t N>
std::optional<os::Dword> ParseCodes(const os::String& text, const std::array<Code, N>& codes) {
    if (text.size() % 2) return {};
    os::Dword value = 0;
    for (std::size_t at = 0; at < text.size(); at += 2) {
        const os::String code = text.substr(at, 2);
        const auto it = std::find_if(codes.begin(), codes.end(), [&](const Code& c) { return code == c.text; });
        if (it == codes.end()) return {};
        value |= it->value;
    }
    return value;
}

// A SID string: an alias the platform knows, or "S-1-" and numbers.
os::Dword ParseSid(const os::String& text, os::String& sid) {
    if (text.size() == 2) {
        const auto mapped = SidOfSddl(text);
        if (!mapped) return os::kErrorNoneMapped;
        sid = *mapped;
        return os::kErrorSuccess;
    }
    if (text.rfind(u"S-1-", 0) != 0 || text.size() == 4) return os::kErrorInvalidAcl;
    for (const os::Char c : text.substr(4))
        if (!(c == u'-' || (c >= u'0' && c <= u'9'))) return os::kErrorInvalidAcl;
    sid = text;
    return os::kErrorSuccess;
}

// "type;flags;rights;object guid;inherited object guid;sid", the parentheses taken off.
os::Dword ParseAce(const os::String& text, Ace& ace) {
    std::array<os::String, 6> fields;
    std::size_t field = 0;
    for (const os::Char c : text) {
        if (c == u';') {
            if (++field == fields.size()) return os::kErrorInvalidAcl;
            continue;
        }
        fields[field] += c;
    }
    if (field != fields.size() - 1) return os::kErrorInvalidAcl;
    if (fields[0] == u"A") {
        ace.type = Ace::Type::Allow;
    } else if (fields[0] == u"D") {
        ace.type = Ace::Type::Deny;
    } else {
        return os::kErrorInvalidAcl;  // object ACEs (OA, OD) are not modelled
    }
    const auto flags = ParseCodes(fields[1], kAceFlags);
    if (!flags) return os::kErrorInvalidAcl;
    ace.flags = *flags;
    const auto mask = fields[2].empty() ? std::nullopt
                      : ParseHex(fields[2]) ? ParseHex(fields[2])
                                            : ParseCodes(fields[2], kRights);
    if (!mask) return os::kErrorInvalidAcl;
    ace.mask = *mask;
    if (!fields[3].empty() || !fields[4].empty()) return os::kErrorInvalidAcl;
    return ParseSid(fields[5], ace.sid);
}

// The SID of the token's user, or one of its groups, that an ACE for `sid` applies
// to; deny ACEs also apply through deny-only groups.
bool Applies(const Token& token, const os::String& sid, bool forDeny) {
    if (token.UserSid() == sid) return true;
    return std::any_of(token.groups.begin(), token.groups.end(), [&](const TokenGroup& g) {
        return g.sid == sid && (g.Enabled() || (forDeny && g.DenyOnly()));
    });
}

}  // namespace

std::optional<os::String> SidOfSddl(const os::String& text) {
    for (const auto& [alias, sid] : kAliases)
        if (text == alias) return os::String(sid);
    if (text.rfind(u"S-1-", 0) == 0) return text;
    return std::nullopt;
}

ParsedSddl ParseSddl(const os::String& text) {
    ParsedSddl parsed;
    ObjectSecurity& s = parsed.security;
    auto fail = [&parsed](os::Dword error) {
        parsed.error = error;
        return parsed;
    };
    std::size_t at = 0;
    // "O:" and "G:", each a SID up to the next part.
    for (const char16_t* part : {u"O:", u"G:"}) {
        if (text.compare(at, 2, part) != 0) continue;
        const std::size_t end = std::min(text.find(u':', at + 2), text.size());
        const std::size_t sidEnd = end == text.size() ? end : end - 1;
        os::String sid;
        if (const auto error = ParseSid(text.substr(at + 2, sidEnd - at - 2), sid)) return fail(error);
        (part[0] == u'O' ? s.owner : s.group) = sid;
        at = sidEnd;
    }
    if (at == text.size()) return parsed;
    if (text.compare(at, 2, u"D:") != 0) return fail(os::kErrorInvalidParameter);
    at += 2;
    s.daclPresent = true;
    s.dacl.emplace();
    // The DACL's own flags: protected, auto-inherited, auto-inherit required; or no DACL at all.
    while (at < text.size() && text[at] != u'(') {
        if (text.compare(at, 17, u"NO_ACCESS_CONTROL") == 0) {
            s.dacl.reset();
            at += 17;
        } else if (text.compare(at, 2, u"AI") == 0) {
            s.daclAutoInherited = true;
            at += 2;
        } else if (text.compare(at, 2, u"AR") == 0) {
            at += 2;
        } else if (text[at] == u'P') {
            s.daclProtected = true;
            ++at;
        } else {
            return fail(os::kErrorInvalidParameter);
        }
    }
    while (at < text.size()) {
        if (text[at] != u'(' || !s.dacl) return fail(os::kErrorInvalidAcl);
        const std::size_t close = text.find(u')', at);
        if (close == os::String::npos) return fail(os::kErrorInvalidAcl);
        Ace ace;
        if (const auto error = ParseAce(text.substr(at + 1, close - at - 1), ace)) return fail(error);
        s.dacl->push_back(std::move(ace));
        at = close + 1;
    }
    return parsed;
}

os::Dword MapGenericMask(os::Dword mask, const GenericMapping& mapping) {
    if (mask & kGenericRead) mask |= mapping.read;
    if (mask & 0x40000000) mask |= mapping.write;
    if (mask & kGenericExecute) mask |= mapping.execute;
    if (mask & kGenericAll) mask |= mapping.all;
    return mask & ~(kGenericRead | 0x40000000u | kGenericExecute | kGenericAll);
}

bool TokenHasEnabledSid(const Token& token, const os::String& sid) { return Applies(token, sid, false); }

AccessResult AccessCheck(const Token& token, const ObjectSecurity& security, os::Dword desired,
                         const GenericMapping& mapping) {
    const bool maximum = (desired & os::kMaximumAllowed) != 0;
    const os::Dword wanted = MapGenericMask(desired & ~os::kMaximumAllowed, mapping);
    // No DACL, or a null one: everyone gets everything.
    if (!security.dacl) return {true, maximum ? wanted | mapping.all : wanted};
    const std::vector<Ace>& aces = *security.dacl;

    os::Dword granted = 0;
    os::Dword denied = 0;
    const bool isOwner = security.owner && TokenHasEnabledSid(token, *security.owner);
    const bool ownerRightsAce = std::any_of(aces.begin(), aces.end(), [](const Ace& a) {
        return !(a.flags & kInheritOnlyAce) && a.sid == sid::kOwnerRights;
    });
    if (isOwner && !ownerRightsAce) granted |= kReadControl | kWriteDac;
    for (const Ace& ace : aces) {
        if (ace.flags & kInheritOnlyAce) continue;
        const bool forDeny = ace.type == Ace::Type::Deny;
        const bool applies = ace.sid == sid::kOwnerRights ? isOwner : Applies(token, ace.sid, forDeny);
        if (!applies) continue;
        const os::Dword mask = MapGenericMask(ace.mask, mapping);
        // The first ACE to name a right decides it.
        if (forDeny) {
            denied |= mask & ~granted;
        } else {
            granted |= mask & ~denied;
        }
    }
    const bool allowed = (wanted & ~granted) == 0 && (!maximum || granted != 0);
    if (!allowed) return {false, 0};
    return {true, maximum ? granted : wanted};
}

}  // namespace sim
