#include "xcopy_run.h"

#include <cstdio>

#include "common/owned_handle.h"
#include "stopwatch.h"

namespace bench {

CopyResult RunXcopy(const std::wstring& arguments) {
    wchar_t system[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const std::wstring program = std::wstring(system) + L"\\xcopy.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;

    // Listing each file it copies is part of xcopy's work; writing the list to a
    // console is not, so it goes nowhere. No input either: nothing may wait on a prompt.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const common::OwnedFile nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                &inherit, OPEN_EXISTING, 0, nullptr));
    if (!nul) return {};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = nul.get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);

    CopyResult result;
    PROCESS_INFORMATION started{};
    const Stopwatch stopwatch;
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &started)) {
        std::fwprintf(stderr, L"mirror_bench: xcopy did not start (%lu)\n", ::GetLastError());
        return {};
    }
    const common::OwnedHandle process(started.hProcess);
    const common::OwnedHandle thread(started.hThread);
    ::WaitForSingleObject(process.get(), INFINITE);
    result.seconds = stopwatch.Seconds();

    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.get(), &exitCode);
    if (exitCode != 0) std::fwprintf(stderr, L"mirror_bench: xcopy ended with %lu\n", exitCode);
    result.ok = exitCode == 0;
    return result;
}

}  // namespace bench
