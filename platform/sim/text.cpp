#include "platform/sim/text.h"

#include <algorithm>

namespace sim {
namespace {
os::Char LowerChar(os::Char c) { return (c >= u'A' && c <= u'Z') ? static_cast<os::Char>(c - u'A' + u'a') : c; }
}  // namespace

// A plain loop: registry and file lookups compare names on every call, and the
// long simulated runs make millions of them in unoptimised sanitizer builds.
bool NoCaseLess::operator()(const os::String& a, const os::String& b) const {
    const os::Char* x = a.data();
    const os::Char* y = b.data();
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        os::Char cx = x[i], cy = y[i];
        if (cx >= u'A' && cx <= u'Z') cx = static_cast<os::Char>(cx + (u'a' - u'A'));
        if (cy >= u'A' && cy <= u'Z') cy = static_cast<os::Char>(cy + (u'a' - u'A'));
        if (cx != cy) return cx < cy;
    }
    return a.size() < b.size();
}

bool EqualNoCase(const os::String& a, const os::String& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](os::Char x, os::Char y) {
               return LowerChar(x) == LowerChar(y);
           });
}

os::Char UpperCase(os::Char c) {
    if (c >= u'a' && c <= u'z') return static_cast<os::Char>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<os::Char>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if ((c >= 0x3B1 && c <= 0x3C9) || (c >= 0x430 && c <= 0x44F)) return static_cast<os::Char>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<os::Char>(c - 0x50);
    return c;
}

os::String Lower(os::String text) {
    for (auto& c : text) c = LowerChar(c);
    return text;
}

std::string Narrow(const os::String& text) {
    std::string out;
    for (os::Char c : text) out += (c < 0x80) ? static_cast<char>(c) : '?';
    return out;
}

os::String Widen(const std::string& text) {
    os::String out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; extra = 1; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; extra = 2; }
        else { cp = c & 0x07; extra = 3; }
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += 1 + extra;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<os::Char>(0xD800 + (cp >> 10));
            out += static_cast<os::Char>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<os::Char>(cp);
        }
    }
    return out;
}

std::vector<std::uint8_t> Bytes(const os::String& text) {
    std::vector<std::uint8_t> out;
    for (os::Char c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

std::vector<std::uint8_t> BytesWithNul(const os::String& text) {
    auto out = Bytes(text);
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::vector<os::String> SplitPath(const os::String& path) {
    std::vector<os::String> parts;
    os::String part;
    for (os::Char c : path) {
        if (c == u'\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace sim
