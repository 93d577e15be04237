// The service process's side of the service control manager. The platform calls
// back through WINAPI functions; small trampolines forward to the seam's plain
// function pointers, one per service-table slot.
#include <array>
#include <atomic>
#include <cstddef>
#include <cwchar>
#include <utility>

#include "platform/os.h"
#include "platform/win32/native.h"

namespace os {
namespace {

static_assert(sizeof(ServiceStatus) == sizeof(SERVICE_STATUS));
static_assert(offsetof(ServiceStatus, serviceType) == offsetof(SERVICE_STATUS, dwServiceType));
static_assert(offsetof(ServiceStatus, currentState) == offsetof(SERVICE_STATUS, dwCurrentState));
static_assert(offsetof(ServiceStatus, controlsAccepted) == offsetof(SERVICE_STATUS, dwControlsAccepted));
static_assert(offsetof(ServiceStatus, win32ExitCode) == offsetof(SERVICE_STATUS, dwWin32ExitCode));
static_assert(offsetof(ServiceStatus, serviceSpecificExitCode) ==
              offsetof(SERVICE_STATUS, dwServiceSpecificExitCode));
static_assert(offsetof(ServiceStatus, checkPoint) == offsetof(SERVICE_STATUS, dwCheckPoint));
static_assert(offsetof(ServiceStatus, waitHint) == offsetof(SERVICE_STATUS, dwWaitHint));

constexpr std::size_t kSlots = 4;

struct Slot {
    const Char* name = nullptr;
    ServiceMainFn main = nullptr;
    std::atomic<HandlerFn> handler{nullptr};
};

// Filled before the dispatcher starts any service thread; handlers are set later
// from service threads and read on the dispatcher thread.
std::array<Slot, kSlots> g_slots;

template <std::size_t I>
void WINAPI ServiceMainTrampoline(DWORD argc, LPWSTR* argv) {
    g_slots[I].main(argc, reinterpret_cast<Char**>(argv));
}

template <std::size_t I>
void WINAPI HandlerTrampoline(DWORD control) {
    if (HandlerFn handler = g_slots[I].handler.load()) handler(control);
}

template <std::size_t... I>
constexpr std::array<LPSERVICE_MAIN_FUNCTIONW, kSlots> MainTrampolines(std::index_sequence<I...>) {
    return {&ServiceMainTrampoline<I>...};
}
template <std::size_t... I>
constexpr std::array<LPHANDLER_FUNCTION, kSlots> HandlerTrampolines(std::index_sequence<I...>) {
    return {&HandlerTrampoline<I>...};
}

constexpr auto kMainTrampolines = MainTrampolines(std::make_index_sequence<kSlots>{});
constexpr auto kHandlerTrampolines = HandlerTrampolines(std::make_index_sequence<kSlots>{});

// The slot of the dispatched service of that name; the first one otherwise, so
// that the platform itself answers a registration for a service it does not run.
std::size_t SlotFor(const Char* serviceName) {
    for (std::size_t i = 0; i < kSlots && g_slots[i].name; ++i)
        if (serviceName && ::_wcsicmp(win32::W(g_slots[i].name), win32::W(serviceName)) == 0) return i;
    return 0;
}

}  // namespace

Bool StartServiceCtrlDispatcherW(const ServiceTableEntry* table) {
    std::array<SERVICE_TABLE_ENTRYW, kSlots + 1> native{};
    std::size_t count = 0;
    for (; table && table[count].serviceName; ++count) {
        if (count == kSlots) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return kFalse;
        }
        g_slots[count].name = table[count].serviceName;
        g_slots[count].main = table[count].serviceProc;
        native[count].lpServiceName = const_cast<wchar_t*>(win32::W(table[count].serviceName));
        native[count].lpServiceProc = table[count].serviceProc ? kMainTrampolines[count] : nullptr;
    }
    return ::StartServiceCtrlDispatcherW(native.data());
}

StatusHandle RegisterServiceCtrlHandlerW(const Char* serviceName, HandlerFn handler) {
    const std::size_t slot = SlotFor(serviceName);
    g_slots[slot].handler.store(handler);
    return reinterpret_cast<StatusHandle>(
        ::RegisterServiceCtrlHandlerW(win32::W(serviceName), handler ? kHandlerTrampolines[slot] : nullptr));
}

Bool SetServiceStatus(StatusHandle handle, const ServiceStatus* status) {
    return ::SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(handle),
                              reinterpret_cast<SERVICE_STATUS*>(const_cast<ServiceStatus*>(status)));
}

}  // namespace os
