#include "platform/sim/security_descriptors.h"

#include <algorithm>
#include <array>

#include "platform/os.h"
#include "platform/sim/world.h"

namespace sim {
namespace {

bool IsHex(const os::String& text) {
    return text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X') &&
           std::all_of(text.begin() + 2, text.end(), [](os::Char c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
           });
}

// The text is made of two-letter codes, each one of `codes`.
template <std::size_t N>
bool IsCodes(const os::String& text, const std::array<const char16_t*, N>& codes) {
    if (text.size() % 2) return false;
    for (std::size_t at = 0; at < text.size(); at += 2) {
        const os::String code = text.substr(at, 2);
        if (std::none_of(codes.begin(), codes.end(), [&](const char16_t* c) { return code == c; })) return false;
    }
    return true;
}

// A SID string: an alias the platform knows, or "S-1-" and numbers.
os::Dword CheckSid(const os::String& sid) {
    static constexpr std::array<const char16_t*, 16> kAliases = {u"SY", u"BA", u"BU", u"AU", u"WD", u"CO", u"CG", u"LS",
                                                                 u"NS", u"PU", u"IU", u"SU", u"AN", u"OW", u"BG", u"NU"};
    if (sid.size() == 2)
        return std::find_if(kAliases.begin(), kAliases.end(), [&](const char16_t* a) { return sid == a; }) !=
                       kAliases.end()
                   ? os::kErrorSuccess
                   : os::kErrorNoneMapped;
    if (sid.rfind(u"S-1-", 0) != 0 || sid.size() == 4) return os::kErrorInvalidAcl;
    for (const os::Char c : sid.substr(4))
        if (!(c == u'-' || (c >= u'0' && c <= u'9'))) return os::kErrorInvalidAcl;
    return os::kErrorSuccess;
}

// "type;flags;rights;object guid;inherited object guid;sid", the parentheses taken off.
os::Dword CheckAce(const os::String& ace) {
    std::array<os::String, 6> fields;
    std::size_t field = 0;
    for (const os::Char c : ace) {
        if (c == u';') {
            if (++field == fields.size()) return os::kErrorInvalidAcl;
            continue;
        }
        fields[field] += c;
    }
    if (field != fields.size() - 1) return os::kErrorInvalidAcl;
    static constexpr std::array<const char16_t*, 4> kTypes = {u"A", u"D", u"OA", u"OD"};
    static constexpr std::array<const char16_t*, 7> kFlags = {u"CI", u"OI", u"NP", u"IO", u"ID", u"SA", u"FA"};
    static constexpr std::array<const char16_t*, 25> kRights = {
        u"GA", u"GR", u"GW", u"GX", u"RC", u"SD", u"WD", u"WO", u"RP", u"WP", u"CC", u"DC", u"LC",
        u"SW", u"LO", u"DT", u"CR", u"FA", u"FR", u"FW", u"FX", u"KA", u"KR", u"KW", u"KX"};
    if (std::none_of(kTypes.begin(), kTypes.end(), [&](const char16_t* t) { return fields[0] == t; }))
        return os::kErrorInvalidAcl;
    if (!IsCodes(fields[1], kFlags)) return os::kErrorInvalidAcl;
    if (fields[2].empty() || !(IsHex(fields[2]) || IsCodes(fields[2], kRights))) return os::kErrorInvalidAcl;
    if (!fields[3].empty() || !fields[4].empty()) return os::kErrorInvalidAcl;  // object ACEs are not modelled
    return CheckSid(fields[5]);
}

}  // namespace

os::Dword CheckSddl(const os::String& text) {
    std::size_t at = 0;
    // "O:" and "G:" each a SID up to the next part.
    for (const char16_t* part : {u"O:", u"G:"}) {
        if (text.compare(at, 2, part) != 0) continue;
        const std::size_t end = std::min(text.find(u':', at + 2), text.size());
        const std::size_t sidEnd = end == text.size() ? end : end - 1;
        if (const auto error = CheckSid(text.substr(at + 2, sidEnd - at - 2))) return error;
        at = sidEnd;
    }
    if (at == text.size()) return os::kErrorSuccess;
    if (text.compare(at, 2, u"D:") != 0) return os::kErrorInvalidParameter;
    at += 2;
    // The DACL's own flags: protected, auto-inherited, auto-inherit required.
    while (at < text.size() && text[at] != u'(') {
        if (text.compare(at, 2, u"AI") == 0 || text.compare(at, 2, u"AR") == 0) {
            at += 2;
        } else if (text[at] == u'P') {
            ++at;
        } else {
            return os::kErrorInvalidParameter;
        }
    }
    while (at < text.size()) {
        if (text[at] != u'(') return os::kErrorInvalidAcl;
        const std::size_t close = text.find(u')', at);
        if (close == os::String::npos) return os::kErrorInvalidAcl;
        if (const auto error = CheckAce(text.substr(at + 1, close - at - 1))) return error;
        at = close + 1;
    }
    return os::kErrorSuccess;
}

std::shared_ptr<SecurityDescriptor> DescriptorOf(const void* memory) {
    return world().handles.Get<SecurityDescriptor>(memory, Kind::LocalMemory);
}

}  // namespace sim

namespace os {

Bool ConvertStringSecurityDescriptorToSecurityDescriptorW(const Char* stringSecurityDescriptor, Dword revision,
                                                          void** securityDescriptor, Dword* size) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    auto fail = [](Dword error) {
        sim::SetLastError(error);
        return kFalse;
    };
    if (const auto error = w.faults.Next(sim::Call::ConvertStringSecurityDescriptorToSecurityDescriptorW))
        return fail(*error);
    // The size asked for is not modelled: refused, so that a new use shows up here first.
    if (!stringSecurityDescriptor || !securityDescriptor || size) return fail(kErrorInvalidParameter);
    if (revision != kSddlRevision1) return fail(kErrorUnknownRevision);
    const String text(stringSecurityDescriptor);
    if (const auto error = sim::CheckSddl(text)) return fail(error);
    auto descriptor = std::make_shared<sim::SecurityDescriptor>();
    descriptor->sddl = text;
    *securityDescriptor = w.handles.Add(sim::Kind::LocalMemory, descriptor);
    return kTrue;
}

void* LocalFree(void* memory) {
    auto lock = sim::Lock();
    auto& w = sim::world();
    if (!memory) return nullptr;
    if (!sim::DescriptorOf(memory)) {
        sim::SetLastError(kErrorInvalidHandle);
        return memory;
    }
    w.handles.Close(memory);
    return nullptr;
}

}  // namespace os
