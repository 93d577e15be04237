#include "handle_list.h"

#include <cstdint>
#include <vector>

namespace bench {
namespace {

// The extended handle list: one fixed header, then one entry per handle (the
// layout the system defines for this information class).
constexpr ULONG kExtendedHandleInformation = 64;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr std::size_t kMaxListBytes = std::size_t{256} << 20;

struct HandleEntry {
    void* object;
    ULONG_PTR processId;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG attributes;
    ULONG reserved;
};

struct HandleListHeader {
    ULONG_PTR count;
    ULONG_PTR reserved;
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

QuerySystemInformation Query() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    FARPROC found = ntdll ? ::GetProcAddress(ntdll, "NtQuerySystemInformation") : nullptr;
    return reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

std::optional<DWORD> ListedHandleCount(DWORD pid, DWORD& error) {
    static const QuerySystemInformation query = Query();
    if (!query) {
        error = ERROR_PROC_NOT_FOUND;
        return std::nullopt;
    }
    // Grown until the whole list fits; it may grow between two calls.
    std::vector<std::uint64_t> buffer(1 << 16);
    for (;;) {
        const std::size_t bytes = buffer.size() * sizeof buffer[0];
        ULONG needed = 0;
        const LONG status = query(kExtendedHandleInformation, buffer.data(), static_cast<ULONG>(bytes), &needed);
        if (status == kInfoLengthMismatch && bytes < kMaxListBytes) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0) {
            error = static_cast<DWORD>(status);
            return std::nullopt;
        }
        break;
    }
    const auto* header = reinterpret_cast<const HandleListHeader*>(buffer.data());
    const auto* entries = reinterpret_cast<const HandleEntry*>(header + 1);
    const std::size_t room = (buffer.size() * sizeof buffer[0] - sizeof *header) / sizeof *entries;
    DWORD count = 0;
    for (ULONG_PTR i = 0; i < header->count && i < room; ++i)
        if (entries[i].processId == pid) ++count;
    return count;
}

}  // namespace bench
