// mutex_holder.exe NAME READY_EVENT owned|free: makes the named mutex (owning it when
// told to), sets the manual-reset event READY_EVENT, and waits until it is ended from
// outside, which leaves an owned mutex abandoned.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const BOOL owned = std::wcscmp(argv[3], L"owned") == 0;
    HANDLE mutex = ::CreateMutexW(nullptr, owned, argv[1]);
    if (!mutex) return 3;
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (!ready || !::SetEvent(ready)) return 4;
    ::Sleep(INFINITE);
    return 0;
}
