// Comparing text as the system compares names.
#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {

int CompareStringOrdinal(const Char* string1, int count1, const Char* string2, int count2, Bool ignoreCase) {
    return ::CompareStringOrdinal(win32::W(string1), count1, win32::W(string2), count2, ignoreCase);
}

}  // namespace os
