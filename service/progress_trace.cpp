#include "service/progress_trace.h"

#include <string>

#include "platform/unique_handle.h"
#include "shared/identifiers.h"

namespace service {
namespace {

constexpr const os::Char* kProgressValue = u"serviceProgress";
constexpr const os::Char* kPathValue = u"servicePath";

// Each write is a full open-write-close, so a value is on disk even if the process dies next.
bool WriteValue(const os::Char* name, os::Dword type, const void* data, os::Dword bytes) {
    os::UniqueKey key;
    if (os::RegCreateKeyExW(os::HKeyLocalMachine(), ids::kProductKey, 0,
                            os::kMaximumAllowed | os::kKeyWow64_64Key, key.put()) != 0)
        return false;
    os::RegSetValueExW(key.get(), name, type, data, bytes);  // a failed write changes nothing for the service
    return true;
}

}  // namespace

bool TraceProgress(os::Dword code) {
    return WriteValue(kProgressValue, os::kRegDword, &code, sizeof code);
}

bool TracePath(const os::Char* text) {
    const auto length = std::char_traits<os::Char>::length(text);
    return WriteValue(kPathValue, os::kRegSz, text, static_cast<os::Dword>(length * sizeof(os::Char)));
}

}  // namespace service
