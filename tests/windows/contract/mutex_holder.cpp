// mutex_holder.exe NAME READY_EVENT owned|free [SDDL]: makes the named mutex (owning it
// when told to, with the security descriptor of the SDDL text when one is given), sets
// the manual-reset event READY_EVENT, and waits until it is ended from outside, which
// leaves an owned mutex abandoned.
#include <windows.h>

#include <sddl.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5) return 2;
    const BOOL owned = std::wcscmp(argv[3], L"owned") == 0;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (argc == 5 && !::ConvertStringSecurityDescriptorToSecurityDescriptorW(argv[4], SDDL_REVISION_1, &descriptor,
                                                                             nullptr))
        return 5;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE mutex = ::CreateMutexW(descriptor ? &attributes : nullptr, owned, argv[1]);
    if (!mutex || ::GetLastError() == ERROR_ALREADY_EXISTS) return 3;
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (!ready || !::SetEvent(ready)) return 4;
    ::Sleep(INFINITE);
    return 0;
}
