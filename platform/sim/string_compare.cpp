// Ordinal comparison of text, as the platform compares names.
#include <string>

#include "platform/os.h"
#include "platform/sim/text.h"
#include "platform/sim/world.h"

namespace os {

int CompareStringOrdinal(const Char* string1, int count1, const Char* string2, int count2, Bool ignoreCase) {
    if (!string1 || !string2 || count1 < -1 || count2 < -1) {
        sim::SetLastError(kErrorInvalidParameter);
        return 0;
    }
    const std::size_t n1 = count1 == -1 ? std::char_traits<Char>::length(string1) : static_cast<std::size_t>(count1);
    const std::size_t n2 = count2 == -1 ? std::char_traits<Char>::length(string2) : static_cast<std::size_t>(count2);
    for (std::size_t i = 0; i < n1 && i < n2; ++i) {
        const Char a = ignoreCase ? sim::UpperCase(string1[i]) : string1[i];
        const Char b = ignoreCase ? sim::UpperCase(string2[i]) : string2[i];
        if (a != b) return a < b ? kCstrLessThan : kCstrGreaterThan;
    }
    if (n1 == n2) return kCstrEqual;
    return n1 < n2 ? kCstrLessThan : kCstrGreaterThan;
}

}  // namespace os
