#include "support/handle_count.h"

#include <cstdint>
#include <vector>

#include "common/owned_handle.h"

namespace e2e {
namespace {

// SystemExtendedHandleInformation: the owner's id is pointer-sized there (the older
// class keeps it in 16 bits).
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr LONG kStatusProcedureNotFound = static_cast<LONG>(0xC000007A);

struct HandleEntry {
    void* object;
    ULONG_PTR ownerPid;
    ULONG_PTR handle;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG attributes;
    ULONG reserved;
};

struct HandleTable {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(NTAPI*)(ULONG, void*, ULONG, ULONG*);

}  // namespace

std::optional<DWORD> HandlesInSystemTable(DWORD pid, LONG* failure) {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto query = ntdll ? reinterpret_cast<QuerySystemInformation>(
                             reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQuerySystemInformation")))
                       : nullptr;
    if (!query) {
        if (failure) *failure = kStatusProcedureNotFound;
        return std::nullopt;
    }
    std::vector<std::uint64_t> buffer(8192);  // 8-byte aligned, grown until the table fits
    LONG status = 0;
    for (;;) {
        ULONG needed = 0;
        const auto bytes = static_cast<ULONG>(buffer.size() * sizeof(buffer[0]));
        status = query(kSystemExtendedHandleInformation, buffer.data(), bytes, &needed);
        if (status != kStatusInfoLengthMismatch || buffer.size() > (std::size_t{1} << 24)) break;
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) {
        if (failure) *failure = status;
        return std::nullopt;
    }
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    DWORD count = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i)
        if (table->entries[i].ownerPid == pid) ++count;
    return count;
}

std::optional<DWORD> ProcessHandleCount(DWORD pid) {
    common::OwnedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    DWORD count = 0;
    // A live process always holds some handles: 0 means the call does not really count.
    if (::GetProcessHandleCount(process.get(), &count) && count != 0) return count;
    return HandlesInSystemTable(pid);
}

}  // namespace e2e
